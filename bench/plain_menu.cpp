// The yardstick for start-up: the bytes the program sends for its first menu, given as the only
// argument, written with a single printf, then a wait for one key. Nothing else happens, so it
// shows the same picture as fast as a program on this machine can.
#include <unistd.h>

#include <cstdio>

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  std::printf("%s", argv[1]);
  std::fflush(stdout);
  char key = 0;
  return ::read(STDIN_FILENO, &key, 1) < 0 ? 1 : 0;
}
