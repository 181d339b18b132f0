// The directory file on a POSIX file system: opening (with the letter-case match), record reads
// and writes, the room reserved for a write-back, the locks, whole files written durably beside it,
// and the errno of every call as a failure code.
#include "posix/posix_disk.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <climits>
#include <cstring>
#include <functional>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "posix/descriptor.h"
#include "posix/file_locks.h"
#include "posix/retry.h"
#include "trap/failure.h"

namespace platform {

namespace {

using trap::Failure;
using trap::FailureCode;

// The extended attribute that keeps the directory file's generation.
constexpr const char* kGenerationAttribute = "user.korvent-reorg.generation";

// "KORVENT.DIR: No space left on device": the file's name and the system's own words.
std::string reason_of(const std::string& path, int error) {
  return path + ": " + std::strerror(error);
}

// The failure of a call on the file `name` that failed with `error` (while `creating` it), with
// the reason in words.
[[noreturn]] void fail_on(const std::string& name, int error, bool creating = false) {
  throw Failure(disk_failure_of(error, creating), reason_of(name, error));
}

directory::FileIdentity identity_of(const struct stat& status) {
  directory::FileIdentity identity;
  identity.device = static_cast<std::uint64_t>(status.st_dev);
  identity.inode = static_cast<std::uint64_t>(status.st_ino);
  identity.ownership.user = status.st_uid;
  identity.ownership.group = status.st_gid;
  identity.ownership.permissions = status.st_mode & 07777;
  identity.size = static_cast<std::uint64_t>(status.st_size);
  return identity;
}

bool same_ignoring_case(std::string_view a, std::string_view b) {
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// The one entry of the current directory that spells `name` in other letter cases; none when
// there are several, or when the exact name is there after all.
std::optional<std::string> unique_case_match(std::string_view name) {
  DIR* folder = ::opendir(".");
  if (folder == nullptr) return std::nullopt;
  std::vector<std::string> matches;
  bool exact = false;
  while (const dirent* entry = ::readdir(folder)) {
    const std::string_view entry_name = entry->d_name;
    if (!same_ignoring_case(entry_name, name)) continue;
    if (entry_name == name) exact = true;
    matches.emplace_back(entry_name);
  }
  ::closedir(folder);
  if (exact || matches.size() != 1) return std::nullopt;
  return matches.front();
}

// The kernel's own limit on the symbolic links one name may pass through.
constexpr int kMostLinks = 40;

// The folder part of `path`, with its slash; empty for a name in the current folder.
std::string folder_part(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string folder_of(const std::string& path) {
  const std::string folder = folder_part(path);
  return folder.empty() ? std::string(".") : folder;
}

// The rule the kernel applies to links where protected_symlinks is on, kept whether it is on or
// not: in a sticky folder that anyone may write, a link is followed only when it belongs to the
// folder's owner or to the user the program acts as, so that nobody can lead another user's run
// to rewrite a file of their choosing.
void refuse_unless_followable(const std::string& link, const struct stat& status) {
  struct stat folder {};
  if (retry_on_eintr([&] { return ::stat(folder_of(link).c_str(), &folder); }) != 0) {
    fail_on(link, errno);
  }
  const bool shared = (folder.st_mode & S_ISVTX) != 0 && (folder.st_mode & S_IWOTH) != 0;
  if (!shared || status.st_uid == folder.st_uid || status.st_uid == ::geteuid()) return;
  throw Failure(FailureCode::DiskWriteProtect,
                link +
                    ": a symbolic link of another user in a sticky folder that anyone may "
                    "write is not followed");
}

// The symbolic links at the end of `path` followed one by one, each judged before it is
// followed, to the name that is no link (or leads nowhere); a relative link is read from its
// own folder.
std::string follow_links(const std::string& path) {
  std::string at = path;
  for (int hops = 0; hops <= kMostLinks; ++hops) {
    struct stat status {};
    if (retry_on_eintr([&] { return ::lstat(at.c_str(), &status); }) != 0) {
      if (errno == ENOENT || errno == ENOTDIR) return at;
      fail_on(at, errno);
    }
    if (!S_ISLNK(status.st_mode)) return at;
    refuse_unless_followable(at, status);
    std::vector<char> target(PATH_MAX + 1);
    const ssize_t length = ::readlink(at.c_str(), target.data(), target.size());
    if (length < 0) fail_on(at, errno);
    if (static_cast<std::size_t>(length) >= target.size()) fail_on(at, ENAMETOOLONG);
    const std::string next(target.data(), static_cast<std::size_t>(length));
    std::string following = next.starts_with('/') ? std::string() : folder_part(at);
    following += next;
    at = std::move(following);
  }
  fail_on(path, ELOOP);
}

// O_NONBLOCK keeps a FIFO or a device under the name from stalling the open; fstat then turns
// it away. A file opened for writing that cannot be written fails here, before any work is
// asked of the user; one opened for reading only fails at its first write. O_NOFOLLOW: a link
// is followed by open_following only.
UniqueDescriptor open_existing(const std::string& path, directory::Access access) {
  constexpr int kFlags = O_NONBLOCK | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW;
  const int mode = access == directory::Access::ReadWrite ? O_RDWR : O_RDONLY;
  return open_descriptor(path, mode | kFlags);
}

// `path` opened; a symbolic link at its end is followed (follow_links) and the name it leads to
// opened without following, so that `real` names the very file opened. A name that became a
// link again in between is followed again, a few times.
UniqueDescriptor open_following(const std::string& path, directory::Access access,
                                std::string& real) {
  real = path;
  UniqueDescriptor fd = open_existing(path, access);
  for (int tries = 0; !fd.is_open() && errno == ELOOP && tries < 3; ++tries) {
    real = follow_links(path);
    fd = open_existing(real, access);
  }
  return fd;
}

// O_EXCL (with O_NOFOLLOW for good measure): a name that appeared meanwhile, or a dangling
// symbolic link, is never written through, so nothing is ever made where a link leads.
UniqueDescriptor create_new(const std::string& path) {
  return open_descriptor(path, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0666);
}

// The journal is made beside the real file: where a link leads to a folder that cannot take it,
// the opening for writing fails, before any work is asked of the user, as a file that cannot be
// written does.
void refuse_unless_folder_writable(const std::string& real) {
  const std::string folder = folder_of(real);
  if (::faccessat(AT_FDCWD, folder.c_str(), W_OK, AT_EACCESS) == 0) return;
  const int error = errno;
  throw Failure(disk_failure_of(error),
                "no journal can be made beside " + real + " (" + std::strerror(error) + ")");
}

void refuse_unless_regular(int fd, const std::string& path) {
  struct stat status {};
  if (retry_on_eintr([&] { return ::fstat(fd, &status); }) != 0) fail_on(path, errno);
  if (S_ISREG(status.st_mode)) return;
  throw Failure(FailureCode::DiskMediaError,
                S_ISDIR(status.st_mode) ? reason_of(path, EISDIR) : path + ": not a regular file");
}

class PosixFile final : public directory::DiskFile {
 public:
  PosixFile(UniqueDescriptor fd, std::string path, std::string real, bool read_only,
            const std::function<void()>& before_step, std::function<bool()> stop_waiting)
      : fd_(std::move(fd)),
        path_(std::move(path)),
        real_(std::move(real)),
        read_only_(read_only),
        before_step_(before_step),
        locks_(fd_.get(), std::move(stop_waiting)) {}

  std::size_t read_at(std::uint64_t offset, std::span<std::uint8_t> out) override {
    before_step_();
    const ReadOutcome read = read_all_at(fd_.get(), offset, out);
    if (read.error != 0) fail_on(path_, read.error);
    return read.bytes;
  }

  // Interrupted and short writes are carried on until every byte is written.
  void write_at(std::uint64_t offset, std::span<const std::uint8_t> bytes) override {
    before_step_();
    refuse_if_read_only();
    if (const int error = write_all_at(fd_.get(), offset, bytes); error != 0) {
      fail_on(path_, error);
    }
  }

  // Allocates the blocks up to `size` without changing the file's length, so a disk without
  // room fails here and the file reads exactly as before. Allocating blocks that are already
  // there does nothing, and a sparse file has its holes filled.
  void reserve(std::uint64_t size) override {
    before_step_();
    refuse_if_read_only();
    const int result = retry_on_eintr(
        [&] { return ::fallocate(fd_.get(), FALLOC_FL_KEEP_SIZE, 0, file_offset(size)); });
    if (result == 0) return;
    // File systems without the call answer one of these; the free room is then checked instead.
    if (errno == EOPNOTSUPP || errno == ENOSYS || errno == EINVAL) return check_free_room(size);
    fail_on(path_, errno);
  }

  // The data is on the disk before the write-back counts as done.
  void flush() override {
    before_step_();
    if (retry_on_eintr([&] { return ::fdatasync(fd_.get()); }) != 0) fail_on(path_, errno);
  }

  // The descriptor is gone after close() whatever it reports (EINTR included, on Linux).
  void close() override {
    before_step_();
    if (const int error = fd_.close(); error != 0) fail_on(path_, error);
  }

  // Both the open file and the name must be empty and the same file: a file another program
  // has written to, or put under the name meanwhile, stays.
  bool remove_if_empty() override {
    before_step_();
    if (!fd_.is_open()) return false;
    struct stat open_file {};
    struct stat named {};
    if (::fstat(fd_.get(), &open_file) != 0 || ::lstat(path_.c_str(), &named) != 0) return false;
    if (open_file.st_dev != named.st_dev || open_file.st_ino != named.st_ino) return false;
    if (open_file.st_size != 0 || named.st_size != 0) return false;
    return ::unlink(path_.c_str()) == 0;
  }

  std::string name() const override { return path_; }
  std::string real_name() const override { return real_; }

  directory::FileIdentity identity() override {
    before_step_();
    struct stat status {};
    if (retry_on_eintr([&] { return ::fstat(fd_.get(), &status); }) != 0) fail_on(path_, errno);
    return identity_of(status);
  }

  // Eight bytes, low byte first. A value of another length is none this program wrote: it reads
  // as a generation no journal carries.
  std::optional<std::uint64_t> generation() override {
    before_step_();
    std::array<unsigned char, 8> value{};
    const ssize_t got = retry_on_eintr(
        [&] { return ::fgetxattr(fd_.get(), kGenerationAttribute, value.data(), value.size()); });
    if (got < 0 && (errno == ENODATA || errno == ENOTSUP)) return std::nullopt;
    if (got < 0 && errno != ERANGE) fail_on(path_, errno);
    if (got != static_cast<ssize_t>(value.size())) return UINT64_MAX;
    std::uint64_t generation = 0;
    for (std::size_t i = value.size(); i-- > 0;) generation = (generation << 8) | value[i];
    return generation;
  }

  void set_generation(std::uint64_t generation) override {
    before_step_();
    std::array<unsigned char, 8> value{};
    for (std::size_t i = 0; i < value.size(); ++i) {
      value[i] = static_cast<unsigned char>(generation >> (8 * i));
    }
    if (retry_on_eintr([&] {
          return ::fsetxattr(fd_.get(), kGenerationAttribute, value.data(), value.size(), 0);
        }) != 0) {
      fail_on(path_, errno);
    }
  }

  std::uint64_t size() override {
    before_step_();
    struct stat status {};
    if (retry_on_eintr([&] { return ::fstat(fd_.get(), &status); }) != 0) fail_on(path_, errno);
    return static_cast<std::uint64_t>(status.st_size);
  }

  void truncate(std::uint64_t size) override {
    before_step_();
    refuse_if_read_only();
    if (retry_on_eintr([&] { return ::ftruncate(fd_.get(), file_offset(size)); }) != 0) {
      fail_on(path_, errno);
    }
  }

  // Open-file-description locks: they belong to this opening of the file, not to the process, so
  // they conflict with any other opening, and go with the descriptor's close (file_locks.h).
  directory::LockOutcome set_lock(directory::LockLevel level,
                                  std::chrono::milliseconds patience) override {
    before_step_();
    if (!fd_.is_open()) fail_on(path_, EBADF);
    const LockMove move = locks_.move_to(level, patience);
    if (move.error != 0) fail_on(path_, move.error);
    return move.outcome;
  }

  // The name leads to the same device and inode, and the file still has a name at all.
  bool still_named() override {
    before_step_();
    struct stat open_file {};
    struct stat named {};
    if (retry_on_eintr([&] { return ::fstat(fd_.get(), &open_file); }) != 0) fail_on(path_, errno);
    if (open_file.st_nlink == 0) return false;
    if (retry_on_eintr([&] { return ::stat(path_.c_str(), &named); }) != 0) {
      if (errno == ENOENT || errno == ENOTDIR) return false;
      fail_on(path_, errno);
    }
    return named.st_dev == open_file.st_dev && named.st_ino == open_file.st_ino;
  }

 private:
  static off_t file_offset(std::uint64_t offset) { return static_cast<off_t>(offset); }

  void refuse_if_read_only() const {
    if (read_only_)
      throw Failure(FailureCode::DiskWriteProtect, path_ + ": opened for reading only");
  }

  // Where the file system cannot allocate ahead, its free room has to be enough for the part
  // of the directory the file does not hold yet.
  void check_free_room(std::uint64_t size) const {
    struct stat status {};
    struct statvfs room {};
    if (retry_on_eintr([&] { return ::fstat(fd_.get(), &status); }) != 0 ||
        retry_on_eintr([&] { return ::fstatvfs(fd_.get(), &room); }) != 0) {
      fail_on(path_, errno);
    }
    const auto length = static_cast<std::uint64_t>(status.st_size);
    if (length >= size) return;
    // A file system that keeps no figures (ramfs: no blocks, no free blocks) has room as long as
    // memory lasts; a write that fails is undone, or put back by the journal, all the same.
    if (room.f_blocks == 0) return;
    const std::uint64_t free_bytes = static_cast<std::uint64_t>(room.f_bavail) * room.f_frsize;
    if (free_bytes < size - length) throw Failure(FailureCode::DiskFull, reason_of(path_, ENOSPC));
  }

  UniqueDescriptor fd_;
  std::string path_;
  std::string real_;  // path_ with the links at its end followed
  bool read_only_;
  const std::function<void()>& before_step_;  // the disk's
  FileLocks locks_;
};

}  // namespace

FailureCode disk_failure_of(int error, bool creating) noexcept {
  switch (error) {
    case ENOSPC:
    case EDQUOT:
      return creating ? FailureCode::TooManyFiles : FailureCode::DiskFull;
    case EFBIG:
      return FailureCode::DiskFull;
    case EROFS:
    case EACCES:
    case EPERM:
      return FailureCode::DiskWriteProtect;
    case ENXIO:
    case ENODEV:
    case ENOMEDIUM:
      return FailureCode::DiskNotReady;
    case ENFILE:
    case EMFILE:
      return FailureCode::TooManyFiles;
    case ENOMEM:
      return FailureCode::OutOfMemory;
    default:
      return FailureCode::DiskMediaError;
  }
}

directory::OpenedFile PosixDisk::open(std::string_view name, directory::Access access) {
  before_slow_step()();
  std::string path(name);
  std::string real;
  bool created = false;
  UniqueDescriptor fd = open_following(path, access, real);
  if (!fd.is_open() && errno == ENOENT) {
    if (std::optional<std::string> other = unique_case_match(name)) {
      path = std::move(*other);
      fd = open_following(path, access, real);
    } else if (access == directory::Access::ReadIfPresent) {
      return {};
    } else {
      real = path;
      fd = create_new(path);
      created = fd.is_open();
      if (!created && errno != EEXIST) fail_on(path, errno, /*creating=*/true);
      // Something appeared under the name meanwhile (or it is a dangling link): open it as is.
      if (!created) fd = open_following(path, access, real);
    }
  }
  if (!fd.is_open()) fail_on(path, errno);
  refuse_unless_regular(fd.get(), path);  // O_NONBLOCK may stay: a regular file does not heed it
  // Through a link the journal goes to another folder than the one the run was started in.
  if (access == directory::Access::ReadWrite && real != path) refuse_unless_folder_writable(real);
  const bool read_only = access != directory::Access::ReadWrite && !created;
  return {std::make_unique<PosixFile>(std::move(fd), std::move(path), std::move(real), read_only,
                                      before_slow_step(), stop_waiting_),
          created};
}

std::string PosixDisk::real_name(std::string_view name) {
  before_slow_step()();
  return follow_links(std::string(name));
}

std::string PosixDisk::name_in_use(std::string_view name) {
  before_slow_step()();
  std::string exact(name);
  struct stat status {};
  if (retry_on_eintr([&] { return ::lstat(exact.c_str(), &status); }) == 0 || errno != ENOENT) {
    return exact;
  }
  return unique_case_match(name).value_or(exact);
}

namespace {

// Puts the entries of the folder that holds `changed` (a file made or removed) on the disk. File
// systems that cannot sync a folder (EINVAL) keep their entries by other means.
void sync_folder(const std::string& changed) {
  UniqueDescriptor fd =
      open_descriptor(folder_of(changed), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOCTTY);
  if (!fd.is_open()) fail_on(changed, errno);
  const int result = retry_on_eintr([&] { return ::fsync(fd.get()); });
  const int error = errno;
  fd.close();
  if (result != 0 && error != EINVAL) fail_on(changed, error);
}

directory::EntryKind kind_of(mode_t mode) {
  using directory::EntryKind;
  if (S_ISREG(mode)) return EntryKind::Regular;
  if (S_ISLNK(mode)) return EntryKind::SymbolicLink;
  if (S_ISDIR(mode)) return EntryKind::Folder;
  if (S_ISFIFO(mode)) return EntryKind::Fifo;
  if (S_ISSOCK(mode)) return EntryKind::Socket;
  return EntryKind::Device;
}

// The flags for a journal's name: never a link followed, never a wait for a FIFO's other end,
// never a terminal taken, never a descriptor left to a program started later.
constexpr int kJournalFlags = O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;

}  // namespace

std::uint32_t PosixDisk::effective_user() {
  return static_cast<std::uint32_t>(::geteuid());
}

// The name is looked at first without opening anything: only a regular file is opened, and what
// the opened file is (fstat) is what counts, should the name have changed in between. A file is
// read only up to `limit`, whatever length it gives.
directory::FileContent PosixDisk::read_file(std::string_view name, std::size_t limit) {
  before_slow_step()();
  using directory::EntryKind;
  const std::string path(name);
  directory::FileContent content;
  struct stat status {};
  if (retry_on_eintr([&] { return ::lstat(path.c_str(), &status); }) != 0) {
    if (errno == ENOENT || errno == ENOTDIR) return content;
    fail_on(path, errno);
  }
  content.kind = kind_of(status.st_mode);
  if (content.kind != EntryKind::Regular) return content;
  UniqueDescriptor fd = open_descriptor(path, O_RDONLY | kJournalFlags);
  if (!fd.is_open()) {
    const int error = errno;
    if (error == ENOENT) {
      content.kind = EntryKind::Missing;
    } else if (error == ELOOP) {
      content.kind = EntryKind::SymbolicLink;
    } else if (error == EACCES || error == EPERM) {
      content.kind = EntryKind::Unreadable;
      content.trouble = std::strerror(error);
    } else {
      fail_on(path, error);
    }
    return content;
  }
  if (retry_on_eintr([&] { return ::fstat(fd.get(), &status); }) != 0) fail_on(path, errno);
  content.kind = kind_of(status.st_mode);
  const directory::FileIdentity identity = identity_of(status);
  content.links = static_cast<std::uint64_t>(status.st_nlink);
  content.device = identity.device;
  content.inode = identity.inode;
  content.ownership = identity.ownership;
  content.size = static_cast<std::uint64_t>(status.st_size);
  if (content.kind != EntryKind::Regular) return content;
  const ReadOutcome read = read_all(fd.get(), content.bytes, limit);
  if (read.error != 0) fail_on(path, read.error);
  return content;
}

// Made only where nothing is under the name (O_EXCL, not following a link, not waiting on a
// FIFO), with no permission the directory file does not give; as root, given the directory
// file's owner and group. Written whole, then its data and length synced, then its name in the
// folder. A file made that cannot be written whole is taken away again.
directory::FileIdentity PosixDisk::write_file_durably(std::string_view name,
                                                      std::span<const std::uint8_t> bytes,
                                                      const directory::Ownership& like) {
  before_slow_step()();
  const std::string path(name);
  const auto mode = static_cast<mode_t>(like.permissions & 0666);
  UniqueDescriptor fd = open_descriptor(path, O_WRONLY | O_CREAT | O_EXCL | kJournalFlags, mode);
  if (!fd.is_open()) fail_on(path, errno);
  const auto undo_and_fail = [&](int error) {
    fd.reset();
    ::unlink(path.c_str());
    fail_on(path, error);
  };
  if (::geteuid() == 0 && ::fchown(fd.get(), like.user, like.group) != 0) undo_and_fail(errno);
  struct stat status {};
  if (retry_on_eintr([&] { return ::fstat(fd.get(), &status); }) != 0) undo_and_fail(errno);
  if (const int error = write_all(fd.get(), bytes); error != 0) undo_and_fail(error);
  if (retry_on_eintr([&] { return ::fsync(fd.get()); }) != 0) undo_and_fail(errno);
  if (const int error = fd.close(); error != 0) undo_and_fail(error);
  sync_folder(path);
  return identity_of(status);
}

namespace {

// How many private names a removal tries before it gives up: the first is aside_name, each
// other one that with a random tail.
constexpr int kAsideNames = 8;

// A rename that never replaces what stands under `to`. Where the file system cannot promise
// that itself, `to` is looked at first and only a missing name is renamed onto.
int rename_without_replacing(const std::string& from, const std::string& to) {
  const int result = retry_on_eintr(
      [&] { return ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE); });
  if (result == 0 || (errno != EINVAL && errno != ENOSYS)) return result;
  struct stat status {};
  if (::lstat(to.c_str(), &status) == 0) {
    errno = EEXIST;
    return -1;
  }
  if (errno != ENOENT) return -1;
  return retry_on_eintr([&] { return ::rename(from.c_str(), to.c_str()); });
}

std::string random_tail() {
  std::random_device source;
  std::ostringstream tail;
  tail << std::hex << source() << source();
  return tail.str();
}

bool is_file(const struct stat& status, std::uint64_t device, std::uint64_t inode) {
  return S_ISREG(status.st_mode) && static_cast<std::uint64_t>(status.st_dev) == device &&
         static_cast<std::uint64_t>(status.st_ino) == inode;
}

}  // namespace

// Unlinking the name after a look at it would leave a moment in which another file renamed
// over the name is deleted instead; a name moved to a private one keeps what it led to.
directory::Removal PosixDisk::remove_file(std::string_view name, std::uint64_t device,
                                          std::uint64_t inode) {
  before_slow_step()();
  using Found = directory::Removal::Found;
  const std::string path(name);
  std::string aside = directory::aside_name(path);
  for (int tries = 1; rename_without_replacing(path, aside) != 0; ++tries) {
    if (errno == ENOENT) return {Found::Nothing, {}};
    if (errno != EEXIST || tries == kAsideNames) fail_on(path, errno);
    aside = directory::aside_name(path) + "-" + random_tail();
  }
  struct stat status {};
  if (::lstat(aside.c_str(), &status) != 0 && errno == ENOENT) return {Found::Nothing, {}};
  if (is_file(status, device, inode)) {
    if (::unlink(aside.c_str()) == 0) return {Found::TheFile, {}};
    const int error = errno;
    rename_without_replacing(aside, path);  // back where it can be emptied in place
    fail_on(path, error);
  }
  if (rename_without_replacing(aside, path) == 0) return {Found::Stranger, {}};
  return {Found::StrangerKeptAside, aside};
}

// Opened for writing without making, following or waiting; cut only when it is still the file
// that was judged.
void PosixDisk::empty_file(std::string_view name, std::uint64_t device, std::uint64_t inode) {
  before_slow_step()();
  const std::string path(name);
  UniqueDescriptor fd = open_descriptor(path, O_WRONLY | kJournalFlags);
  if (!fd.is_open()) fail_on(path, errno);
  struct stat status {};
  if (retry_on_eintr([&] { return ::fstat(fd.get(), &status); }) != 0) fail_on(path, errno);
  if (!S_ISREG(status.st_mode) || static_cast<std::uint64_t>(status.st_dev) != device ||
      static_cast<std::uint64_t>(status.st_ino) != inode) {
    throw Failure(FailureCode::DiskMediaError, path + ": no longer the file that was there");
  }
  if (retry_on_eintr([&] { return ::ftruncate(fd.get(), 0); }) != 0) fail_on(path, errno);
  if (retry_on_eintr([&] { return ::fsync(fd.get()); }) != 0) fail_on(path, errno);
  if (const int error = fd.close(); error != 0) fail_on(path, error);
}

void PosixDisk::sync_folder(std::string_view name) {
  before_slow_step()();
  platform::sync_folder(std::string(name));
}

}  // namespace platform
