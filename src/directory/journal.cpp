// The journal's layout, the rules by which one is judged, and its playback at an opening.
//
// Layout 3, which a write-back writes:
//
//   OFFSET    SIZE  FIELD
//        0      16  "KORVENT-JOURNAL\n"
//       16       8  layout version, 3
//       24       8  device of the directory file
//       32       8  inode of the directory file
//       40       8  the directory file's length when it was loaded
//       48       8  the directory file's generation then, 0 for none
//       56       8  digest (64-bit FNV-1a) of the loaded bytes of records 5-64: from 512 up to the
//                   loaded length, at most to 8192
//       64       8  how many records the write-back changes (k), 1 to 60
//       72     512  records 1-4 as they were (zero bytes past the end of the file)
//      584  264 k  each changed record, in ascending order of record numbers:
//                     +0    8  its record number, 5 to 64
//                     +8  128  its bytes as loaded (zero bytes past the loaded length)
//                   +136  128  its bytes as the write-back writes them
// 584+264k       8  checksum (64-bit FNV-1a) of everything before it
//
// Layout 2, which earlier builds wrote, and which is still read:
//
//   OFFSET  SIZE  FIELD
//        0    16  "KORVENT-JOURNAL\n"
//       16     8  layout version, 2
//       24     8  device of the directory file
//       32     8  inode of the directory file
//       40     8  the directory file's length when it was loaded
//       48     8  where the loaded bytes belong in the file: 512, record 5
//       56     8  how many loaded bytes are kept (n): from 512 up to the loaded length, at most
//                 to 8192
//       64   512  records 1-4 as they were (zero bytes past the end of the file)
//      576     n  the loaded bytes
//  576 + n  7680  records 5-64 as the write-back writes them
// 8256 + n     8  checksum (64-bit FNV-1a) of everything before it
//
// Integers are unsigned, low byte first. 64-bit FNV-1a: start from 14695981039346656037; for each
// byte, exclusive-or it in, then multiply by 1099511628211 (modulo 2 to the 64th).
#include "directory/journal.h"

#include <algorithm>
#include <chrono>
#include <new>
#include <span>
#include <utility>

