// The private scheduler: configuration, capture backends, start and stop, and the client
// commands the tests use to set up queues and look at them.
#include "scheduler.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace spool_test {

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kPollStep = 50ms;

// The system's programs for the scheduler's children (cups-exec, filters), borrowed by link.
constexpr const char* kSystemServerBin = "/usr/lib/cups";
constexpr const char* kBorrowedFolders[] = {"daemon", "filter",  "cgi-bin",
                                            "driver", "monitor", "notifier"};

// A capture backend keeps the job as "job-ID" in the folder its device URI names, written to a
// hidden name first so that a job file is whole once it is there. With no arguments a backend
// lists its devices: none.
constexpr const char* kCaptureBackend = R"(#!/bin/sh
[ $# -eq 0 ] && exit 0
folder="${DEVICE_URI#*:}"
if [ -n "$6" ]; then cat "$6"; else cat; fi > "$folder/.job-$1" || exit 1
mv "$folder/.job-$1" "$folder/job-$1"
)";
constexpr const char* kNoPaperReport = "echo 'STATE: +media-empty-error' >&2\n";
constexpr const char* kFailingBackend = R"(#!/bin/sh
[ $# -eq 0 ] && exit 0
echo 'ERROR: the printer does not answer' >&2
exit 1
)";
// Exit status 5 of a backend asks the scheduler to cancel the job.
constexpr const char* kCancellingBackend = R"(#!/bin/sh
[ $# -eq 0 ] && exit 0
echo 'ERROR: the printer refuses the job' >&2
exit 5
)";

constexpr const char* kGenericPdfPpd = "/usr/share/ppd/cupsfilters/Generic-PDF_Printer-PDF.ppd";
constexpr const char* kTextFilter = "/usr/lib/cups/filter/texttopdf";
constexpr const char* kPageCounter = "/usr/bin/pdfinfo";
// The text-only printer is built by the scheduler's driver tool from the text filters' driver
// file, and prints through their filter from text to text.
constexpr const char* kTextOnlyDriver = "drv:///cupsfilters.drv/textonly.ppd";
constexpr const char* kTextOnlyDriverFile = "/usr/share/cups/drv/cupsfilters.drv";
constexpr const char* kTextToText = "/usr/lib/cups/filter/texttotext";
// A filter for text that reads nothing and gives up; the printer's PPD names it for text/plain
// at no cost, so it comes before every other way from text to the printer.
constexpr const char* kFailingFilter =
    "#!/bin/sh\necho 'ERROR: this filter refuses every job' >&2\nexit 1\n";

std::string read_all(int fd) {
  std::string text;
  char buffer[4096];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got > 0) {
      text.append(buffer, static_cast<std::size_t>(got));
    } else if (got == 0 || errno != EINTR) {
      return text;
    }
  }
}

void write_text(const fs::path& path, const std::string& text, fs::perms permissions) {
  std::ofstream(path, std::ios::binary) << text;
  fs::permissions(path, permissions);
}

// Reaps `pid` within `patience`; true when it has ended.
bool reap(pid_t pid, std::chrono::milliseconds patience, int* status) {
  const auto deadline = Clock::now() + patience;
  for (;;) {
    const pid_t done = ::waitpid(pid, status, WNOHANG);
    if (done == pid || (done < 0 && errno != EINTR)) return true;
    if (Clock::now() >= deadline) return false;
    std::this_thread::sleep_for(10ms);
  }
}

pid_t spawn(const std::vector<std::string>& arguments, int output_fd) {
  std::vector<char*> argv;
  argv.reserve(arguments.size() + 1);
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    // A test binary that dies leaves no scheduler behind.
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    const int null_fd = ::open("/dev/null", O_RDONLY);
    ::dup2(null_fd, STDIN_FILENO);
    ::dup2(output_fd, STDOUT_FILENO);
    ::dup2(output_fd, STDERR_FILENO);
    ::execvp(argv[0], argv.data());
    ::_exit(127);
  }
  return pid;
}

}  // namespace

