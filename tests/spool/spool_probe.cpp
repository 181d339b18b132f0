// spool-probe DESTINATION: in a process of its own, whose client library has read no
// configuration yet, starts a printer stream on the destination's port and says whether the
// spool's library was loaded at start-up and whether the port has a printer:
// "start-up:unloaded present:yes".
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

#include "output/printer.h"
#include "printing/printer_ports.h"

namespace {

bool library_loaded() {
  std::ifstream maps("/proc/self/maps");
  const std::string text{std::istreambuf_iterator<char>(maps), std::istreambuf_iterator<char>()};
  return text.find("libcups.so") != std::string::npos;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: spool-probe DESTINATION\n";
    return 2;
  }
  auto port = platform::open_printer_port(argv[1]);
  console::PrinterStream stream(*port);
  stream.start_up();
  std::cout << "start-up:" << (library_loaded() ? "loaded" : "unloaded")
            << " present:" << (port->present() ? "yes" : "no") << '\n';
  return 0;
}