namespace directory {

namespace {

constexpr std::string_view kMagic = "KORVENT-JOURNAL\n";
constexpr std::size_t kChecksumSize = 8;

// Layout 3.
constexpr std::size_t kHeaderSize = kMagic.size() + std::size_t{7} * 8 + kHeadSize;
constexpr std::size_t kChangeSize = 8 + 2 * kRecordSize;
constexpr std::size_t kSmallestJournal = kHeaderSize + kChangeSize + kChecksumSize;
constexpr std::size_t kLargestJournal3 =
    kHeaderSize + static_cast<std::size_t>(kEntryCount) * kChangeSize + kChecksumSize;

// Layout 2.
constexpr std::uint64_t kLayout2 = 2;
constexpr std::size_t kFieldsSize2 = kMagic.size() + std::size_t{6} * 8;
constexpr std::size_t kSmallestJournal2 = kFieldsSize2 + kHeadSize + kEntriesSize + kChecksumSize;
constexpr std::size_t kLargestJournal2 = kSmallestJournal2 + kEntriesSize;

constexpr int kFirstEntryRecord = record_of_entry(1);
constexpr int kLastEntryRecord = record_of_entry(kEntryCount);

std::uint64_t fnv1a(std::string_view bytes) {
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

std::uint64_t offset_of(int r) {
  return static_cast<std::uint64_t>(r - 1) * kRecordSize;
}

std::string text_of(const Record& record) {
  return std::string(record.begin(), record.end());
}

// The record's loaded bytes as a journal keeps them: zero bytes past the loaded length.
std::string loaded_part(std::string bytes, int r, std::uint64_t length) {
  const std::uint64_t start = offset_of(r);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (start + i >= length) bytes[i] = '\0';
  }
  return bytes;
}

bool changes(std::string_view loaded, std::string_view written, int r, std::uint64_t length) {
  return offset_of(r + 1) > length || loaded != written;
}

std::string words_for(EntryKind kind) {
  switch (kind) {
    case EntryKind::SymbolicLink:
      return "is a symbolic link";
    case EntryKind::Folder:
      return "is a folder";
    case EntryKind::Fifo:
      return "is a FIFO";
    case EntryKind::Device:
      return "is a device";
    case EntryKind::Socket:
      return "is a socket";
    default:
      return "is not a regular file";
  }
}

// What makes a whole journal of either layout name more than a write-back of records 5-64 over an
// initialised directory writes; empty when it names no more.
std::string overreach(const JournalImage& image) {
  if (image.length < kRecordSize) return "is of a file shorter than its marker record";
  Record header{};
  std::copy_n(image.head.begin(), kRecordSize, header.begin());
  if (!has_marker(header)) return "is of a directory without its marker";
  if (image.changed.empty()) return "names no record to change";
  int before = kFirstEntryRecord - 1;
  std::size_t listed = 0;
  for (const ChangedRecord& change : image.changed) {
    if (change.record < kFirstEntryRecord || change.record > kLastEntryRecord) {
      return "names records outside 5 to 64";
    }
    if (change.record <= before) return "names its records out of order";
    before = change.record;
    if (change.loaded != loaded_part(change.loaded, change.record, image.length)) {
      return "keeps loaded bytes past the loaded length";
    }
    if (!changes(change.loaded, change.written, change.record, image.length)) {
      return "names a record it does not change";
    }
    ++listed;
  }
  // Every record past the loaded length is written, and so changed.
  for (int r = kFirstEntryRecord; r <= kLastEntryRecord; ++r) {
    if (offset_of(r + 1) <= image.length) continue;
    const bool named = std::any_of(image.changed.begin(), image.changed.end(),
                                   [r](const ChangedRecord& c) { return c.record == r; });
    if (!named) return "names a length its records do not end at";
  }
  return "";
}

}  // namespace

const std::size_t kLargestJournal = std::max(kLargestJournal3, kLargestJournal2);

std::string journal_name(std::string_view directory_name) {
  return std::string(directory_name) + "-journal";
}

std::size_t loaded_bytes_for(std::uint64_t length) {
  const std::uint64_t end = std::min(length, kDirectorySize);
  return end > kEntriesOffset ? static_cast<std::size_t>(end - kEntriesOffset) : 0;
}

std::uint64_t loaded_digest(std::string_view loaded_bytes) {
  return fnv1a(loaded_bytes);
}

std::vector<int> changed_records(const EntryRecords& loaded, const EntryRecords& written,
                                 std::uint64_t length) {
  std::vector<int> records;
  for (std::size_t i = 0; i < loaded.size(); ++i) {
    const int r = kFirstEntryRecord + static_cast<int>(i);
    if (offset_of(r + 1) > length || loaded[i] != written[i]) records.push_back(r);
  }
  return records;
}

JournalImage journal_of(const FileIdentity& file, std::uint64_t length, std::string head,
                        const EntryRecords& loaded, const EntryRecords& written) {
  JournalImage image;
  image.device = file.device;
  image.inode = file.inode;
  image.length = length;
  image.head = std::move(head);
  std::string loaded_bytes;
  for (const Record& record : loaded) loaded_bytes += text_of(record);
  loaded_bytes.resize(loaded_bytes_for(length));
  image.digest = loaded_digest(loaded_bytes);
  for (const int r : changed_records(loaded, written, length)) {
    const auto at = static_cast<std::size_t>(r - kFirstEntryRecord);
    image.changed.push_back({r, loaded_part(text_of(loaded[at]), r, length), text_of(written[at])});
  }
  return image;
}

std::string encode_journal(const JournalImage& image) {
  std::string out(kMagic);
  put_u64(out, kJournalLayout);
  put_u64(out, image.device);
  put_u64(out, image.inode);
  put_u64(out, image.length);
  put_u64(out, image.generation);
  put_u64(out, image.digest);
  put_u64(out, image.changed.size());
  out += image.head;
  for (const ChangedRecord& change : image.changed) {
    put_u64(out, static_cast<std::uint64_t>(change.record));
    out += change.loaded;
    out += change.written;
  }
  put_u64(out, fnv1a(out));
  return out;
}

namespace {

bool checksum_holds(std::string_view bytes) {
  const std::size_t body = bytes.size() - kChecksumSize;
  return get_u64(bytes, body) == fnv1a(bytes.substr(0, body));
}

// Layout 3, its length already known to match its count and its checksum good.
JournalImage read_layout3(std::string_view bytes) {
  JournalImage image;
  image.layout = kJournalLayout;
  image.device = get_u64(bytes, 24);
  image.inode = get_u64(bytes, 32);
  image.length = get_u64(bytes, 40);
  image.generation = get_u64(bytes, 48);
  image.digest = get_u64(bytes, 56);
  const auto count = static_cast<std::size_t>(get_u64(bytes, 64));
  image.head = std::string(bytes.substr(72, kHeadSize));
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t at = kHeaderSize + i * kChangeSize;
    const std::uint64_t record = get_u64(bytes, at);
    image.changed.push_back({record > kRecordCount ? 0 : static_cast<int>(record),
                             std::string(bytes.substr(at + 8, kRecordSize)),
                             std::string(bytes.substr(at + 8 + kRecordSize, kRecordSize))});
  }
  return image;
}

// Layout 2, likewise: its records 5-64 as loaded and as written become the records it changes.
// Returns why it names more than a write-back wrote, or an empty text.
std::string read_layout2(std::string_view bytes, JournalImage& image) {
  image.layout = kLayout2;
  image.device = get_u64(bytes, 24);
  image.inode = get_u64(bytes, 32);
  image.length = get_u64(bytes, 40);
  const std::uint64_t offset = get_u64(bytes, 48);
  const auto n = static_cast<std::size_t>(get_u64(bytes, 56));
  image.head = std::string(bytes.substr(kFieldsSize2, kHeadSize));
  if (offset > kDirectorySize || kDirectorySize - offset < n) return "names bytes past record 64";
  if (offset != kEntriesOffset) return "names bytes outside records 5 to 64";
  if (n != loaded_bytes_for(image.length)) return "names a length its records do not end at";
  const std::string_view loaded = bytes.substr(kFieldsSize2 + kHeadSize, n);
  const std::string_view written = bytes.substr(kFieldsSize2 + kHeadSize + n, kEntriesSize);
  image.digest = loaded_digest(loaded);
  for (int r = kFirstEntryRecord; r <= kLastEntryRecord; ++r) {
    const std::size_t at = static_cast<std::size_t>(r - kFirstEntryRecord) * kRecordSize;
    std::string old = at < loaded.size() ? std::string(loaded.substr(at, kRecordSize)) : "";
    old.resize(kRecordSize, '\0');
    std::string now(written.substr(at, kRecordSize));
    if (changes(old, now, r, image.length)) image.changed.push_back({r, old, now});
  }
  return "";
}

}  // namespace

