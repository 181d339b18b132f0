// A terminal file that reaches beside it into printing: the layer check must refuse it.
#include "printing/print_file.h"
