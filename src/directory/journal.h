// The rollback journal beside the directory file: before a write-back changes a record in place,
// the file's identity (device and inode) and length, records 1-4 as they are, a digest of the
// loaded entry records, and the records it changes, both as loaded and as about to be written, go
// to "<name>-journal", synced. A write-back
// that ends removes it; one cut short by a crash or a power cut leaves it, and the next opening of
// the directory (at start-up, or by any operation) puts the directory back as it was.
//
// A journal is trusted only when it is provably this file's: a regular file with one name, owned
// by the directory's owner or by the user the program acts as, no larger than a write-back makes
// one, whole by its checksum, naming only what a write-back touches (records 5-64, a length that
// only cuts back), and bound to what the file holds: the same device and inode, records 1-4 as
// they were, every byte of every changed record on the disk its loaded or its written value, and
// the file with the changed records put back as loaded giving the loaded digest. Anything else
// under its name is never played back, never written through, and left as it is.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "directory/disk.h"
#include "directory/lock_patience.h"
#include "directory/rebase_seam.h"
#include "directory/record.h"
#include "trap/failure.h"

namespace directory {

// "<name>-journal": the name the directory file was opened under, so that a file found in other
// letter cases gets the journal beside it under its own spelling, and no run ever finds a
// journal under one spelling and plays it back over another file spelt in other letters. For a
// file reached through symbolic links, the name of the real file (DiskFile::real_name).
std::string journal_name(std::string_view directory_name);

// Where the entry records begin, and how many bytes they fill.
inline constexpr std::uint64_t kEntriesOffset = 512;
inline constexpr std::size_t kEntriesSize = 7680;
inline constexpr std::size_t kHeadSize = 512;

// The layout a write-back writes its journal in; one of layout 2, which an earlier build wrote,
// is still read and played back.
inline constexpr std::uint64_t kJournalLayout = 3;

// A record the write-back changes: one that the new bytes differ from the loaded ones in, or that
// lay (even in part) past the loaded length, since writing it makes the file longer.
struct ChangedRecord {
  int record = 0;       // 5 to 64
  std::string loaded;   // its 128 bytes as loaded, zero bytes past the loaded length
  std::string written;  // its 128 bytes as the write-back writes them
};

// What a journal keeps.
struct JournalImage {
  std::uint64_t layout = kJournalLayout;  // 2 for a journal an earlier build left
  std::uint64_t device = 0;               // the directory file's, when the journal was written
  std::uint64_t inode = 0;
  std::uint64_t length = 0;      // the directory's length as loaded
  std::uint64_t generation = 0;  // the directory's generation then (0: it had none)
  std::uint64_t digest = 0;      // loaded_digest() of the loaded bytes of records 5-64
  std::string head;              // records 1-4 as they were, 512 bytes (zero bytes past the end)
  std::vector<ChangedRecord> changed;  // in ascending order, at least one
};

// The record numbers (5 to 64, ascending) that a write-back of `written` over `loaded`, loaded
// from a file `length` bytes long, changes.
std::vector<int> changed_records(const EntryRecords& loaded, const EntryRecords& written,
                                 std::uint64_t length);

// The digest of the loaded bytes of records 5-64: from 512 up to the loaded length, at most to
// 8192.
std::uint64_t loaded_digest(std::string_view loaded_bytes);

// The journal of a write-back of `written` over `loaded`: the file's identity, length and
// records 1-4 (`head`), and the records it changes.
JournalImage journal_of(const FileIdentity& file, std::uint64_t length, std::string head,
                        const EntryRecords& loaded, const EntryRecords& written);

// How many loaded bytes there are of records 5-64 in a directory of `length` bytes.
std::size_t loaded_bytes_for(std::uint64_t length);

// The largest journal of either layout: it is never read further than one byte past this.
extern const std::size_t kLargestJournal;

// The journal's bytes, in kJournalLayout: a header, the changed records and a checksum over all
// of it.
std::string encode_journal(const JournalImage& image);

// What a file's bytes are as a journal.
enum class JournalForm {
  Whole,     // a journal as a write-back writes it
  CutShort,  // not a whole journal: its writing was cut short, or it is no journal at all
  Foreign,   // whole by its checksum, but naming what no write-back of a directory writes
};
struct DecodedJournal {
  JournalForm form = JournalForm::CutShort;
  JournalImage image;  // Whole only
  std::string why;     // Foreign only
};
DecodedJournal decode_journal(std::string_view bytes);

// How a whole journal stands to the directory file `file`, given its first 8192 bytes (fewer
// when it is shorter) and its length.
enum class Binding {
  Interrupted,  // a write-back of exactly this journal, cut short: to be played back
  Finished,     // the file holds every record the journal's write-back wrote: nothing to undo
  Other,        // the file holds something else: the journal is not of this file
};
struct Bound {
  Binding binding = Binding::Other;
  std::string why;  // Other only
};
// `generation` is the file's (0 for none).
Bound binding_of(const JournalImage& image, const FileIdentity& file, std::string_view bytes,
                 std::uint64_t size, std::uint64_t generation);

// The directory's first 8192 bytes and its length, read for judging a whole journal.
struct FileBytes {
  std::string bytes;
  std::uint64_t size = 0;
  std::uint64_t generation = 0;  // the file's, 0 for none
};

// What is to be done about whatever stands under the journal's name.
struct JournalVerdict {
  enum class Action {
    None,        // nothing there
    Empty,       // an empty file of ours: no journal (taken away where that can be done)
    RemoveTorn,  // our journal, cut short before any record changed: let go of it
    PlayBack,    // our journal of a write-back cut short: put the loaded records back
    LetGo,       // our journal of a write-back that finished: keep the file, let go of it
    LeaveAlone,  // not this file's journal: never played, never written, left as it is
  } action = Action::None;
  JournalImage image;  // PlayBack
  std::string why;     // LeaveAlone: what the name leads to, in words
};

// The verdict on `journal` (read with a bound of kLargestJournal + 1) beside the directory file
// `directory`, for a program acting as `user`. `read_directory` is asked only for a whole journal.
JournalVerdict judge_journal(const FileContent& journal, const FileIdentity& directory,
                             std::uint32_t user, const std::function<FileBytes()>& read_directory);

// What an opening found and did about a journal.
enum class Recovery {
  NoJournal,    // nothing under the journal's name (or an empty file)
  PlayedBack,   // a journal of a write-back cut short put the directory back and was let go
  Finished,     // a journal of a write-back that had finished was let go; the file kept
  TornRemoved,  // a journal cut short (nothing had been written in place) was let go
  LeftAlone,    // something not this file's journal is under its name, left as it is
  NoLocks,      // a journal to settle, but the file system gives no locks: another instance may
                // be writing it, so it is left as it is
  InUse,        // another korvent-reorg holds a lock in the way: any journal is its own
  NoDirectory,  // there is no directory (and nothing was made): a journal is left as it is
};

struct Settled {
  std::string name;                // the name the directory was found under
  std::unique_ptr<DiskFile> file;  // the directory, open and locked; none for InUse, NoDirectory
  bool created = false;            // the opening made the file, empty
  Recovery recovery = Recovery::NoJournal;
  std::string why;                     // LeftAlone, NoLocks: why the journal is not played back
  std::optional<std::int64_t> holder;  // InUse: the process in the way, when it is known
  std::string journal;  // the journal's name: beside the real file, or beside the link
};

// Opens the directory `name` for `access` and locks it: a writer's intent for writing, which
// keeps other writers out, and a reader's shared lock for reading, which a write-back under way
// keeps out for a moment; `patience` says how long each waits. Then, under the lock and before
// any record is read, settles the journal beside it: a journal of this file's write-back cut
// short is played back, one of a finished write-back or one cut short is let go, anything else is
// left alone. The journal is judged again and settled only under the exclusive lock, with nobody
// else reading; a reader that finds a journal to settle lets go and opens the file again for
// writing to do it, then reads on under a shared lock. Where the file system gives no locks, a
// journal is never settled (NoLocks). Raises a failure (with its reason) when the disk fails; a
// journal to play back then stays as it was.
Settled open_and_settle(Disk& disk, std::string_view name, Access access,
                        LockPatience patience = {});

// Takes the journal `name` away; where that cannot be done, empties it in place, so that it is no
// journal any more. Returns the failure of the removal when neither could be done.
// `device` and `inode` are the journal's, as it was found or made: only that file is removed,
// and anything else found under the name is left there (and told, tell_of_stranger).
std::optional<trap::Failure> let_go_of_journal(Disk& disk, const std::string& name,
                                               std::uint64_t device, std::uint64_t inode) noexcept;

// A removal of the journal `name` that found something else under the name: one line for the
// user, told through the disk; nothing for any other removal.
void tell_of_stranger(Disk& disk, const std::string& name, const Removal& removal);

// Takes away what a removal cut short by a crash may have left under the private name of the
// journal of `directory` (aside_name): a regular file with one name, owned by the directory's
// owner or the user the program acts as. Anything else there is left as it is. The start-up
// does it before anything else.
void sweep_aside_journal(Disk& disk, const std::string& directory) noexcept;

}  // namespace directory