// The checksum first: a journal whose writing was cut short (or any file that is no journal) is
// told apart from a whole one before any field is believed. Then the fields: a whole journal that
// names anything a write-back of records 5-64 does not write is foreign, whoever wrote it.
DecodedJournal decode_journal(std::string_view bytes) {
  DecodedJournal decoded;
  if (bytes.size() < kMagic.size() + 8 + kChecksumSize || bytes.size() > kLargestJournal ||
      bytes.substr(0, kMagic.size()) != kMagic || !checksum_holds(bytes)) {
    return decoded;
  }
  const std::uint64_t layout = get_u64(bytes, kMagic.size());
  std::string why;
  JournalImage image;
  if (layout == kJournalLayout) {
    const std::size_t body = bytes.size() - std::min(bytes.size(), kHeaderSize + kChecksumSize);
    if (bytes.size() < kSmallestJournal || body % kChangeSize != 0 ||
        get_u64(bytes, 64) != body / kChangeSize) {
      why = "counts other records than it holds";
    } else {
      image = read_layout3(bytes);
    }
  } else if (layout == kLayout2) {
    if (bytes.size() < kSmallestJournal2 || bytes.size() > kLargestJournal2 ||
        get_u64(bytes, 56) != bytes.size() - kSmallestJournal2) {
      why = "counts other bytes than it holds";
    } else {
      why = read_layout2(bytes, image);
    }
  } else {
    why = "is a journal of another layout";
  }
  if (why.empty()) why = overreach(image);
  if (!why.empty()) {
    decoded.form = JournalForm::Foreign;
    decoded.why = why;
    return decoded;
  }
  decoded.form = JournalForm::Whole;
  decoded.image = std::move(image);
  return decoded;
}

