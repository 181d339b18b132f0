// One write-back of the entry records 5-64 over the directory file that was loaded, made whole
// by the rollback journal beside the file.
//
// The states, in the order a write-back passes through them:
//
//   Loaded          the records to write are known; nothing on the disk has changed. A write-back
//                   that finds every record already in the file stays here, and writes nothing.
//   JournalWritten  the journal is on the disk (its data and its name in the folder, synced):
//                   the file's identity and loaded length, records 1-4, a digest of the loaded
//                   entry records, and the changed records both as loaded and as they are about
//                   to be written. No record has changed.
//   RecordsInPlace  the new records are written in place, in one write of the span from the
//                   first changed record to the last.
//   Synced          the new records are on the disk.
//   JournalRemoved  the file's generation moved on (where its file system keeps one) and the
//                   journal's name is gone (or the journal emptied in place): the write-back
//                   stands, and it is over.
// and, off that road:
//   Refused         the records on disk were not those loaded and nothing was asked to be
//                   written instead: nothing was written, no journal made.
//   Undone          a write or the sync failed: the loaded bytes and length were written back and
//                   synced, and the journal let go. The file is as it was loaded.
//   LeftToJournal   a write or the sync failed and the undo could not be finished: the journal
//                   stays, and the next opening of the directory puts the loaded bytes back.
//   Unsynced        a write or the sync failed and the undo could not be finished, but the file
//                   holds every new record all the same (those it did not reach equal the loaded
//                   ones), not known to be on the disk. The journal stays; the next opening keeps
//                   the new records, or, should a power cut have torn them, puts back the loaded
//                   ones.
//   Unsettled       a write or the sync failed and a write of the undo failed too: a failed write
//                   reaches an unknown part of its bytes, so each entry byte is its loaded or its
//                   new one, and which is not known. The journal stays; the next opening keeps the
//                   new records should all of them be there, and puts back the loaded ones
//                   otherwise.
//
// The invariants, which every state keeps:
//   1. No record is written in place unless the journal is whole on the disk.
//   2. Records 1-4 and the bytes past record 64 are never written, and the file never becomes
//      shorter than it was loaded; it becomes longer only by records 5-64 written past its end.
//   3. While a journal exists, every byte of a changed record is its loaded value or its new one
//      (or zero, where the file grows), and every other entry byte its loaded one: exactly what
//      the journal's binding asks of the file it plays back over, so a journal never undoes
//      anything but its own write-back.
//   4. The journal goes only after the new records are on the disk, and before the lock goes;
//      the file's generation moves on, by one, between the two.
//   5. The journal is made, never opened: a name already there fails the write-back before
//      anything changed, and nothing is ever written through it.
//   6. Nothing is written over records that are not those loaded (another program's change), nor
//      over a file that lost its marker, unless the caller's rebase gives the records to write
//      instead; the journal then keeps the records found as the loaded ones.
//
// The arrows, each taken by one function:
//
//   Loaded --write()--> JournalWritten --write()--> RecordsInPlace --finish()--> Synced
//     |                                                   |                        |
//     +-- write(), the guard --> Refused                  |                    finish()
//                                                         |                        v
//     undo(), from write() or finish() --> Undone, <------+                  JournalRemoved
//                                          LeftToJournal, Unsynced or Unsettled
//
// Every arrow is taken through move_to(), which in a debug build checks that the arrow is one of
// these and that the state it reaches keeps what can be seen of the invariants from here: a
// journal made exactly from JournalWritten on (1, 5), and records 1-4 read for the journal
// before it (2).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "directory/disk.h"
#include "directory/rebase_seam.h"
#include "directory/record.h"

namespace directory {

class WriteBack {
 public:
  enum class Stage {
    Loaded,
    JournalWritten,
    RecordsInPlace,
    Synced,
    JournalRemoved,
    Refused,
    Undone,
    LeftToJournal,
    Unsynced,
    Unsettled,
  };

  // Over `file`, open for writing and locked for this program alone, which held `loaded` and was
  // `loaded_size` bytes long when it was loaded.
  WriteBack(Disk& disk, DiskFile& file, const EntryRecords& loaded, std::uint64_t loaded_size);

  // The change guard, the room for the whole directory, the journal, and `records` in place
  // (those of `rebase` when it gives others). A failure is raised after the undo, or with the
  // journal left for the next opening.
  void write(const EntryRecords& records, const Rebase& rebase = {});

  // The records put on the disk, then the journal let go of. A failure before the journal is gone
  // leaves it, and the next opening settles the file from it.
  void finish();

  Stage stage() const { return stage_; }
  // The records that were (or are being) written, once write() got so far.
  const EntryRecords& written() const { return records_; }

 private:
  void move_to(Stage next);
  void assert_state(Stage from) const;
  void guard(const Rebase& rebase);
  void write_journal();
  std::vector<std::uint8_t> span_of(const EntryRecords& records) const;
  void undo() noexcept;

  // What an entry byte of the file may hold, as far as the write-back can know.
  enum class Held : std::uint8_t { Loaded, New, Either };
  // What the file's entry bytes come to, where the loaded and the new records differ.
  enum class Holds { AllNew, SomeLoaded, Unknown };
  // `bytes` written at `offset`, which then hold `value`; a write that fails has reached an
  // unknown part of them.
  void put(std::uint64_t offset, std::span<const std::uint8_t> bytes, Held value);
  void mark(std::uint64_t begin, std::uint64_t end, Held value, bool reached);
  Holds holds() const;

  Disk& disk_;
  DiskFile& file_;
  EntryRecords loaded_;
  std::uint64_t loaded_size_;
  EntryRecords records_{};
  // Each byte of records 5-64, from the first; a byte past the loaded length is Loaded while the
  // file does not reach it.
  std::vector<Held> held_;
  // The first and the last record the write-back changes: the span it writes in place.
  int first_changed_ = 0;
  int last_changed_ = 0;
  std::string head_;
  FileIdentity identity_;         // the file's, as the guard found it: for the journal
  std::uint64_t generation_ = 0;  // the file's generation then, 0 for none
  // The journal this write-back made: what an emptying of it in place is to find there.
  std::uint64_t journal_device_ = 0;
  std::uint64_t journal_inode_ = 0;
  Stage stage_ = Stage::Loaded;
};

}  // namespace directory
