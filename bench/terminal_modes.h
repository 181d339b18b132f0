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

// What a step sends besides its cells and cursor moves, where its pictures call for it: the
// cursor hidden for a while and shown again on a terminal that has shown it before (civis, and
// the part of cnorm that undoes it: what cnorm sets besides, such as the end of blinking, lasts
// from the first showing and is not sent again), and the bell. Throws when the type has no
// description.
struct StepControls {
  std::size_t hide = 0;
  std::size_t show_again = 0;
  std::size_t bell = 0;
};
StepControls step_controls(const std::string& type);

// The account of the terminal's controls among `bytes` (a start on a terminal of `rows` rows):
// each control found, named by its capability, with the bytes of all its occurrences ("smcup
// 17, csr 7, ..."); `counted` gets their sum. Throws when the type has no description.
std::string controls_among(const std::string& type, std::string_view bytes, int rows,
                           std::size_t& counted);

}  // namespace bench