// A write-back of this journal writes the span of its changed records in place (a crash may cut
// that anywhere, inside a record too) over a file that held the loaded bytes; it never writes
// records 1-4, never cuts the file, and only makes it longer by writing records past its end. So,
// while it is cut short, the file is the same file, records 1-4 are as the journal keeps them,
// the file is at least as long as it was loaded, and no longer than 8192 bytes unless it was so
// already; every byte of a changed record is its loaded value or its written one (past the
// loaded length, where the file grew, its written value or zero, a gap the file system fills);
// and the other records are as loaded, which the digest of the file with the changed records put
// back tells. A digest cannot judge a torn file, so the changed records are judged byte by byte.
// Anything else is another file, or this file changed since by other means: the journal is not
// its own.
//
// The journal was made under the file's generation, which only a finished write-back moves on, by
// one, once its records are on the disk: a journal of a write-back cut short finds the generation
// it was made under, and one whose write-back finished but was not let go of finds the next one
// and every record written. A journal of any earlier write-back is no longer the file's, however
// well its records match; one of layout 2 carries no generation, and is the file's only while the
// file has none.
Bound binding_of(const JournalImage& image, const FileIdentity& file, std::string_view bytes,
                 std::uint64_t size, std::uint64_t generation) {
  if (image.device != file.device || image.inode != file.inode) {
    return {Binding::Other, "was written for another file"};
  }
  const auto earlier = [] {
    return Bound{Binding::Other, "is of an earlier write-back than the directory's last"};
  };
  const bool made_under = image.generation == generation;
  const bool finished_since = image.generation + 1 == generation;
  if (image.layout == kLayout2 && generation != 0) return earlier();
  if (!made_under && !finished_since) return earlier();
  const std::uint64_t loaded_end = std::min(image.length, kDirectorySize);
  if (size < loaded_end) return {Binding::Other, "is of a longer file than the directory is now"};
  if (image.length < kDirectorySize && size > kDirectorySize) {
    return {Binding::Other, "is of a shorter file than the directory is now"};
  }
  for (std::size_t p = 0; p < kHeadSize; ++p) {
    const char now = p < bytes.size() ? bytes[p] : '\0';
    if (now != image.head[p]) return {Binding::Other, "is of a directory with other records 1-4"};
  }
  const auto mismatch = [] {
    return Bound{Binding::Other, "does not match the entries the directory holds"};
  };
  std::string put_back(bytes.substr(0, static_cast<std::size_t>(loaded_end)));
  bool all_written = true;
  for (const ChangedRecord& change : image.changed) {
    const std::uint64_t start = offset_of(change.record);
    for (std::size_t i = 0; i < kRecordSize; ++i) {
      const std::uint64_t p = start + i;
      const bool loaded = p < image.length;
      if (p >= size || p >= bytes.size()) {
        all_written = false;  // not there: only past the loaded length, as checked above
        continue;
      }
      const char now = bytes[static_cast<std::size_t>(p)];
      const bool is_loaded = loaded ? now == change.loaded[i] : now == '\0';
      if (now != change.written[i] && !is_loaded) return mismatch();
      all_written = all_written && now == change.written[i];
      if (loaded) put_back[static_cast<std::size_t>(p)] = change.loaded[i];
    }
  }
  const std::string_view entries =
      std::string_view(put_back).substr(std::min<std::size_t>(put_back.size(), kEntriesOffset));
  if (loaded_digest(entries) != image.digest) return mismatch();
  if (finished_since && !all_written) return earlier();
  return {all_written ? Binding::Finished : Binding::Interrupted, ""};
}

