// The journal's layout and its playback at start-up.
//
//   OFFSET  SIZE  FIELD
//        0    16  "KORVENT-JOURNAL\n"
//       16     8  the directory file's length when it was loaded
//       24     8  where the saved bytes belong in the file
//       32     8  how many bytes are saved (n)
//       40     n  the saved bytes
//   40 + n     8  checksum (64-bit FNV-1a) of everything before it
//
// Integers are unsigned, low byte first.
#include "directory/journal.h"

#include <array>
#include <span>

#include "directory/record.h"

namespace directory {

namespace {

constexpr std::string_view kMagic = "KORVENT-JOURNAL\n";
constexpr std::size_t kHeaderSize = kMagic.size() + std::size_t{3} * 8;

std::uint64_t checksum(std::string_view bytes) {
  std::uint64_t hash = 14695981039346656037ULL;
  for (char c : bytes) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 1099511628211ULL;
  }
  return hash;
}

void put_u64(std::string& out, std::uint64_t value) {
  for (int i = 0; i < 8; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

std::uint64_t get_u64(std::string_view in, std::size_t at) {
  std::uint64_t value = 0;
  for (int i = 7; i >= 0; --i) {
    value = (value << 8) | static_cast<unsigned char>(in[at + static_cast<std::size_t>(i)]);
  }
  return value;
}

std::span<const std::uint8_t> as_bytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

}  // namespace

std::string journal_name(std::string_view directory_name) {
  return std::string(directory_name) + "-journal";
}

std::string encode_journal(const JournalImage& image) {
  std::string out(kMagic);
  put_u64(out, image.length);
  put_u64(out, image.offset);
  put_u64(out, image.bytes.size());
  out += image.bytes;
  put_u64(out, checksum(out));
  return out;
}

std::optional<JournalImage> decode_journal(std::string_view journal) {
  if (journal.size() < kHeaderSize + 8 || journal.substr(0, kMagic.size()) != kMagic) {
    return std::nullopt;
  }
  const std::uint64_t count = get_u64(journal, kMagic.size() + 16);
  if (count != journal.size() - kHeaderSize - 8) return std::nullopt;
  const std::size_t body = journal.size() - 8;
  if (get_u64(journal, body) != checksum(journal.substr(0, body))) return std::nullopt;
  JournalImage image;
  image.length = get_u64(journal, kMagic.size());
  image.offset = get_u64(journal, kMagic.size() + 8);
  image.bytes = std::string(journal.substr(kHeaderSize, count));
  const std::uint64_t room = image.length > image.offset ? image.length - image.offset : 0;
  if (image.bytes.size() > room) return std::nullopt;  // bytes the file never had: not a journal

  return image;
}

// The directory is locked before the journal is judged: a journal whose directory another
// instance holds may be that instance's live journal, and is left to it.
Recovery recover_interrupted_write_back(Disk& disk, std::string_view directory_name) {
  const std::string directory = disk.name_in_use(directory_name);
  const std::string journal = journal_name(directory);
  if (!disk.read_file(journal)) return Recovery::NoJournal;

  // The directory was there when the journal was written; a file deleted since is made again
  // from what the journal saved.
  std::unique_ptr<DiskFile> file = disk.open(directory, Access::ReadWrite).file;
  if (!file->try_lock(true)) return Recovery::InUse;
  const std::optional<std::string> content = disk.read_file(journal);
  if (!content) return Recovery::NoJournal;
  const std::optional<JournalImage> image = decode_journal(*content);
  if (!image) {
    file->close();
    disk.remove_file(journal);
    disk.sync_folder(journal);
    return Recovery::IncompleteRemoved;
  }
  file->write_at(image->offset, as_bytes(image->bytes));
  // A file shorter than the whole directory had been made longer by the write-back; a longer
  // one kept its tail, which a write-back never touches.
  if (image->length < kDirectorySize && file->size() != image->length) {
    file->truncate(image->length);
  }
  file->flush();
  disk.remove_file(journal);
  disk.sync_folder(journal);
  file->close();
  return Recovery::PlayedBack;
}

}  // namespace directory