std::string driver_missing(Driver driver) {
  if (driver == Driver::None) return {};
  const std::vector<const char*> needs =
      driver == Driver::TextOnly
          ? std::vector<const char*>{kTextOnlyDriverFile, kTextToText}
          : std::vector<const char*>{kGenericPdfPpd, kTextFilter, kPageCounter};
  for (const char* needed : needs) {
    if (!fs::exists(needed)) {
      return std::string(needed) + " is missing: install cups-filters and poppler-utils";
    }
  }
  return {};
}

CommandResult run_command(const std::vector<std::string>& arguments,
                          std::chrono::milliseconds patience) {
  int pipe_fds[2];
  if (::pipe2(pipe_fds, O_CLOEXEC) != 0) return {};
  const pid_t pid = spawn(arguments, pipe_fds[1]);
  ::close(pipe_fds[1]);
  CommandResult result;
  if (pid < 0) {
    ::close(pipe_fds[0]);
    return result;
  }
  // The commands used here print little, so their output is read once they have ended.
  int status = 0;
  if (!reap(pid, patience, &status)) {
    ::kill(pid, SIGKILL);
    reap(pid, 1s, &status);
    result.output = "(did not end in time) ";
  } else if (WIFEXITED(status)) {
    result.status = WEXITSTATUS(status);
  }
  ::fcntl(pipe_fds[0], F_SETFL, O_NONBLOCK);
  result.output += read_all(pipe_fds[0]);
  ::close(pipe_fds[0]);
  return result;
}

Scheduler::Scheduler() {
  for (const char* sub : {"spool", "cache", "state", "tmp", "log", "bin/backend", "captures"}) {
    fs::create_directories(folder_ / sub);
  }
  // The filters run as the scheduler's unprivileged user: they must reach the queues' PPD files
  // and write their temporary files.
  fs::permissions(folder_.path(), fs::perms::owner_all | fs::perms::group_read |
                                      fs::perms::group_exec | fs::perms::others_read |
                                      fs::perms::others_exec);
  fs::permissions(folder_ / "tmp", fs::perms::all | fs::perms::sticky_bit);
  for (const char* borrowed : kBorrowedFolders) {
    fs::create_directory_symlink(fs::path(kSystemServerBin) / borrowed, folder_ / "bin" / borrowed);
  }
  write_configuration();
  write_backends();
}

Scheduler::~Scheduler() {
  stop();
}

void Scheduler::write_configuration() {
  const std::string root = folder_.path().string();
  std::ostringstream files;
  files << "ServerRoot " << root << "\nRequestRoot " << root << "/spool\nCacheDir " << root
        << "/cache\nStateDir " << root << "/state\nTempDir " << root << "/tmp\nServerBin " << root
        << "/bin\nAccessLog " << root << "/log/access_log\nErrorLog " << root
        << "/log/error_log\nPageLog " << root << "/log/page_log\nSystemGroup root\n";
  write_text(folder_ / "cups-files.conf", files.str(),
             fs::perms::owner_read | fs::perms::owner_write);
  std::ostringstream daemon;
  // The submitted documents are kept, so that the tests can read what the program handed over.
  daemon << "LogLevel info\nListen " << socket()
         << "\nPreserveJobFiles Yes\nBrowsing No\nWebInterface No\nDefaultAuthType None\n"
            "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
            "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n";
  write_text(folder_ / "cupsd.conf", daemon.str(), fs::perms::owner_read | fs::perms::owner_write);
}