JournalVerdict judge_journal(const FileContent& journal, const FileIdentity& directory,
                             std::uint32_t user, const std::function<FileBytes()>& read_directory) {
  using Action = JournalVerdict::Action;
  JournalVerdict verdict;
  auto leave = [&verdict](std::string why) {
    verdict.action = Action::LeaveAlone;
    verdict.why = std::move(why);
    return verdict;
  };
  switch (journal.kind) {
    case EntryKind::Missing:
      return verdict;
    case EntryKind::Regular:
      break;
    case EntryKind::Unreadable:
      return leave("cannot be read (" + journal.trouble + ")");
    default:
      return leave(words_for(journal.kind));
  }
  if (journal.links != 1) {
    return leave("has " + std::to_string(journal.links) + " names, a journal only one");
  }
  if (journal.ownership.user != directory.ownership.user && journal.ownership.user != user) {
    return leave("belongs to another user (" + std::to_string(journal.ownership.user) + ")");
  }
  if (journal.size > kLargestJournal || journal.bytes.size() > kLargestJournal) {
    return leave("is larger than any journal");
  }
  if (journal.size == 0 && journal.bytes.empty()) {
    verdict.action = Action::Empty;
    return verdict;
  }
  DecodedJournal decoded = decode_journal(journal.bytes);
  switch (decoded.form) {
    case JournalForm::CutShort:
      verdict.action = Action::RemoveTorn;
      return verdict;
    case JournalForm::Foreign:
      return leave(decoded.why);
    case JournalForm::Whole:
      break;
  }
  const FileBytes file = read_directory();
  const Bound bound = binding_of(decoded.image, directory, file.bytes, file.size, file.generation);
  switch (bound.binding) {
    case Binding::Interrupted:
      verdict.action = Action::PlayBack;
      verdict.image = std::move(decoded.image);
      return verdict;
    case Binding::Finished:
      verdict.action = Action::LetGo;
      return verdict;
    case Binding::Other:
      break;
  }
  return leave(bound.why);
}

void tell_of_stranger(Disk& disk, const std::string& name, const Removal& removal) {
  const std::string stranger =
      name + " was not the journal of this run: another file was put under its name meanwhile";
  switch (removal.found) {
    case Removal::Found::Stranger:
      disk.tell(stranger + "; it is left as it is");
      break;
    case Removal::Found::StrangerKeptAside:
      disk.tell(stranger + ", and the name was taken again since; it is kept as " + removal.aside);
      break;
    case Removal::Found::Nothing:
    case Removal::Found::TheFile:
      break;
  }
}

// A journal under the private name was let go of already: the write-back it kept was on the
// disk, or put back, before its name went, so whatever a power cut left of its bytes is only
// litter. A disk that fails here leaves it for the next start.
void sweep_aside_journal(Disk& disk, const std::string& directory) noexcept {
  try {
    const std::string aside = aside_name(journal_name(directory));
    const FileContent left = disk.read_file(aside, 0);
    if (left.kind != EntryKind::Regular || left.links != 1) return;
    if (left.ownership.user != disk.effective_user() &&
        left.ownership.user != disk.read_file(directory, 0).ownership.user) {
      return;
    }
    tell_of_stranger(disk, aside, disk.remove_file(aside, left.device, left.inode));
    disk.sync_folder(aside);
  } catch (const trap::Failure&) {
  } catch (const std::bad_alloc&) {
  }
}

