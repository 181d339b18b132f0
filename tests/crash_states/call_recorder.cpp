// A library loaded ahead of the C library (LD_PRELOAD) into the real program: it writes down,
// one line each, the program's file-system calls on the files of one folder and on the folder
// itself, with the bytes written, and passes every call on unchanged. The crash-state tests
// rebuild from these lines what the disk may hold after a power cut at any moment.
//
//   KORVENT_CALLS_FOLDER  the folder watched (an absolute path without links)
//   KORVENT_CALLS_LOG     the file the lines go to (outside the folder)
//   KORVENT_CALLS_BREAK   a name in the folder: its first write writes half its bytes, at most
//                         64 (a part of the first record),
//                         and the write that carries on fails with EIO (a disk that gives out)
//   KORVENT_CALLS_KEEP_NAMES  set: every removal or rename of a name in the folder is refused
//                         (EPERM), as a folder that lets files be written but not removed would
//   KORVENT_CALLS_KILL_AFTER  a count of lines: once that many are written, the program is killed
//                         (SIGKILL), as a crash or kill -9 would stop it between two calls
//   KORVENT_CALLS_SIGNAL_AFTER  COUNT,SIGNAL: once COUNT lines are written, the program is sent
//                         SIGNAL (kill), as another process would send it, and goes on
//
// Lines, fields separated by one blank; names with every byte outside '!'..'~' and '%' written
// as %XX; only calls that succeeded are written:
//   open NAME FD FLAGS         a file of the folder ("." for the folder itself) opened as FD
//   write FD OFFSET HEX        bytes written at OFFSET (write, pwrite, writev, pwritev)
//   truncate FD LENGTH         ftruncate
//   allocate FD MODE OFFSET LENGTH
//   fsync FD | fdatasync FD
//   sync                       sync, syncfs
//   unlink NAME | rename FROM TO | close FD | dup FD NEWFD
//   unknown WHAT               a call on the folder this record cannot follow
#undef _FORTIFY_SOURCE  // the checked open() of the C headers would hide the one defined here

#include <dlfcn.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdarg>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <string>

