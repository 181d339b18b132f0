// The journal's layout, the rules by which one is judged, and its playback at an opening.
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
// Integers are unsigned, low byte first.
#include "directory/journal.h"

#include <algorithm>
#include <chrono>
#include <span>
#include <utility>

namespace directory {

namespace {

constexpr std::string_view kMagic = "KORVENT-JOURNAL\n";
constexpr std::uint64_t kVersion = 2;
constexpr std::size_t kFieldsSize = kMagic.size() + std::size_t{6} * 8;
constexpr std::size_t kChecksumSize = 8;
constexpr std::size_t kSmallestJournal = kFieldsSize + kHeadSize + kEntriesSize + kChecksumSize;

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

}  // namespace

const std::size_t kLargestJournal = kSmallestJournal + kEntriesSize;

std::string journal_name(std::string_view directory_name) {
  return std::string(directory_name) + "-journal";
}

std::size_t loaded_bytes_for(std::uint64_t length) {
  const std::uint64_t end = std::min(length, kDirectorySize);
  return end > kEntriesOffset ? static_cast<std::size_t>(end - kEntriesOffset) : 0;
}

std::string encode_journal(const JournalImage& image) {
  std::string out(kMagic);
  put_u64(out, kVersion);
  put_u64(out, image.device);
  put_u64(out, image.inode);
  put_u64(out, image.length);
  put_u64(out, image.offset);
  put_u64(out, image.loaded.size());
  out += image.head;
  out += image.loaded;
  out += image.written;
  put_u64(out, checksum(out));
  return out;
}

// The checksum first: a journal whose writing was cut short (or any file that is no journal) is
// told apart from a whole one before any field is believed. Then the fields: a whole journal that
// names anything a write-back of records 5-64 does not write is foreign, whoever wrote it.
DecodedJournal decode_journal(std::string_view bytes) {
  DecodedJournal decoded;
  if (bytes.size() < kSmallestJournal || bytes.size() > kLargestJournal ||
      bytes.substr(0, kMagic.size()) != kMagic) {
    return decoded;
  }
  const std::uint64_t count = get_u64(bytes, kMagic.size() + 40);
  if (count != bytes.size() - kSmallestJournal) return decoded;
  const std::size_t body = bytes.size() - kChecksumSize;
  if (get_u64(bytes, body) != checksum(bytes.substr(0, body))) return decoded;

  decoded.form = JournalForm::Foreign;
  JournalImage& image = decoded.image;
  const std::uint64_t version = get_u64(bytes, kMagic.size());
  image.device = get_u64(bytes, kMagic.size() + 8);
  image.inode = get_u64(bytes, kMagic.size() + 16);
  image.length = get_u64(bytes, kMagic.size() + 24);
  image.offset = get_u64(bytes, kMagic.size() + 32);
  const auto n = static_cast<std::size_t>(count);
  image.head = std::string(bytes.substr(kFieldsSize, kHeadSize));
  image.loaded = std::string(bytes.substr(kFieldsSize + kHeadSize, n));
  image.written = std::string(bytes.substr(kFieldsSize + kHeadSize + n, kEntriesSize));
  if (version != kVersion) {
    decoded.why = "is a journal of another layout";
  } else if (image.offset > kDirectorySize || kDirectorySize - image.offset < n) {
    decoded.why = "names bytes past record 64";
  } else if (image.offset != kEntriesOffset) {
    decoded.why = "names bytes outside records 5 to 64";
  } else if (n != loaded_bytes_for(image.length)) {
    decoded.why = "names a length its records do not end at";
  } else {
    decoded.form = JournalForm::Whole;
    decoded.why.clear();
    return decoded;
  }
  decoded.image = JournalImage{};
  return decoded;
}

// A write-back of this journal writes records 5-64 in place (a crash may cut that anywhere) over a
// file that held the loaded bytes; it never writes records 1-4, never cuts the file, and only makes
// it longer by writing records past its end. So, while it is cut short, the file is the same file,
// records 1-4 are as the journal keeps them, the file is at least as long as it was loaded, and
// every entry byte is its loaded value or its written one; past the loaded length, where the file
// grew, a byte is its written value or zero (a gap the file system fills). Anything else is
// another file, or this file changed since by other means: the journal is not its own.
Bound binding_of(const JournalImage& image, const FileIdentity& file, std::string_view bytes,
                 std::uint64_t size) {
  if (image.device != file.device || image.inode != file.inode) {
    return {Binding::Other, "was written for another file"};
  }
  const std::uint64_t loaded_end = kEntriesOffset + image.loaded.size();
  if (size < std::min(image.length, kDirectorySize)) {
    return {Binding::Other, "is of a longer file than the directory is now"};
  }
  for (std::size_t p = 0; p < kHeadSize; ++p) {
    const char now = p < bytes.size() ? bytes[p] : '\0';
    if (now != image.head[p]) return {Binding::Other, "is of a directory with other records 1-4"};
  }
  bool all_written = true;
  for (std::size_t i = 0; i < kEntriesSize; ++i) {
    const std::uint64_t p = kEntriesOffset + i;
    const bool loaded = p < loaded_end;
    const char written = image.written[i];
    if (p >= size || p >= bytes.size()) {
      if (loaded) return {Binding::Other, "is of a longer file than the directory is now"};
      all_written = false;
      continue;
    }
    const char now = bytes[static_cast<std::size_t>(p)];
    const bool is_loaded = loaded ? now == image.loaded[i] : now == '\0';
    if (now != written && !is_loaded) {
      return {Binding::Other, "does not match the entries the directory holds"};
    }
    all_written = all_written && now == written;
  }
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
  const Bound bound = binding_of(decoded.image, directory, file.bytes, file.size);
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

std::optional<trap::Failure> let_go_of_journal(Disk& disk, const std::string& name,
                                               std::uint64_t device, std::uint64_t inode) noexcept {
  try {
    disk.remove_file(name);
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
  FileContent content;
  JournalVerdict verdict;
};

Look look_at_journal(Disk& disk, DiskFile& file) {
  Look look;
  look.content = disk.read_file(journal_name(file.name()), kLargestJournal + 1);
  if (look.content.kind == EntryKind::Missing) return look;
  look.verdict = judge_journal(look.content, file.identity(), disk.effective_user(), [&file]() {
    FileBytes bytes;
    bytes.size = file.size();
    std::string buffer(static_cast<std::size_t>(kDirectorySize), '\0');
    const std::size_t got =
        file.read_at(0, {reinterpret_cast<std::uint8_t*>(buffer.data()), buffer.size()});
    buffer.resize(got);
    bytes.bytes = std::move(buffer);
    return bytes;
  });
  return look;
}

bool needs_writing(Action action) {
  return action == Action::RemoveTorn || action == Action::PlayBack || action == Action::LetGo;
}

// The file is open for writing and locked for this program alone. A playback puts the loaded bytes
// back, cuts the file back to its loaded length where the write-back made it longer, and puts the
// file on the disk before the journal is let go; a finished write-back's file is put on the disk
// before its journal goes.
Recovery carry_out(Disk& disk, DiskFile& file, const Look& look) {
  const std::string name = journal_name(file.name());
  switch (look.verdict.action) {
    case Action::None:
      return Recovery::NoJournal;
    case Action::Empty:
      // No journal; taken away where it can be, so that the next write-back can make its own.
      try {
        disk.remove_file(name);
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
  file.write_at(image.offset, as_bytes(image.loaded));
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
  settled.file = std::move(opened.file);
  return settled;
}

}  // namespace directory