// Mode 0700: the scheduler runs such a backend as root, so it can write the capture folders.
void Scheduler::write_backends() {
  const fs::path backends = folder_ / "bin" / "backend";
  const std::string capture = kCaptureBackend;
  write_text(backends / "capture", capture, fs::perms::owner_all);
  write_text(backends / "nopaper", capture + kNoPaperReport, fs::perms::owner_all);
  write_text(backends / "failing", kFailingBackend, fs::perms::owner_all);
  write_text(backends / "cancelling", kCancellingBackend, fs::perms::owner_all);
  const fs::perms readable = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                             fs::perms::others_read | fs::perms::others_exec;
  write_text(folder_ / "bin" / "failing-filter", kFailingFilter, readable);
  std::ifstream generic(kGenericPdfPpd);
  std::ostringstream ppd;
  for (std::string line; std::getline(generic, line);) {
    ppd << line << '\n';
    if (line.starts_with("*cupsFilter:")) {
      ppd << "*cupsFilter: \"text/plain 0 " << (folder_ / "bin" / "failing-filter").string()
          << "\"\n";
    }
  }
  write_text(folder_ / "failing-filter.ppd", ppd.str(),
             fs::perms::owner_read | fs::perms::owner_write);
}

std::string Scheduler::start() {
  if (::getuid() != 0) return "the spool tests start a scheduler and must run as root";
  // The client library in this process, the client commands and the program under test all
  // find this scheduler, and only it, through CUPS_SERVER.
  ::setenv("CUPS_SERVER", socket().c_str(), 1);
  const int log_fd =
      ::open((folder_ / "log" / "cupsd.out").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  pid_ = spawn({"cupsd", "-f", "-c", (folder_ / "cupsd.conf").string(), "-s",
                (folder_ / "cups-files.conf").string()},
               log_fd);
  ::close(log_fd);
  if (pid_ < 0) return "the scheduler (cupsd) could not be started";
  const auto deadline = Clock::now() + 10s;
  while (Clock::now() < deadline) {
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      return "the scheduler (cupsd) ended at once; is the package cups installed?\n" + log_tail();
    }
    // lpstat's exit status is 0 whether the scheduler runs or not: its words tell.
    if (client({"lpstat", "-r"}).output.find("scheduler is running") != std::string::npos) {
      return {};
    }
    std::this_thread::sleep_for(kPollStep);
  }
  stop();
  return "the scheduler (cupsd) did not answer within 10 seconds\n" + log_tail();
}

void Scheduler::stop() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGTERM);
  int status = 0;
  if (!reap(pid_, 5s, &status)) {
    ::kill(pid_, SIGKILL);
    reap(pid_, 2s, &status);
  }
  pid_ = -1;
}

CommandResult Scheduler::client(const std::vector<std::string>& arguments) const {
  return run_command(arguments);
}

fs::path Scheduler::capture_folder(const std::string& queue) const {
  return folder_ / "captures" / queue;
}

std::string Scheduler::add_queue(const std::string& name, Backend backend, Driver driver) {
  fs::create_directories(capture_folder(name));
  const char* const schemes[] = {"capture:", "nopaper:", "failing:", "failing:", "cancelling:"};
  std::vector<std::string> command = {
      "lpadmin", "-p", name, "-v",
      schemes[static_cast<int>(backend)] + capture_folder(name).string()};
  if (driver == Driver::GenericPdf) command.insert(command.end(), {"-P", kGenericPdfPpd});
  if (driver == Driver::FailingFilter) {
    command.insert(command.end(), {"-P", (folder_ / "failing-filter.ppd").string()});
  }
  if (driver == Driver::TextOnly) command.insert(command.end(), {"-m", kTextOnlyDriver});
  if (backend == Backend::Aborting) {
    command.insert(command.end(), {"-o", "printer-error-policy=abort-job"});
  }
  command.emplace_back("-E");
  const CommandResult added = client(command);
  return added.status == 0 ? std::string() : "lpadmin refused queue " + name + ": " + added.output;
}

std::string Scheduler::make_default(const std::string& name) {
  const CommandResult made = client({"lpadmin", "-d", name});
  return made.status == 0 ? std::string() : "lpadmin -d " + name + ": " + made.output;
}

