// Opening, checking, loading and writing back the directory file "KORVENT.DIR": the records are
// read through the record buffer of the open file, and written back all sixty in one call.
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string_view>

#include "directory/disk.h"
#include "directory/entry_table.h"
#include "directory/lock_patience.h"
#include "directory/record.h"
#include "directory/write_back.h"

namespace directory {

inline constexpr std::string_view kDirectoryFileName = "KORVENT.DIR";

// What the directory file holds after a failure, for the account given when the program ends.
// Each opening starts again from AsLoaded: the state speaks of the operation under way.
enum class FileState {
  AsLoaded,        // nothing was written, or every record written got its loaded bytes back
  Written,         // the whole write-back is in the file
  Unknown,         // a write-back cut short whose undo failed part-way: each changed byte is its
                   // loaded or its new one; the journal beside the file settles it at the next
                   // opening
  PutBackAtStart,  // a write-back cut short; the journal beside the file puts it back at the next
                   // opening
  Removed,         // there was no file: the empty one this opening made is taken away again
  OtherProgramsVersion,  // another program changed the file since it was loaded: nothing
                         // was written over its change
  WrittenNotSynced,      // every change is in the file but not known to be on the disk; the
                         // journal keeps it whole at the next opening, new or as it was
  KeptOut,               // another instance kept reading it: the write-back wrote nothing
};

class DirectoryFile {
 public:
  explicit DirectoryFile(Disk& disk);

  // Opens (creating an empty file when there is none) and zeroes the record buffer. The move
  // and the sort open for writing, so a file they cannot write fails here, in their opening step.
  // The lock taken with it lasts until the file is closed: for writing, the writer's intent,
  // which keeps other writers out while readers read on (the write-back itself keeps everyone
  // out); for reading, a shared one. A lock another instance holds in the way fails here too,
  // with code 70 and, where it can be told, the process that holds it. With ReadIfPresent a
  // missing file is not made and the directory stays closed (is_open() says so). Under the lock,
  // before any record is read, the journal beside the file is settled (journal.h): one of this
  // file's write-back cut short is played back; something under its name that is not this
  // file's journal fails the opening for writing (code 72, the reason naming it) and is left
  // alone, while a reader reads on.
  void open(Access access);
  // Reads record 1; true when its name field begins with the marker.
  bool check_header();
  // Whether the open file was made, empty, by this opening.
  bool created() const { return created_; }
  // Takes away the file this opening made while it is still empty, so a folder without a
  // directory is left as it was found; true when it is gone. The file stays open until closed.
  bool remove_if_created();

  // Record r into the buffer: its bytes, zero bytes where the file ends.
  void read_record(int r);
  const Record& buffer() const { return buffer_; }

  // Slots 1-60 from records 5-64.
  void load_all_entries(EntryTable& entries);
  // The entries that are not blank entries into slots 1 to count, in record order.
  int load_non_blank_entries(EntryTable& entries);
  // Records 5-64 in one read, as the two loads read them, without an entry table: they become the
  // records as loaded, which the write-back guards and its journal keeps.
  const EntryRecords& load_records();
  // The entry records 5-64 as the last load read them, trailing bytes included (zero bytes where
  // the file ended). Only after a load.
  const EntryRecords& loaded_records() const;

  // One write-back of the sixty entry records 5-64 (write_back.h): it first checks that no other
  // program has changed the file since it was loaded (otherwise nothing is written, unless the
  // rebase gives other records), makes sure the whole directory fits on the disk, puts the
  // journal beside the file, and writes the records in place. Before that, the file is taken for
  // this opening alone: readers still reading after the patience make the write-back write
  // nothing (code 70, state KeptOut). When a write fails, the file gets
  // its loaded bytes and length back, as far as the disk still allows, before the failure goes
  // on; what the disk does not allow, the journal puts back at the next opening. A full disk
  // closes the file before the failure. Records that are byte for byte what the file held when
  // it was loaded write nothing at all: no journal, no write. Without a load before, the records
  // as they are now count as loaded. Once per opening; close() puts the records on the disk.
  void write_back(const EntryRecords& records);

  // What the write-back of this opening writes instead when the records on disk are not those
  // loaded; none (the default at every opening) writes nothing over them. Let go at closing.
  void set_rebase(Rebase rebase) { rebase_ = std::move(rebase); }

  // Closes every open file; what was written is put on the disk first, and then the journal
  // removed. A file this opening made that is still empty is taken away first
  // (remove_if_created). The file is let go even when that fails, so a second close does
  // nothing.
  void close();
  bool is_open() const { return file_ != nullptr; }
  // Whether the last open() opened the file, closed again since or not: the listing closes it
  // before it prints.
  bool was_opened() const { return opened_; }

  // What the file holds after the last write-back or its failure.
  FileState state() const;

  // How long the openings and the write-back wait for another instance's lock.
  void set_lock_patience(LockPatience patience) { patience_ = patience; }

 private:
  void take_file_alone();
  void read_entry_records();

  Disk& disk_;
  std::unique_ptr<DiskFile> file_;
  bool created_ = false;
  Record buffer_{};
  // The entry records 5-64 as the last load read them, and the file's length then.
  EntryRecords loaded_{};
  bool have_loaded_ = false;
  std::uint64_t loaded_size_ = 0;
  Rebase rebase_;
  std::optional<WriteBack> write_back_;
  bool removed_ = false;
  bool kept_out_ = false;
  bool opened_ = false;
  LockPatience patience_;
};

}  // namespace directory
