// The rollback journal beside the directory file: before a write-back changes a record in place,
// the entry records as they were loaded, and the file's length, go to "<name>-journal", synced.
// A write-back that ends removes it; one cut short by a crash or a power cut leaves it, and the
// next start puts the directory back as it was.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "directory/disk.h"

namespace directory {

// The journal of the directory file `directory_name`: the name as the file goes by, with
// "-journal" after it. A directory found under a lower-case name ("korvent.dir") gets
// "korvent.dir-journal", so the two always sit together and the journal of one never
// plays back over another file spelt in other letters.
std::string journal_name(std::string_view directory_name);

// What a journal keeps: the file's length as loaded, and the bytes from `offset` on as they were.
struct JournalImage {
  std::uint64_t length = 0;
  std::uint64_t offset = 0;
  std::string bytes;
};

// The journal's bytes: a header, the image and a checksum over all of it.
std::string encode_journal(const JournalImage& image);
// The image a journal holds; no value when it was cut short or is not a journal at all.
std::optional<JournalImage> decode_journal(std::string_view journal);

enum class Recovery {
  NoJournal,          // nothing to do
  PlayedBack,         // a complete journal put the directory back and was removed
  IncompleteRemoved,  // a journal cut short (nothing had been written in place) was removed
  InUse,              // another korvent-reorg holds the directory: its journal is its own
};

// Run at start-up, before the menu. A complete journal is played back: the directory gets its
// loaded bytes and length again, is put on the disk, and the journal is removed. A journal cut
// short is removed. Raises a failure (with its reason) when the directory cannot be written
// now; both files then stay as they are, for the next start.
Recovery recover_interrupted_write_back(Disk& disk, std::string_view directory_name);

}  // namespace directory