std::string Scheduler::remove_default_queue() {
  constexpr std::string_view kDefaultIs = "system default destination: ";
  const std::string told = client({"lpstat", "-d"}).output;
  const std::size_t at = told.find(kDefaultIs);
  if (at == std::string::npos) return {};
  std::string name = told.substr(at + kDefaultIs.size());
  name = name.substr(0, name.find_first_of("\r\n"));
  const CommandResult removed = client({"lpadmin", "-x", name});
  return removed.status == 0 ? std::string() : "lpadmin -x " + name + ": " + removed.output;
}

std::string Scheduler::reject_jobs(const std::string& name) {
  const CommandResult rejected = client({"cupsreject", name});
  return rejected.status == 0 ? std::string() : "cupsreject " + name + ": " + rejected.output;
}

std::string Scheduler::stop_queue(const std::string& name) {
  const CommandResult stopped = client({"cupsdisable", name});
  return stopped.status == 0 ? std::string() : "cupsdisable " + name + ": " + stopped.output;
}

std::vector<std::pair<int, fs::path>> Scheduler::job_files(const std::string& queue) const {
  std::vector<std::pair<int, fs::path>> files;
  std::error_code error;
  for (const fs::directory_entry& entry : fs::directory_iterator(capture_folder(queue), error)) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with("job-")) files.emplace_back(std::stoi(name.substr(4)), entry.path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

namespace {
std::string contents_of(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
}  // namespace

std::vector<std::string> Scheduler::jobs(const std::string& queue) const {
  std::vector<std::string> contents;
  for (const auto& [id, path] : job_files(queue)) contents.push_back(contents_of(path));
  return contents;
}

std::vector<std::string> Scheduler::submitted_documents(const std::string& queue) const {
  std::vector<std::string> contents;
  for (const auto& [id, path] : job_files(queue)) {
    char name[32];
    std::snprintf(name, sizeof name, "d%05d-001", id);
    contents.push_back(contents_of(folder_ / "spool" / name));
  }
  return contents;
}

fs::path Scheduler::job_file(const std::string& queue, std::size_t index) const {
  const auto files = job_files(queue);
  return index < files.size() ? files[index].second : fs::path();
}

bool Scheduler::wait_for_jobs(const std::string& queue, std::size_t count,
                              std::chrono::milliseconds patience) const {
  const auto deadline = Clock::now() + patience;
  while (jobs(queue).size() < count) {
    if (Clock::now() >= deadline) return false;
    std::this_thread::sleep_for(kPollStep);
  }
  return true;
}

bool Scheduler::wait_for_reason(const std::string& queue, const std::string& reason,
                                std::chrono::milliseconds patience) const {
  const auto deadline = Clock::now() + patience;
  // lpstat -l lists the printer-state-reasons as the queue's "Alerts".
  while (client({"lpstat", "-l", "-p", queue}).output.find(reason) == std::string::npos) {
    if (Clock::now() >= deadline) return false;
    std::this_thread::sleep_for(kPollStep);
  }
  return true;
}

std::string Scheduler::job_report(const std::string& queue) const {
  return client({"lpstat", "-W", "all", "-o", queue}).output;
}

std::string Scheduler::unfinished_jobs(const std::string& queue) const {
  return client({"lpstat", "-W", "not-completed", "-o", queue}).output;
}

std::vector<int> Scheduler::unfinished_job_ids(const std::string& queue) const {
  // Each line starts with the job's name: the queue's name, "-" and the id.
  std::vector<int> ids;
  std::istringstream lines(unfinished_jobs(queue));
  for (std::string line; std::getline(lines, line);) {
    const std::string prefix = queue + "-";
    if (!line.starts_with(prefix)) continue;
    ids.push_back(std::atoi(line.c_str() + prefix.size()));
  }
  return ids;
}

std::string Scheduler::log_tail() const {
  std::ifstream in(folder_ / "log" / "error_log");
  std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  constexpr std::size_t kTail = 2000;
  return text.size() > kTail ? text.substr(text.size() - kTail) : text;
}

}  // namespace spool_test