namespace {

constexpr int kMaxFd = 4096;

template <typename Function>
Function next_definition(const char* name) {
  return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

// The C library's own definition of `name`, looked up once.
#define REAL(name)                                                          \
  ([]() {                                                                   \
    static const auto function = next_definition<decltype(&::name)>(#name); \
    return function;                                                        \
  }())

enum class Watched : std::uint8_t { No, File, Folder };

struct Recorder {
  bool active = false;
  int log = -1;
  std::string folder;
  std::string break_name;
  bool keep_names = false;
  long kill_after = -1;    // lines to write before the program is killed; -1: never
  long signal_after = -1;  // lines to write before the program is sent `signal`; -1: never
  int signal = 0;
  long lines = 0;
  int break_stage = 0;  // 0: the first write is still to come, 1: cut short, 2: failed
  std::array<Watched, kMaxFd> watched{};
  std::array<std::string, kMaxFd> names{};
  std::recursive_mutex lock;
};

Recorder& recorder() {
  static Recorder* const instance = [] {
    auto* made = new Recorder;  // never destroyed: calls may come while the program exits
    const char* folder = std::getenv("KORVENT_CALLS_FOLDER");
    const char* log = std::getenv("KORVENT_CALLS_LOG");
    const char* broken = std::getenv("KORVENT_CALLS_BREAK");
    if (folder != nullptr && log != nullptr) {
      made->folder = folder;
      made->log = REAL(open)(log, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
      made->active = made->log >= 0;
      if (broken != nullptr) made->break_name = broken;
      made->keep_names = std::getenv("KORVENT_CALLS_KEEP_NAMES") != nullptr;
      if (const char* kill_after = std::getenv("KORVENT_CALLS_KILL_AFTER")) {
        made->kill_after = std::strtol(kill_after, nullptr, 10);
      }
      if (const char* signal_after = std::getenv("KORVENT_CALLS_SIGNAL_AFTER")) {
        char* rest = nullptr;
        made->signal_after = std::strtol(signal_after, &rest, 10);
        if (*rest == ',') made->signal = static_cast<int>(std::strtol(rest + 1, nullptr, 10));
      }
    }
    return made;
  }();
  return *instance;
}

std::string encoded(const std::string& name) {
  std::string out;
  for (const char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte > ' ' && byte <= '~' && byte != '%') {
      out.push_back(c);
    } else {
      static constexpr char kDigits[] = "0123456789ABCDEF";
      out.push_back('%');
      out.push_back(kDigits[byte >> 4]);
      out.push_back(kDigits[byte & 15]);
    }
  }
  return out;
}

std::string hex(const void* bytes, std::size_t size) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(size * 2);
  const auto* p = static_cast<const unsigned char*>(bytes);
  for (std::size_t i = 0; i < size; ++i) {
    out.push_back(kDigits[p[i] >> 4]);
    out.push_back(kDigits[p[i] & 15]);
  }
  return out;
}

void note(const std::string& line) {
  const std::string whole = line + "\n";
  std::size_t done = 0;
  while (done < whole.size()) {
    const ssize_t n = REAL(write)(recorder().log, whole.data() + done, whole.size() - done);
    if (n <= 0 && errno != EINTR) return;
    if (n > 0) done += static_cast<std::size_t>(n);
  }
  Recorder& r = recorder();
  ++r.lines;
  if (r.lines == r.kill_after) ::kill(::getpid(), SIGKILL);
  if (r.lines == r.signal_after && r.signal != 0) ::kill(::getpid(), r.signal);
}

std::string real_path(const std::string& path) {
  char resolved[PATH_MAX];
  if (::realpath(path.c_str(), resolved) == nullptr) return {};
  return resolved;
}

std::string folder_of_descriptor(int dirfd) {
  if (dirfd == AT_FDCWD) {
    char cwd[PATH_MAX];
    return ::getcwd(cwd, sizeof cwd) != nullptr ? std::string(cwd) : std::string();
  }
  return real_path("/proc/self/fd/" + std::to_string(dirfd));
}

// The name in the watched folder that `path` (from `dirfd`) stands for: "." for the folder, a
// file's name, or empty for anything elsewhere. The last part of the name is not followed: a
// link in the folder is the folder's entry.
std::string watched_name(int dirfd, const char* path) {
  Recorder& r = recorder();
  if (!r.active || path == nullptr || *path == '\0') return {};
  std::string whole = path;
  if (whole.front() != '/') whole = folder_of_descriptor(dirfd) + "/" + whole;
  while (whole.size() > 1 && whole.back() == '/') whole.pop_back();
  const std::size_t slash = whole.rfind('/');
  std::string last = whole.substr(slash + 1);
  const std::string parent = slash == 0 ? std::string("/") : whole.substr(0, slash);
  if (last == "." || last == ".." || last.empty()) {
    return real_path(whole) == r.folder ? "." : std::string();
  }
  if (real_path(parent) == r.folder) return last;
  if (whole == r.folder || real_path(whole) == r.folder) return ".";
  return {};
}

Watched watched_fd(int fd) {
  Recorder& r = recorder();
  if (!r.active || fd < 0 || fd >= kMaxFd) return Watched::No;
  return r.watched[static_cast<std::size_t>(fd)];
}

void opened(const std::string& name, int fd, int flags) {
  if (name.empty() || fd < 0) return;
  Recorder& r = recorder();
  if (fd >= kMaxFd) return note("unknown descriptor-beyond-the-table");
  r.watched[static_cast<std::size_t>(fd)] = name == "." ? Watched::Folder : Watched::File;
  r.names[static_cast<std::size_t>(fd)] = name;
  note("open " + encoded(name) + " " + std::to_string(fd) + " " + std::to_string(flags));
}

int open_in(int dirfd, const char* path, int flags, mode_t mode) {
  const std::string name = watched_name(dirfd, path);
  const int fd = REAL(openat)(dirfd, path, flags, mode);
  if (name.empty() || fd < 0) return fd;
  const int saved = errno;
  const std::lock_guard<std::recursive_mutex> guard(recorder().lock);
  opened(name, fd, flags);
  errno = saved;
  return fd;
}

// The caller has started the list; the analyser can lose track of that across the call and then
// reports the list as never started.
mode_t mode_argument(int flags, std::va_list& arguments) {
  if ((flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE) {
    // NOLINTNEXTLINE(clang-analyzer-valist.Uninitialized)
    return static_cast<mode_t>(va_arg(arguments, int));
  }
  return 0;
}

// Where a write() puts its bytes: the descriptor's position, or the end of the file.
off_t position_of(int fd) {
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0 && (flags & O_APPEND) != 0) {
    struct stat status {};
    return ::fstat(fd, &status) == 0 ? status.st_size : -1;
  }
  return ::lseek(fd, 0, SEEK_CUR);
}

// The disk that gives out: how many of `size` bytes the write may take, or -1 when it must fail.
ssize_t allowed_by_break(int fd, std::size_t size) {
  Recorder& r = recorder();
  if (r.break_name.empty() || r.names[static_cast<std::size_t>(fd)] != r.break_name) {
    return static_cast<ssize_t>(size);
  }
  switch (r.break_stage) {
    case 0:
      r.break_stage = 1;
      return static_cast<ssize_t>(size > 1 ? std::min<std::size_t>(size / 2, 64) : size);
    case 1:
      r.break_stage = 2;
      return -1;
    default:
      return static_cast<ssize_t>(size);
  }
}

template <typename Write>
ssize_t recorded_write(int fd, const void* bytes, std::size_t size, off_t at, Write write) {
  if (watched_fd(fd) != Watched::File) return write(size);
  const std::lock_guard<std::recursive_mutex> guard(recorder().lock);
  const off_t offset = at >= 0 ? at : position_of(fd);
  const ssize_t allowed = allowed_by_break(fd, size);
  if (allowed < 0) {
    errno = EIO;
    return -1;
  }
  const ssize_t n = write(static_cast<std::size_t>(allowed));
  if (n > 0) {
    const int saved = errno;
    note("write " + std::to_string(fd) + " " + std::to_string(offset) + " " +
         hex(bytes, static_cast<std::size_t>(n)));
    errno = saved;
  }
  return n;
}

std::string gathered(const struct iovec* vectors, int count, std::size_t limit) {
  std::string out;
  for (int i = 0; i < count && out.size() < limit; ++i) {
    const std::size_t take = std::min(vectors[i].iov_len, limit - out.size());
    out.append(static_cast<const char*>(vectors[i].iov_base), take);
  }
  return out;
}

template <typename Write>
ssize_t recorded_vector_write(int fd, const struct iovec* vectors, int count, off_t at,
                              Write write) {
  if (watched_fd(fd) != Watched::File) return write();
  const std::lock_guard<std::recursive_mutex> guard(recorder().lock);
  const off_t offset = at >= 0 ? at : position_of(fd);
  Recorder& r = recorder();
  if (!r.break_name.empty() && r.names[static_cast<std::size_t>(fd)] == r.break_name &&
      r.break_stage < 2) {
    r.break_stage = 2;
    errno = EIO;
    return -1;
  }
  const ssize_t n = write();
  if (n > 0) {
    const int saved = errno;
    const std::string bytes = gathered(vectors, count, static_cast<std::size_t>(n));
    note("write " + std::to_string(fd) + " " + std::to_string(offset) + " " +
         hex(bytes.data(), bytes.size()));
    errno = saved;
  }
  return n;
}

// A call on a descriptor: written down when it succeeded on a watched one.
void after_fd_call(int result, int fd, const std::string& line) {
  if (result != 0 || watched_fd(fd) == Watched::No) return;
  const int saved = errno;
  const std::lock_guard<std::recursive_mutex> guard(recorder().lock);
  note(line);
  errno = saved;
}

void after_name_call(int result, const std::string& line) {
  if (result != 0) return;
  const int saved = errno;
  const std::lock_guard<std::recursive_mutex> guard(recorder().lock);
  note(line);
  errno = saved;
}

void duplicated(int fd, int copy) {
  if (copy < 0 || watched_fd(fd) == Watched::No) return;
  const int saved = errno;
  Recorder& r = recorder();
  const std::lock_guard<std::recursive_mutex> guard(r.lock);
  if (copy >= kMaxFd) {
    note("unknown descriptor-beyond-the-table");
  } else {
    r.watched[static_cast<std::size_t>(copy)] = r.watched[static_cast<std::size_t>(fd)];
    r.names[static_cast<std::size_t>(copy)] = r.names[static_cast<std::size_t>(fd)];
    note("dup " + std::to_string(fd) + " " + std::to_string(copy));
  }
  errno = saved;
}

int refused() {
  errno = EPERM;
  return -1;
}

int rename_in(int from_dir, const char* from, int to_dir, const char* to, unsigned flags,
              int result_of_call) {
  if (result_of_call != 0) return result_of_call;
  const std::string old_name = watched_name(from_dir, from);
  const std::string new_name = watched_name(to_dir, to);
  if (old_name.empty() && new_name.empty()) return result_of_call;
  const int saved = errno;
  const std::lock_guard<std::recursive_mutex> guard(recorder().lock);
  // A rename that may not replace anything, once it succeeded, is a plain one onto a free name.
  if (old_name.empty() || new_name.empty() || (flags & ~unsigned{RENAME_NOREPLACE}) != 0) {
    note("unknown rename-across-folders-or-with-flags");
  } else {
    note("rename " + encoded(old_name) + " " + encoded(new_name));
  }
  errno = saved;
  return result_of_call;
}

}  // namespace

// The interposed calls: the C library's names, so every one of them is reserved.
// NOLINTBEGIN(bugprone-reserved-identifier)
extern "C" {

int __open_2(const char* path, int flags);
int __open64_2(const char* path, int flags);
int __openat_2(int dirfd, const char* path, int flags);
int __openat64_2(int dirfd, const char* path, int flags);

int open(const char* path, int flags, ...) {
  std::va_list arguments;
  va_start(arguments, flags);
  const mode_t mode = mode_argument(flags, arguments);
  va_end(arguments);
  return open_in(AT_FDCWD, path, flags, mode);
}

int open64(const char* path, int flags, ...) {
  std::va_list arguments;
  va_start(arguments, flags);
  const mode_t mode = mode_argument(flags, arguments);
  va_end(arguments);
  return open_in(AT_FDCWD, path, flags, mode);
}

int openat(int dirfd, const char* path, int flags, ...) {
  std::va_list arguments;
  va_start(arguments, flags);
  const mode_t mode = mode_argument(flags, arguments);
  va_end(arguments);
  return open_in(dirfd, path, flags, mode);
}

int openat64(int dirfd, const char* path, int flags, ...) {
  std::va_list arguments;
  va_start(arguments, flags);
  const mode_t mode = mode_argument(flags, arguments);
  va_end(arguments);
  return open_in(dirfd, path, flags, mode);
}

int __open_2(const char* path, int flags) {
  return open_in(AT_FDCWD, path, flags, 0);
}
int __open64_2(const char* path, int flags) {
  return open_in(AT_FDCWD, path, flags, 0);
}
int __openat_2(int dirfd, const char* path, int flags) {
  return open_in(dirfd, path, flags, 0);
}
int __openat64_2(int dirfd, const char* path, int flags) {
  return open_in(dirfd, path, flags, 0);
}
int creat(const char* path, mode_t mode) {
  return open_in(AT_FDCWD, path, O_CREAT | O_WRONLY | O_TRUNC, mode);
}
int creat64(const char* path, mode_t mode) {
  return open_in(AT_FDCWD, path, O_CREAT | O_WRONLY | O_TRUNC, mode);
}

ssize_t write(int fd, const void* bytes, size_t size) {
  return recorded_write(fd, bytes, size, -1,
                        [&](std::size_t n) { return REAL(write)(fd, bytes, n); });
}
ssize_t pwrite(int fd, const void* bytes, size_t size, off_t offset) {
  return recorded_write(fd, bytes, size, offset,
                        [&](std::size_t n) { return REAL(pwrite)(fd, bytes, n, offset); });
}
ssize_t pwrite64(int fd, const void* bytes, size_t size, off64_t offset) {
  return recorded_write(fd, bytes, size, offset,
                        [&](std::size_t n) { return REAL(pwrite64)(fd, bytes, n, offset); });
}
ssize_t writev(int fd, const struct iovec* vectors, int count) {
  return recorded_vector_write(fd, vectors, count, -1,
                               [&] { return REAL(writev)(fd, vectors, count); });
}
ssize_t pwritev(int fd, const struct iovec* vectors, int count, off_t offset) {
  return recorded_vector_write(fd, vectors, count, offset,
                               [&] { return REAL(pwritev)(fd, vectors, count, offset); });
}
ssize_t pwritev64(int fd, const struct iovec* vectors, int count, off64_t offset) {
  return recorded_vector_write(fd, vectors, count, offset,
                               [&] { return REAL(pwritev64)(fd, vectors, count, offset); });
}
ssize_t pwritev2(int fd, const struct iovec* vectors, int count, off_t offset, int flags) {
  return recorded_vector_write(fd, vectors, count, offset,
                               [&] { return REAL(pwritev2)(fd, vectors, count, offset, flags); });
}

int ftruncate(int fd, off_t length) {
  const int result = REAL(ftruncate)(fd, length);
  after_fd_call(result, fd, "truncate " + std::to_string(fd) + " " + std::to_string(length));
  return result;
}
int ftruncate64(int fd, off64_t length) {
  const int result = REAL(ftruncate64)(fd, length);
  after_fd_call(result, fd, "truncate " + std::to_string(fd) + " " + std::to_string(length));
  return result;
}
int fallocate(int fd, int mode, off_t offset, off_t length) {
  const int result = REAL(fallocate)(fd, mode, offset, length);
  after_fd_call(result, fd,
                "allocate " + std::to_string(fd) + " " + std::to_string(mode) + " " +
                    std::to_string(offset) + " " + std::to_string(length));
  return result;
}
int fallocate64(int fd, int mode, off64_t offset, off64_t length) {
  const int result = REAL(fallocate64)(fd, mode, offset, length);
  after_fd_call(result, fd,
                "allocate " + std::to_string(fd) + " " + std::to_string(mode) + " " +
                    std::to_string(offset) + " " + std::to_string(length));
  return result;
}
int posix_fallocate(int fd, off_t offset, off_t length) {
  const int result = REAL(posix_fallocate)(fd, offset, length);
  after_fd_call(result, fd,
                "allocate " + std::to_string(fd) + " 0 " + std::to_string(offset) + " " +
                    std::to_string(length));
  return result;
}

int fsync(int fd) {
  const int result = REAL(fsync)(fd);
  after_fd_call(result, fd, "fsync " + std::to_string(fd));
  return result;
}
int fdatasync(int fd) {
  const int result = REAL(fdatasync)(fd);
  after_fd_call(result, fd, "fdatasync " + std::to_string(fd));
  return result;
}
void sync() {
  REAL(sync)();
  if (recorder().active) after_name_call(0, "sync");
}
int syncfs(int fd) {
  const int result = REAL(syncfs)(fd);
  if (recorder().active) after_name_call(result, "sync");
  return result;
}

int close(int fd) {
  const Watched was = watched_fd(fd);
  const int result = REAL(close)(fd);
  if (was == Watched::No) return result;
  const int saved = errno;
  Recorder& r = recorder();
  const std::lock_guard<std::recursive_mutex> guard(r.lock);
  // On Linux the descriptor is gone whatever close() reports.
  r.watched[static_cast<std::size_t>(fd)] = Watched::No;
  r.names[static_cast<std::size_t>(fd)].clear();
  note("close " + std::to_string(fd));
  errno = saved;
  return result;
}

int dup(int fd) {
  const int copy = REAL(dup)(fd);
  duplicated(fd, copy);
  return copy;
}
int dup2(int fd, int copy) {
  const int result = REAL(dup2)(fd, copy);
  duplicated(fd, result);
  return result;
}
int dup3(int fd, int copy, int flags) {
  const int result = REAL(dup3)(fd, copy, flags);
  duplicated(fd, result);
  return result;
}

int unlink(const char* path) {
  const std::string name = watched_name(AT_FDCWD, path);
  if (!name.empty() && recorder().keep_names) return refused();
  const int result = REAL(unlink)(path);
  if (!name.empty()) after_name_call(result, "unlink " + encoded(name));
  return result;
}
int unlinkat(int dirfd, const char* path, int flags) {
  const std::string name = watched_name(dirfd, path);
  if (!name.empty() && recorder().keep_names) return refused();
  const int result = REAL(unlinkat)(dirfd, path, flags);
  if (!name.empty()) after_name_call(result, "unlink " + encoded(name));
  return result;
}
int remove(const char* path) {
  const std::string name = watched_name(AT_FDCWD, path);
  if (!name.empty() && recorder().keep_names) return refused();
  const int result = REAL(remove)(path);
  if (!name.empty()) after_name_call(result, "unlink " + encoded(name));
  return result;
}
// A rename takes its old name away: a folder that keeps every name refuses it too.
int rename(const char* from, const char* to) {
  if (recorder().keep_names && !watched_name(AT_FDCWD, from).empty()) return refused();
  return rename_in(AT_FDCWD, from, AT_FDCWD, to, 0, REAL(rename)(from, to));
}
int renameat(int from_dir, const char* from, int to_dir, const char* to) {
  if (recorder().keep_names && !watched_name(from_dir, from).empty()) return refused();
  return rename_in(from_dir, from, to_dir, to, 0, REAL(renameat)(from_dir, from, to_dir, to));
}
int renameat2(int from_dir, const char* from, int to_dir, const char* to, unsigned flags) {
  if (recorder().keep_names && !watched_name(from_dir, from).empty()) return refused();
  return rename_in(from_dir, from, to_dir, to, flags,
                   REAL(renameat2)(from_dir, from, to_dir, to, flags));
}
int link(const char* from, const char* to) {
  const int result = REAL(link)(from, to);
  if (!watched_name(AT_FDCWD, to).empty()) after_name_call(result, "unknown link");
  return result;
}
int linkat(int from_dir, const char* from, int to_dir, const char* to, int flags) {
  const int result = REAL(linkat)(from_dir, from, to_dir, to, flags);
  if (!watched_name(to_dir, to).empty()) after_name_call(result, "unknown link");
  return result;
}

}  // extern "C"
// NOLINTEND(bugprone-reserved-identifier)
