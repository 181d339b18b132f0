// The disk interface the platform implements. Every failure is raised as a trap::Failure with
// the failure code of the step (61, 67, 70, 71, 72, 7) and, in plain words, its reason.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace directory {

// Who a file belongs to, and the nine permission bits it gives (owner, group, others).
struct Ownership {
  std::uint32_t user = 0;
  std::uint32_t group = 0;
  std::uint32_t permissions = 0600;
};

// What a name of the folder leads to, seen without following a symbolic link at its end.
enum class EntryKind { Missing, Regular, SymbolicLink, Folder, Fifo, Device, Socket, Unreadable };

// Which file a name leads to, and who owns it.
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  Ownership ownership;
  std::uint64_t size = 0;  // the length, as size() gives it
};

// A file read whole, within a bound, with what the file system says of it.
struct FileContent {
  EntryKind kind = EntryKind::Missing;
  std::uint64_t links = 0;  // the names the file has
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  Ownership ownership;
  std::uint64_t size = 0;  // the length the file system gives: for judging, never for allocating
  std::string bytes;       // a regular file's bytes from its start, at most the bound asked for
  std::string trouble;     // Unreadable: the system's words
};

// The locks an opening of the directory holds, as a pager's: readers share the records; a
// session that may write announces it with an intent that keeps other writers out while readers
// read on, and keeps everyone out only while it writes back.
//
//   None --> Shared      a reader's: no write-back is under way while it is held
//   None --> Intent      a writer's: no other writer; readers come and go
//   Intent --> Exclusive the write-back's (and a journal's playback): nobody else
//   Exclusive --> Intent, Exclusive --> Shared, any --> None: letting go, never waiting
//
// A writer waiting for readers to finish keeps new ones out meanwhile, so it is not starved.
enum class LockLevel { None, Shared, Intent, Exclusive };

struct LockOutcome {
  enum class Result {
    Held,         // the opening holds the level asked for
    Busy,         // another opening's lock stood in the way all the time it was given
    Unavailable,  // the file system gives no locks: nothing is held, and nothing ever will be
  } result = Result::Held;
  // For Busy: the process that holds the lock in the way, where it could be found out.
  std::optional<std::int64_t> holder;
};

class DiskFile {
 public:
  // Closes without reporting anything when the file was not closed before.
  virtual ~DiskFile() = default;
  // Copies the bytes the file holds from `offset` on into `out`; returns how many there were
  // (fewer at the end of the file, none beyond it).
  virtual std::size_t read_at(std::uint64_t offset, std::span<std::uint8_t> out) = 0;
  // Hands the bytes to the file system at once; writing at or past the end extends the file.
  virtual void write_at(std::uint64_t offset, std::span<const std::uint8_t> bytes) = 0;
  // Makes sure the file can grow to `size` bytes without running out of room; changes nothing
  // that can be read.
  virtual void reserve(std::uint64_t size) = 0;
  // Puts what was written on the disk.
  virtual void flush() = 0;
  virtual void close() = 0;

  // ---- Keeping a write-back whole ----

  // The name the file was opened under (the exact name, or the one spelt in other letter cases).
  virtual std::string name() const = 0;
  // The name of the file itself: the name opened under with the symbolic links at its end
  // followed, one by one, to the file opened (the same name when it is no link). The journal
  // lies beside it there, where every way to the file finds it.
  virtual std::string real_name() const = 0;
  // The file's length in bytes now.
  virtual std::uint64_t size() = 0;
  // Cuts the file to `size` bytes (or extends it with zero bytes).
  virtual void truncate(std::uint64_t size) = 0;
  // Moves this opening's lock to `level` (LockLevel above gives the moves between levels),
  // trying again in short steps for up to `patience` while another opening holds a lock in the
  // way; never a wait that blocks. Letting go, or going down a level, never waits. A file
  // system that gives no locks at all answers Unavailable, and the file is used unlocked. The
  // locks go with the file's close. Faults other than a lock in the way raise a failure.
  virtual LockOutcome set_lock(LockLevel level, std::chrono::milliseconds patience) = 0;
  // Whether the name the file was opened under still leads to this very file, and the file has
  // not been deleted.
  virtual bool still_named() = 0;
  // Takes the file out of its folder when it is still empty and its name still leads to this
  // very file; true when it is gone. Nothing is raised: a file that stays is simply kept.
  virtual bool remove_if_empty() = 0;
  // The device and inode of the open file, its owner, its permission bits and its length.
  virtual FileIdentity identity() = 0;

  // ---- The generation: how many write-backs the file has seen finish, kept with it ----

  // The generation kept with the file, in an extended attribute; none when it has none or its
  // file system keeps no such attributes. Other faults raise a failure.
  virtual std::optional<std::uint64_t> generation() = 0;
  // Keeps `generation` with the file. Raises a failure when that cannot be done: a file system
  // without such attributes, no room for them, no permission.
  virtual void set_generation(std::uint64_t generation) = 0;
};

