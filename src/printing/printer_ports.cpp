// Chooses the printer port for a destination: a printer device, a print file, the print spool
// or no printer at all; and says what is wrong with a destination that cannot be used.
#include "printing/printer_ports.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <span>
#include <string>
#include <utility>

#include "posix/descriptor.h"
#include "printing/print_file.h"
#include "printing/printer_device.h"
#include "printing/standard_output_port.h"
#include "spool/spool_connection.h"
#include "spool/spool_port.h"
#include "spool/spool_status.h"

namespace platform {

namespace {

constexpr std::string_view kDefaultDevice = "/dev/lp0";
constexpr std::string_view kNoPrinter = "none";
constexpr std::string_view kStandardOutput = "-";

// The machine has no printer: the printer stream reports every character as unavailable and
// never hands one to this port. It names what was looked for and why that is no printer.
class NoPrinter final : public console::PrinterPort {
 public:
  NoPrinter(std::string looked_for, std::string why)
      : looked_for_(std::move(looked_for)), why_(std::move(why)) {}
  bool present() const override { return false; }
  void initialise() override {}
  bool initialising_may_wait() const override { return false; }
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

// The folder of a path as the system finds it, links followed; the path's own spelling when the
// folder cannot be reached.
std::filesystem::path real_folder_of(const std::string& path) {
  std::error_code error;
  std::filesystem::path folder = std::filesystem::canonical(folder_of(path), error);
  return error ? std::filesystem::absolute(folder_of(path), error).lexically_normal() : folder;
}

// A name under /dev is a device, however it is spelled or reached: such a name is never made
// into a print file, so that a missing printer never becomes a file that later listings fill.
bool names_a_device(const std::string& path) {
  constexpr std::string_view kDevices = "/dev";
  const std::string folder = real_folder_of(path).string();
  return folder == kDevices || folder.starts_with(std::string(kDevices) + "/");
}

// The terminal device majors of Linux: the consoles and serial lines, the console and
// /dev/tty, the pseudo-terminals.
bool has_terminal_major(const struct stat& info) {
  const unsigned major_number = major(info.st_rdev);
  return major_number == 4 || major_number == 5 || (major_number >= 136 && major_number <= 143);
}

// A terminal takes bytes like a printer but shows them on a screen, perhaps this very one.
bool is_terminal(const std::string& path, const struct stat& info) {
  const UniqueDescriptor fd = open_descriptor(path, O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (!fd.is_open()) return has_terminal_major(info);
  return ::isatty(fd.get()) == 1;
}

// What a path is as a printer.
enum class PathKind {
  Device,
  Terminal,
  File,
  NewFile,
  Folder,
  MissingFolder,
  MissingDevice,
  NotADevice,
  Other
};

PathKind path_kind(const std::string& path, int* error) {
  struct stat info {};
  const bool device_name = names_a_device(path);
  if (::stat(path.c_str(), &info) == 0) {
    if (S_ISCHR(info.st_mode))
      return is_terminal(path, info) ? PathKind::Terminal : PathKind::Device;
    if (device_name) return PathKind::NotADevice;
    if (S_ISREG(info.st_mode)) return PathKind::File;
    if (S_ISDIR(info.st_mode)) return PathKind::Folder;
    return PathKind::Other;
  }
  *error = errno;
  if (device_name) return PathKind::MissingDevice;
  if (errno == ENOENT && is_folder(folder_of(path))) return PathKind::NewFile;
  return PathKind::MissingFolder;
}

// Folders, pipes, sockets, block devices and terminals are no printers: nothing sensible can be
// printed on them, a pipe without a reader would stop the program, and a terminal would show
// the listing over the screen.
std::unique_ptr<console::PrinterPort> open_path_port(const std::string& path) {
  int error = 0;
  switch (path_kind(path, &error)) {
    case PathKind::Device:
      return std::make_unique<PrinterDevice>(path);
    case PathKind::File:
    case PathKind::NewFile:
      return std::make_unique<PrintFile>(path);
    case PathKind::Terminal:
      return no_printer(path, "a terminal");
    case PathKind::Folder:
      return no_printer(path, "a folder");
    case PathKind::MissingFolder:
    case PathKind::MissingDevice:
      return no_printer(path, std::strerror(error));
    case PathKind::NotADevice:
      return no_printer(path, "not a character device");
    case PathKind::Other:
      break;
  }
  return no_printer(path, "neither a file nor a printer device");
}

// /dev/lp0 when it is a printer device, else the spool's default queue: when the spool has none,
// the port finds that out at the first printed character and is no printer.
std::unique_ptr<console::PrinterPort> open_default_port() {
  const std::string device(kDefaultDevice);
  int error = 0;
  if (path_kind(device, &error) == PathKind::Device) return std::make_unique<PrinterDevice>(device);
  return open_spool_port({});
}

bool same_name_ignoring_case(std::string_view one, std::string_view other) {
  return std::ranges::equal(one, other, [](char a, char b) {
    return std::tolower(static_cast<unsigned char>(a)) ==
           std::tolower(static_cast<unsigned char>(b));
  });
}

// Whether a print file at `given` would be one of `kept`: the same file by device and inode,
// whatever the spelling or the links; or, for a file not made yet (at the end of any links), a
// name in the same folder that differs at most in letter case, since that name is the kept
// file's as soon as it exists.
// Where a file made at `path` would be made: the path itself, or, through symbolic links that
// lead nowhere yet, the name at their end (the print file is opened following them).
std::string where_made(const std::string& path) {
  namespace fs = std::filesystem;
  fs::path at(path);
  for (int level = 0; level < 40; ++level) {
    std::error_code error;
    if (!fs::is_symlink(fs::symlink_status(at, error))) break;
    const fs::path target = fs::read_symlink(at, error);
    if (error) break;
    at = target.is_absolute() ? target : at.parent_path() / target;
  }
  return at.string();
}

bool is_kept_file(const std::string& given, std::span<const std::string> kept) {
  const std::string path = where_made(given);
  struct stat info {};
  const bool exists = ::stat(path.c_str(), &info) == 0;
  for (const std::string& file : kept) {
    struct stat kept_info {};
    if (exists && ::stat(file.c_str(), &kept_info) == 0 && kept_info.st_dev == info.st_dev &&
        kept_info.st_ino == info.st_ino) {
      return true;
    }
    if (real_folder_of(path) == real_folder_of(file) &&
        same_name_ignoring_case(std::filesystem::path(path).filename().string(),
                                std::filesystem::path(file).filename().string())) {
      return true;
    }
  }
  return false;
}

std::optional<std::string> path_problem(const std::string& path,
                                        std::span<const std::string> kept) {
  int error = 0;
  switch (path_kind(path, &error)) {
    case PathKind::Device:
      return std::nullopt;
    case PathKind::File:
    case PathKind::NewFile:
      if (is_kept_file(path, kept)) {
        return "printer '" + path + "' is the directory file or its journal, never a print file";
      }
      return std::nullopt;
    case PathKind::Terminal:
      return "printer '" + path + "' is a terminal, not a printer";
    case PathKind::Folder:
      return "printer '" + path + "' is a folder, not a file or a printer device";
    case PathKind::MissingFolder:
      return "printer '" + path + "' cannot be made: folder '" + folder_of(path).string() +
             "': " + std::strerror(error);
    case PathKind::MissingDevice:
      return "printer '" + path + "': " + std::strerror(error) +
             "; a name under /dev is a device and is never made a file";
    case PathKind::NotADevice:
      return "printer '" + path + "' is not a character device";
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

// Standard output takes the listing only where it is no screen and none of the kept files: a
// `>>` onto the directory file would append the listing to it.
std::optional<std::string> standard_output_problem(std::span<const std::string> kept) {
  constexpr std::string_view kWhat = "printer '-' is standard output";
  struct stat info {};
  if (::fstat(STDOUT_FILENO, &info) != 0) {
    return std::string(kWhat) + ", which is not open: " + std::strerror(errno);
  }
  if (::isatty(STDOUT_FILENO) == 1) {
    return std::string(kWhat) +
           ", a terminal; give it a pipe or a file, or './-' for a file "
           "named '-'";
  }
  for (const std::string& file : kept) {
    struct stat kept_info {};
    if (::stat(file.c_str(), &kept_info) == 0 && kept_info.st_dev == info.st_dev &&
        kept_info.st_ino == info.st_ino) {
      return std::string(kWhat) +
             ", which is the directory file or its journal, never a print "
             "file";
    }
  }
  return std::nullopt;
}

}  // namespace

std::unique_ptr<console::PrinterPort> open_printer_port(std::string_view destination) {
  if (destination.empty()) return open_default_port();
  if (destination == kNoPrinter) return no_printer("--printer=none", "printing is turned off");
  if (destination == kStandardOutput) return std::make_unique<StandardOutputPort>();
  if (const std::optional<SpoolDestination> spool = parse_spool_destination(destination)) {
    return open_spool_port(*spool);
  }
  return open_path_port(std::string(destination));
}

std::optional<std::string> printer_destination_problem(std::string_view destination,
                                                       std::span<const std::string> kept_files) {
  if (destination.empty() || destination == kNoPrinter) return std::nullopt;
  if (destination == kStandardOutput) return standard_output_problem(kept_files);
  if (const std::optional<SpoolDestination> spool = parse_spool_destination(destination)) {
    if (spool->queue.empty()) return std::nullopt;
    return queue_problem(spool->queue);
  }
  return path_problem(std::string(destination), kept_files);
}

}  // namespace platform
