// How a failing check shows the keyboard room's values (support/printers.h has the core rooms').
#pragma once

#include <ostream>

#include "keyboard/key_translation.h"
#include "support/printers.h"

namespace platform {

inline void PrintTo(SequencePart part, std::ostream* out) {
  testing_support::print_enum(out, "SequencePart", part,
                              {{SequencePart::Parameter, "Parameter"},
                               {SequencePart::Final, "Final"},
                               {SequencePart::NotPart, "NotPart"}});
}

}  // namespace platform