std::optional<trap::Failure> let_go_of_journal(Disk& disk, const std::string& name,
                                               std::uint64_t device, std::uint64_t inode) noexcept {
  try {
    const Removal removal = disk.remove_file(name, device, inode);
    try {
      tell_of_stranger(disk, name, removal);
    } catch (const std::bad_alloc&) {
      // Only the line is lost; the stranger stays all the same.
    }
  } catch (const trap::Failure& failure) {
    try {
      disk.empty_file(name, device, inode);
      return std::nullopt;
    } catch (const trap::Failure&) {
      return failure;
    }
  }
  try {
    disk.sync_folder(name);
  } catch (const trap::Failure&) {
    // Should a power cut bring the name back, the journal is judged again: it then finds the
    // file it was let go for, and puts back, or keeps, what the file already holds.
  }
  return std::nullopt;
}

namespace {

using Action = JournalVerdict::Action;

struct Look {
  std::string name;  // the journal's
  FileContent content;
  JournalVerdict verdict;
};

// The journal lies beside the real file; one of an earlier build of a directory reached through
// a symbolic link may lie beside the link, and is looked for there when there is none beside
// the file.
Look look_at_journal(Disk& disk, DiskFile& file) {
  Look look;
  look.name = journal_name(file.real_name());
  look.content = disk.read_file(look.name, kLargestJournal + 1);
  if (look.content.kind == EntryKind::Missing && file.real_name() != file.name()) {
    const std::string beside_link = journal_name(file.name());
    look.content = disk.read_file(beside_link, kLargestJournal + 1);
    if (look.content.kind != EntryKind::Missing) look.name = beside_link;
  }
  if (look.content.kind == EntryKind::Missing) return look;
  look.verdict = judge_journal(look.content, file.identity(), disk.effective_user(), [&file]() {
    FileBytes bytes;
    bytes.size = file.size();
    bytes.generation = file.generation().value_or(0);
    std::string buffer(static_cast<std::size_t>(kDirectorySize), '\0');
    const std::size_t got =
        file.read_at(0, {reinterpret_cast<std::uint8_t*>(buffer.data()), buffer.size()});
    buffer.resize(got);
    bytes.bytes = std::move(buffer);
    return bytes;
  });
  return look;
}

// The loaded bytes of the changed records, up to the loaded length: one write for each run of
// records side by side.
void put_back_loaded(DiskFile& file, const JournalImage& image) {
  std::string run;
  std::uint64_t run_start = 0;
  const auto write_run = [&] {
    const std::uint64_t end = std::min(run_start + run.size(), image.length);
    if (end > run_start)
      file.write_at(run_start, as_bytes(std::string_view(run).substr(
                                   0, static_cast<std::size_t>(end - run_start))));
    run.clear();
  };
  for (const ChangedRecord& change : image.changed) {
    const std::uint64_t start = offset_of(change.record);
    if (!run.empty() && run_start + run.size() != start) write_run();
    if (run.empty()) run_start = start;
    run += change.loaded;
  }
  if (!run.empty()) write_run();
}

bool needs_writing(Action action) {
  return action == Action::RemoveTorn || action == Action::PlayBack || action == Action::LetGo;
}

// The file is open for writing and locked for this program alone. A playback puts the loaded bytes
// back, cuts the file back to its loaded length where the write-back made it longer, and puts the
// file on the disk before the journal is let go; a finished write-back's file is put on the disk
// before its journal goes.
Recovery carry_out(Disk& disk, DiskFile& file, const Look& look) {
  const std::string& name = look.name;
  switch (look.verdict.action) {
    case Action::None:
      return Recovery::NoJournal;
    case Action::Empty:
      // No journal; taken away where it can be, so that the next write-back can make its own.
      try {
        tell_of_stranger(disk, name,
                         disk.remove_file(name, look.content.device, look.content.inode));
      } catch (const trap::Failure&) {
        // An empty file is no journal: it simply stays.
      }
      return Recovery::NoJournal;
    case Action::LeaveAlone:
      return Recovery::LeftAlone;
    case Action::RemoveTorn:
      let_go_of_journal(disk, name, look.content.device, look.content.inode);
      return Recovery::TornRemoved;
    case Action::LetGo:
      file.flush();
      let_go_of_journal(disk, name, look.content.device, look.content.inode);
      return Recovery::Finished;
    case Action::PlayBack:
      break;
  }
  const JournalImage& image = look.verdict.image;
  put_back_loaded(file, image);
  if (image.length < kDirectorySize && file.size() > image.length) file.truncate(image.length);
  file.flush();
  let_go_of_journal(disk, name, look.content.device, look.content.inode);
  return Recovery::PlayedBack;
}

}  // namespace

