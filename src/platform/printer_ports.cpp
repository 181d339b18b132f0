// Chooses the printer port for a destination: a printer device, a print file, the print spool
// or no printer at all.
#include "platform/printer_ports.h"

#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "platform/print_file.h"
#include "platform/printer_device.h"
#include "platform/spool_port.h"

namespace platform {

namespace {

constexpr std::string_view kDefaultDevice = "/dev/lp0";
constexpr std::string_view kNoPrinter = "none";
constexpr std::string_view kSpool = "spool";
constexpr std::string_view kSpoolQueuePrefix = "spool:";

// The machine has no printer: the printer stream reports every character as unavailable and
// never hands one to this port.
class NoPrinter final : public console::PrinterPort {
 public:
  bool present() const override { return false; }
  void initialise() override {}
  std::uint8_t send(std::uint8_t /*byte*/) override { return console::printer_status::kIoError; }
};

std::unique_ptr<console::PrinterPort> no_printer() {
  return std::make_unique<NoPrinter>();
}

// The system's print spool, for "spool" (its default queue, when `queue` is empty) and
// "spool:QUEUE"; whether it is there is learned when something is printed.
std::unique_ptr<console::PrinterPort> open_spool_port(std::string_view queue) {
  return std::make_unique<SpoolPort>(std::string(queue));
}

bool is_folder(const std::filesystem::path& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// A name that does not exist yet becomes a print file when its folder exists.
bool is_new_file_in_folder(const std::string& path) {
  std::filesystem::path folder = std::filesystem::path(path).parent_path();
  if (folder.empty()) folder = ".";
  return is_folder(folder);
}

// Folders, pipes, sockets and block devices are no printers: nothing sensible can be printed
// on them, and a pipe without a reader would stop the program.
std::unique_ptr<console::PrinterPort> open_path_port(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) == 0) {
    if (S_ISCHR(info.st_mode)) return std::make_unique<PrinterDevice>(path);
    if (S_ISREG(info.st_mode)) return std::make_unique<PrintFile>(path);
    return no_printer();
  }
  if (errno == ENOENT && is_new_file_in_folder(path)) return std::make_unique<PrintFile>(path);
  return no_printer();
}

// /dev/lp0 when it exists, else the spool's default queue: when the spool has none, the port
// finds that out at the first printed character and is no printer.
std::unique_ptr<console::PrinterPort> open_default_port() {
  const std::string device(kDefaultDevice);
  struct stat info {};
  if (::stat(device.c_str(), &info) == 0) return open_path_port(device);
  return open_spool_port({});
}

}  // namespace

std::unique_ptr<console::PrinterPort> open_printer_port(std::string_view destination) {
  if (destination.empty()) return open_default_port();
  if (destination == kNoPrinter) return no_printer();
  if (destination == kSpool) return open_spool_port({});
  if (destination.starts_with(kSpoolQueuePrefix)) {
    return open_spool_port(destination.substr(kSpoolQueuePrefix.size()));
  }
  return open_path_port(std::string(destination));
}

}  // namespace platform
