// Opening, checking, loading and writing back the directory file "KORVENT.DIR", through the
// record buffer of the open file.
#pragma once

#include <array>
#include <memory>
#include <string_view>

#include "directory/disk.h"
#include "directory/entry_table.h"
#include "directory/record.h"

namespace directory {

inline constexpr std::string_view kDirectoryFileName = "KORVENT.DIR";

// What the directory file holds after a failure, for the account given when the program ends.
// Each opening starts again from AsLoaded: the state speaks of the operation under way.
enum class FileState {
  AsLoaded,        // nothing was written, or every record written got its loaded bytes back
  Written,         // the whole write-back is in the file
  Unknown,         // a write-back cut short that could not be undone
  PutBackAtStart,  // a write-back cut short; the journal beside the file puts it back at the next
                   // start
  Removed,         // there was no file: the empty one this opening made is taken away again
  OtherProgramsVersion,  // another program changed the file since it was loaded: nothing
                         // was written over its change
};

class DirectoryFile {
 public:
  explicit DirectoryFile(Disk& disk);

  // Opens (creating an empty file when there is none) and zeroes the record buffer. The move
  // and the sort open for writing, so a file they cannot write fails here, in their opening step.
  // The lock taken with it lasts until the file is closed: exclusive for writing, shared for
  // reading. A file another instance holds fails here too, with code 70. With ReadIfPresent a
  // missing file is not made and the directory stays closed (is_open() says so).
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

  // Slot n's image into the buffer, then the buffer as record n + 4. The first write of a
  // write-back first checks that no other program has changed the file since it was loaded
  // (otherwise nothing is written), makes sure the whole directory fits on the disk, and puts
  // the journal beside the file. When a write fails, the records this write-back has changed
  // are given back their loaded bytes and the file its loaded length, as far as the disk still
  // allows, before the failure goes on; what the disk does not allow, the journal puts back at
  // the next start. A full disk closes the file before the failure.
  void write_entry(int n, const EntryTable& entries);
  void write_blank_entry(int n, BlankTemplate blank);

  // Closes every open file; what was written is put on the disk first, and then the journal
  // removed. The file is let go even when that fails, so a second close does nothing.
  void close();
  bool is_open() const { return file_ != nullptr; }

  // What the file holds after the last write-back or its failure.
  FileState state() const { return state_; }

 private:
  void write_record(int r);
  void remember_loaded(int r);
  void start_write_back();
  void write_journal();
  void restore_loaded(int last_record) noexcept;
  void remove_journal_after_undo() noexcept;

  Disk& disk_;
  std::unique_ptr<DiskFile> file_;
  bool created_ = false;
  Record buffer_{};
  bool written_ = false;
  // The entry records 5-64 as the last load read them, for undoing a write-back cut short.
  std::array<Record, kEntryCount> loaded_{};
  bool have_loaded_ = false;
  // The file's length when it was loaded, and whether this write-back's journal is on the disk.
  std::uint64_t loaded_size_ = 0;
  bool journal_written_ = false;
  FileState state_ = FileState::AsLoaded;
};

}  // namespace directory
