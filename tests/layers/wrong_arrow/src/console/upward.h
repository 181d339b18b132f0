// A console file that reaches up into operations: the layer check must refuse it.
#include "operations/context.h"