namespace {

using Result = LockOutcome::Result;

Settled in_use(Settled settled, const LockOutcome& got) {
  settled.recovery = Recovery::InUse;
  settled.holder = got.holder;
  return settled;
}

// Without locks a journal may be another instance's, live: even an empty one may be a journal
// being made. Only what nobody writes (nothing, or something left alone anyway) is settled.
bool settles_without_locks(Action action) {
  return action == Action::None || action == Action::LeaveAlone;
}

}  // namespace

// The directory is locked before the journal is judged: a journal whose directory another
// instance holds for its write-back may be that instance's live journal, and is left to it. While
// this opening holds its reader's or writer's lock no write-back is under way, so whatever stands
// under the journal's name is not being written; it is judged again, and settled, under the
// exclusive lock, so that no reader reads the records while they are put back.
Settled open_and_settle(Disk& disk, std::string_view name, Access access, LockPatience patience) {
  Settled settled;
  settled.name = std::string(name);
  OpenedFile opened = disk.open(name, access);
  if (!opened.file) {
    settled.recovery = Recovery::NoDirectory;
    return settled;
  }
  settled.name = opened.file->name();
  settled.created = opened.created;
  const bool writer = access == Access::ReadWrite;
  const LockLevel own = writer ? LockLevel::Intent : LockLevel::Shared;
  LockOutcome got =
      opened.file->set_lock(own, writer ? patience.for_intent() : patience.for_brief_hold());
  if (got.result == Result::Busy) return in_use(std::move(settled), got);
  Look look = look_at_journal(disk, *opened.file);
  settled.journal = look.name;
  const auto without_locks = [&settled, &opened] {
    settled.recovery = Recovery::NoLocks;
    settled.why =
        "cannot be judged without a lock (the file system gives none, and another "
        "korvent-reorg may be writing it)";
    settled.file = std::move(opened.file);
    return std::move(settled);
  };
  if (got.result == Result::Unavailable && !settles_without_locks(look.verdict.action)) {
    return without_locks();
  }
  if (needs_writing(look.verdict.action)) {
    if (!writer) {
      // The shared lock goes with this opening; the file is taken again for writing, as a
      // writer's, and then for this program alone.
      const std::string exact = opened.file->name();
      opened.file.reset();
      opened.file = disk.open(exact, Access::ReadWrite).file;
      got = opened.file->set_lock(LockLevel::Intent, patience.for_brief_hold());
      if (got.result == Result::Busy) return in_use(std::move(settled), got);
    }
    got = opened.file->set_lock(LockLevel::Exclusive, patience.for_brief_hold());
    if (got.result == Result::Busy) return in_use(std::move(settled), got);
    if (got.result == Result::Unavailable) return without_locks();
    look = look_at_journal(disk, *opened.file);
    settled.recovery = carry_out(disk, *opened.file, look);
    opened.file->set_lock(own, std::chrono::milliseconds(0));
  } else {
    settled.recovery = carry_out(disk, *opened.file, look);
  }
  if (settled.recovery == Recovery::LeftAlone) settled.why = look.verdict.why;
  settled.journal = look.name;
  settled.file = std::move(opened.file);
  return settled;
}

}  // namespace directory
