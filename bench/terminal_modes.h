// The modes a program sets on its terminal and the strings that give them back, from the
// terminal type's own description (terminfo), so that a floor of the bytes of an exit holds for
// the type the benchmark runs on.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace bench {

// The bytes that give back the modes that `start` (what a program sent at its start) set: the
// alternate screen left, the keypad's mode and the cursor's visibility and shape given back,
// the attributes made plain. Throws when the type has no description.
std::size_t give_back_bytes(const std::string& type, std::string_view start, std::string& which);

}  // namespace bench