// What the file is opened for: the move and the sort write, the listing only reads. The
// command-line actions that only read take the file only when it is there.
enum class Access {
  ReadOnly,
  ReadWrite,
  ReadIfPresent,  // for reading; a missing file is not made, and nothing is opened
};

// What a removal found under the name it was to remove.
struct Removal {
  enum class Found {
    Nothing,   // nothing was under the name
    TheFile,   // the file asked for, now removed
    Stranger,  // something else (another file, a link, a FIFO): back under its name, untouched
    StrangerKeptAside,  // the same, but its name was taken again meanwhile: it stays at `aside`
  } found = Found::Nothing;
  std::string aside;  // StrangerKeptAside: the name it stays under
};

// The private name beside `name`, in the same folder, that a removal takes the name to before
// it looks at what it took: ".<last part of name>-gone".
inline std::string aside_name(std::string_view name) {
  const std::size_t slash = name.rfind('/');
  const std::size_t last = slash == std::string_view::npos ? 0 : slash + 1;
  return std::string(name.substr(0, last)) + "." + std::string(name.substr(last)) + "-gone";
}

struct OpenedFile {
  std::unique_ptr<DiskFile> file;
  bool created = false;  // there was no file under the name: this opening made it, empty
};

class Disk {
 public:
  virtual ~Disk() = default;
  // Opens the file, creating it empty when it does not exist (with ReadIfPresent, a missing
  // file gives an OpenedFile without a file). Never truncates or otherwise changes an existing
  // file, and never makes one where a symbolic link leads. An existing file that cannot be
  // opened for `access` fails here; for writing, so does one reached through a link whose
  // real file's folder, where its journal goes, cannot be written. A symbolic link is followed to
  // the file it leads to, except one in a folder that is sticky and writable by anyone that belongs
  // neither to the folder's owner nor to the user the program acts as (the kernel's rule for
  // protected links).
  virtual OpenedFile open(std::string_view name, Access access) = 0;

  // ---- Whole files beside the one opened (a write-back's journal is one) ----

  // The name open(name, ...) would open: `name` itself, or the one entry of the folder
  // that spells it in other letter cases.
  virtual std::string name_in_use(std::string_view name) = 0;
  // The name `name` leads to with the symbolic links at its end followed as open() follows them
  // (the name itself when it is no link, or one that leads nowhere). A link open() would refuse
  // to follow fails here too.
  virtual std::string real_name(std::string_view name) = 0;
  // The user the program acts as.
  virtual std::uint32_t effective_user() = 0;
  // What the name `name` leads to, not following a symbolic link, without opening anything but a
  // regular file; of a regular file, its first `limit` bytes at most. Faults raise a failure.
  virtual FileContent read_file(std::string_view name, std::size_t limit) = 0;
  // Makes the file `name`, which must not exist in any form (a link, a FIFO, a file), with exactly
  // `bytes`, the owner and group of `like` (where the program may give them) and no permission
  // that `like` does not give; then puts its data and its entry in the folder on the disk. When
  // this returns, a power cut keeps it. A name already there fails (and stays as it is); a file
  // made that cannot be written whole is taken away again where that can be done.
  // Returns the identity of the file made.
  virtual FileIdentity write_file_durably(std::string_view name,
                                          std::span<const std::uint8_t> bytes,
                                          const Ownership& like) = 0;
  // Deletes the name `name` only when it leads to the regular file `device` and `inode` name, with
  // no moment at which another file put under the name could be deleted in its place: the name
  // is first moved to a private name in the same folder (aside_name, or one made from it when
  // that is taken, never replacing anything), what was moved is looked at there, and only the
  // file asked for is deleted. Anything else goes back under `name` untouched, or stays under
  // the private name when `name` was taken again meanwhile. Nothing there is no failure. The
  // deletion survives a power cut only once the folder is put on the disk.
  virtual Removal remove_file(std::string_view name, std::uint64_t device, std::uint64_t inode) = 0;
  // Cuts the file `name` to zero bytes in place, and puts that on the disk, only while the name
  // still leads to the one regular file `device` and `inode` name; nothing is made or followed.
  virtual void empty_file(std::string_view name, std::uint64_t device, std::uint64_t inode) = 0;
  // Puts the folder that holds the file `name` on the disk: its entries as they are now.
  virtual void sync_folder(std::string_view name) = 0;

  // ---- What the run found on the way ----

  // Lines for standard error once the run is over, the terminal given back: what a call found
  // that changes nothing of how the run ends (a stranger under the journal's name, left there).
  void tell(std::string line) { told_.push_back(std::move(line)); }
  const std::vector<std::string>& told() const { return told_; }

  // ---- Before a slow step ----

  // Called at the start of every call that may wait on the disk, its files' calls included: the
  // program brings its screen up to date there, so the work shows as it happens.
  void set_before_slow_step(std::function<void()> hook) { before_slow_step_ = std::move(hook); }

 protected:
  // For the implementations: what to call first in every such call (files keep a reference).
  const std::function<void()>& before_slow_step() const { return before_slow_step_; }

 private:
  std::function<void()> before_slow_step_ = [] {};
  std::vector<std::string> told_;
};

}  // namespace directory
