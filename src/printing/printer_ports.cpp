// Chooses the printer port for a destination: a printer device, a print file, the print spool
// or no printer at all; and says what is wrong with a destination that cannot be used.
#include "printing/printer_ports.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>

#include "printing/print_file.h"
#include "printing/printer_device.h"
#include "printing/spool_connection.h"
#include "printing/spool_port.h"
#include "printing/spool_status.h"

namespace platform {

namespace {

constexpr std::string_view kDefaultDevice = "/dev/lp0";
constexpr std::string_view kNoPrinter = "none";

// The machine has no printer: the printer stream reports every character as unavailable and
// never hands one to this port. It names what was looked for and why that is no printer.
class NoPrinter final : public console::PrinterPort {
 public:
  NoPrinter(std::string looked_for, std::string why)
      : looked_for_(std::move(looked_for)), why_(std::move(why)) {}
  bool present() const override { return false; }
  void initialise() override {}
  std::uint8_t send(std::uint8_t /*byte*/) override { return console::printer_status::kIoError; }
  std::string name() const override { return looked_for_; }
  std::string last_error() const override { return why_; }

 private:
  std::string looked_for_;
  std::string why_;
};

std::unique_ptr<console::PrinterPort> no_printer(std::string looked_for, std::string why) {
  return std::make_unique<NoPrinter>(std::move(looked_for), std::move(why));
}

// The system's print spool; whether it is there is learned when something is printed.
std::unique_ptr<console::PrinterPort> open_spool_port(const SpoolDestination& spool) {
  return std::make_unique<SpoolPort>(spool.queue, spool.forced);
}

bool is_folder(const std::filesystem::path& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::filesystem::path folder_of(const std::string& path) {
  std::filesystem::path folder = std::filesystem::path(path).parent_path();
  return folder.empty() ? std::filesystem::path(".") : folder;
}

// What a path is as a printer.
enum class PathKind { Device, File, NewFile, Folder, MissingFolder, Other };

PathKind path_kind(const std::string& path, int* error) {
  struct stat info {};
  if (::stat(path.c_str(), &info) == 0) {
    if (S_ISCHR(info.st_mode)) return PathKind::Device;
    if (S_ISREG(info.st_mode)) return PathKind::File;
    if (S_ISDIR(info.st_mode)) return PathKind::Folder;
    return PathKind::Other;
  }
  *error = errno;
  if (errno == ENOENT && is_folder(folder_of(path))) return PathKind::NewFile;
  return PathKind::MissingFolder;
}

// Folders, pipes, sockets and block devices are no printers: nothing sensible can be printed
// on them, and a pipe without a reader would stop the program.
std::unique_ptr<console::PrinterPort> open_path_port(const std::string& path) {
  int error = 0;
  switch (path_kind(path, &error)) {
    case PathKind::Device:
      return std::make_unique<PrinterDevice>(path);
    case PathKind::File:
    case PathKind::NewFile:
      return std::make_unique<PrintFile>(path);
    case PathKind::Folder:
      return no_printer(path, "a folder");
    case PathKind::MissingFolder:
      return no_printer(path, std::strerror(error));
    case PathKind::Other:
      break;
  }
  return no_printer(path, "neither a file nor a printer device");
}

// /dev/lp0 when it exists, else the spool's default queue: when the spool has none, the port
// finds that out at the first printed character and is no printer.
std::unique_ptr<console::PrinterPort> open_default_port() {
  const std::string device(kDefaultDevice);
  struct stat info {};
  if (::stat(device.c_str(), &info) == 0) return open_path_port(device);
  return open_spool_port({});
}

std::optional<std::string> path_problem(const std::string& path) {
  int error = 0;
  switch (path_kind(path, &error)) {
    case PathKind::Device:
    case PathKind::File:
    case PathKind::NewFile:
      return std::nullopt;
    case PathKind::Folder:
      return "printer '" + path + "' is a folder, not a file or a printer device";
    case PathKind::MissingFolder:
      return "printer '" + path + "' cannot be made: folder '" + folder_of(path).string() +
             "': " + std::strerror(error);
    case PathKind::Other:
      break;
  }
  return "printer '" + path + "' is neither a file nor a printer device";
}

// A queue the scheduler answers for is fine; one it says it does not have is refused with the
// names of those it has.
std::optional<std::string> queue_problem(const std::string& queue) {
  const std::unique_ptr<SpoolConnection> connection = SpoolConnection::open();
  if (!connection) return std::nullopt;
  if (connection->queue_state(queue) || !connection->last_answer_was_not_found()) {
    return std::nullopt;
  }
  std::string problem = "the print spool has no queue '" + queue + "'";
  const std::optional<std::vector<std::string>> names = connection->queue_names();
  if (!names) return problem;
  if (names->empty()) return problem + "; it has no queues at all";
  problem += "; its queues:";
  for (const std::string& name : *names) problem += " " + name;
  return problem;
}

}  // namespace

std::unique_ptr<console::PrinterPort> open_printer_port(std::string_view destination) {
  if (destination.empty()) return open_default_port();
  if (destination == kNoPrinter) return no_printer("--printer=none", "printing is turned off");
  if (const std::optional<SpoolDestination> spool = parse_spool_destination(destination)) {
    return open_spool_port(*spool);
  }
  return open_path_port(std::string(destination));
}

std::optional<std::string> printer_destination_problem(std::string_view destination) {
  if (destination.empty() || destination == kNoPrinter) return std::nullopt;
  if (const std::optional<SpoolDestination> spool = parse_spool_destination(destination)) {
    if (spool->queue.empty()) return std::nullopt;
    return queue_problem(spool->queue);
  }
  return path_problem(std::string(destination));
}

}  // namespace platform
