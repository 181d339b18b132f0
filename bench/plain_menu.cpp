// The yardstick for start-up: the first menu's picture written with a single printf, then a
// wait for one key. Nothing else happens, so it starts as fast as a program on this machine can.
#include <unistd.h>

#include <cstdio>

int main() {
  std::printf(
      "\033[H\033[2J\033[?25l"
      "\033[2;15HProgram to reorganize the KORVENT.DIR Dialing Directory"
      "\033[5;21H<0> To terminate program"
      "\033[7;21H<1> To move (swap) directory entries within directory"
      "\033[9;21H<2> To list entire directory on printer"
      "\033[11;21H<3> To sort directory alphabetically by NAME field"
      "\033[14;21HEnter Selection: ");
  std::fflush(stdout);
  char key = 0;
  return ::read(STDIN_FILENO, &key, 1) < 0 ? 1 : 0;
}
