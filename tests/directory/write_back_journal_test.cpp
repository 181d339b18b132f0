// A write-back that nothing can tear, as the directory room keeps it: the journal's layout, the
// rules an opening judges a journal by and its playback, the write-back's stages, and
// the check that the file is still the one loaded, with the rebase that may write over another
// program's change. The operations' own write-backs, stopped and failing at every disk call, are
// tested beside the operations.
#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "directory/directory_file.h"
#include "directory/journal.h"
#include "support/entry_records.h"
#include "support/fake_disk.h"
#include "support/files.h"
#include "support/same_directory.h"
#include "support/write_back_rig.h"
#include "trap/failure.h"

using testing_support::same_directory;

namespace directory {
namespace {

using testing_support::Crash;
using testing_support::DiskStep;
using testing_support::FakeDisk;
using testing_support::kJournal;
using testing_support::next_start;
using testing_support::reason_of;
using testing_support::slot_records;
using testing_support::varied_directory;
using trap::FailureCode;

// The opening step of the move and the sort: for writing, and the marker found.
void open_for_writing(DirectoryFile& file) {
  file.open(Access::ReadWrite);
  // Thrown instead of asserted, so that reason_of can turn a missing marker into text like any
  // other failure of an opening.
  if (!file.check_header()) throw trap::Failure(FailureCode::DiskMediaError, "not initialised");
}

// A write-back through the directory file's own calls: opened for writing, every entry loaded,
// the slots `first` and `second` exchanged, every slot written back, and closed.
void write_back_exchanged(FakeDisk& disk, int first = 1, int second = 60) {
  DirectoryFile file(disk);
  EntryTable entries;
  open_for_writing(file);
  file.load_all_entries(entries);
  entries.exchange(first, second);
  file.write_back(slot_records(file, entries));
  file.close();
}

// What that write-back makes of the directory `before`.
std::string exchanged(const std::string& before, int first = 1, int second = 60) {
  // A fresh disk keeps the caller's journals and planned faults out of the result. The expected
  // bytes come from the same write-back code, so comparing with them shows that an interrupted run
  // agrees with an undisturbed one.
  FakeDisk disk;
  disk.contents = before;
  write_back_exchanged(disk, first, second);
  return *disk.contents;
}

// Entry records whose every byte tells its place, and the same with records `changed` other.
EntryRecords numbered_records() {
  EntryRecords records{};
  for (std::size_t i = 0; i < records.size(); ++i) {
    for (std::size_t b = 0; b < kRecordSize; ++b) {
      records[i][b] = static_cast<std::uint8_t>(i * 7 + b);
    }
  }
  return records;
}

std::string marked_head() {
  return "INITIALIII" + std::string(kHeadSize - 10, 'h');
}

TEST(Journal, LayoutRoundTripsAndAnythingCutShortOrChangedIsNoWholeJournal) {
  const EntryRecords loaded = numbered_records();
  EntryRecords written = loaded;
  written[2][5] ^= 1;   // record 7
  written[15][0] ^= 1;  // record 20
  FileIdentity file;
  file.device = 3;
  file.inode = 77;
  const JournalImage image = journal_of(file, 7000, marked_head(), loaded, written);
  // Records 7 and 20, and every record that reaches past byte 7000: 55 to 64.
  ASSERT_EQ(image.changed.size(), 12u);
  EXPECT_EQ(image.changed[0].record, 7);
  EXPECT_EQ(image.changed[1].record, 20);
  EXPECT_EQ(image.changed[2].record, 55);
  EXPECT_EQ(image.changed[2].loaded.substr(88), std::string(40, '\0'))
      << "record 55's bytes past 7000 are none the file held";
  const std::string encoded = encode_journal(image);
  EXPECT_EQ(encoded.size(), 584 + 12 * 264 + 8u);
  const DecodedJournal decoded = decode_journal(encoded);
  ASSERT_EQ(decoded.form, JournalForm::Whole) << decoded.why;
  EXPECT_EQ(decoded.image.layout, 3u);
  EXPECT_EQ(decoded.image.device, 3u);
  EXPECT_EQ(decoded.image.inode, 77u);
  EXPECT_EQ(decoded.image.length, 7000u);
  EXPECT_EQ(decoded.image.digest, image.digest);
  EXPECT_EQ(decoded.image.head, image.head);
  ASSERT_EQ(decoded.image.changed.size(), image.changed.size());
  for (std::size_t i = 0; i < image.changed.size(); ++i) {
    EXPECT_EQ(decoded.image.changed[i].record, image.changed[i].record);
    EXPECT_TRUE(decoded.image.changed[i].loaded == image.changed[i].loaded) << i;
    EXPECT_TRUE(decoded.image.changed[i].written == image.changed[i].written) << i;
  }
  for (std::size_t cut = 0; cut < encoded.size(); cut += 97) {
    EXPECT_EQ(decode_journal(encoded.substr(0, cut)).form, JournalForm::CutShort) << cut;
  }
  for (std::size_t at :
       {std::size_t{0}, std::size_t{20}, std::size_t{45}, std::size_t{3000}, encoded.size() - 1}) {
    std::string changed = encoded;
    changed[at] = static_cast<char>(changed[at] ^ 0x10);
    EXPECT_EQ(decode_journal(changed).form, JournalForm::CutShort) << "byte " << at;
  }
  EXPECT_EQ(decode_journal(encoded + "x").form, JournalForm::CutShort);
  // A write-back of records that equal the loaded ones over a whole file changes none; the
  // largest journal is that of a directory of 8192 bytes or more whose every record changes.
  EXPECT_TRUE(changed_records(loaded, loaded, kDirectorySize).empty());
  EntryRecords all_other = loaded;
  for (Record& record : all_other) record[0] ^= 1;
  EXPECT_EQ(
      encode_journal(journal_of(file, kDirectorySize + 5, marked_head(), loaded, all_other)).size(),
      kLargestJournal);
  EXPECT_EQ(journal_name("korvent.dir"), "korvent.dir-journal");
}

// Journals as the layout tables at the top of journal.cpp give them, written here byte by byte
// with a checksum of this test's own: what an earlier build left must be read as its layout says.
namespace layout_table {

void put8(std::string& out, std::uint64_t value) {
  for (int i = 0; i < 8; ++i) out.push_back(static_cast<char>(value >> (8 * i)));
}

// 64-bit FNV-1a.
std::uint64_t checksum(std::string_view bytes) {
  std::uint64_t hash = 0xcbf29ce484222325ULL;
  for (const char c : bytes) {
    hash = (hash ^ static_cast<std::uint8_t>(c)) * 0x100000001b3ULL;
  }
  return hash;
}

std::string sealed(std::string bytes) {
  put8(bytes, checksum(bytes));
  return bytes;
}

// Layout 3 of `old` (whole, 8192 bytes) where records `records` become `now`'s, `count` written
// in the count field.
std::string layout3(const std::string& old, const std::string& now, const std::vector<int>& records,
                    std::uint64_t count, std::uint64_t length = kDirectorySize) {
  std::string out = "KORVENT-JOURNAL\n";
  put8(out, 3);
  put8(out, 1);    // the fake disk's device
  put8(out, 100);  // and inode
  put8(out, length);
  put8(out, 0);  // no generation
  put8(out,
       checksum(old.substr(512, static_cast<std::size_t>(std::min(length, kDirectorySize)) - 512)));
  put8(out, count);
  out += old.substr(0, 512);
  for (const int r : records) {
    put8(out, static_cast<std::uint64_t>(r));
    out += old.substr(static_cast<std::size_t>(r - 1) * 128, 128);
    out += now.substr(static_cast<std::size_t>(r - 1) * 128, 128);
  }
  return sealed(out);
}

// Layout 2 of `old` (`length` bytes) written over by `now` (8192 bytes), with `kept` loaded
// bytes and `count` in their field.
std::string layout2(const std::string& old, const std::string& now, std::uint64_t length,
                    std::size_t kept, std::uint64_t count) {
  std::string out = "KORVENT-JOURNAL\n";
  put8(out, 2);
  put8(out, 1);
  put8(out, 100);
  put8(out, length);
  put8(out, 512);
  put8(out, count);
  std::string head = old.substr(0, 512);
  head.resize(512, '\0');
  out += head;
  out += old.substr(512, kept);
  out += now.substr(512, 7680);
  return sealed(out);
}

}  // namespace layout_table

TEST(Journal, JournalsWrittenByteByByteFromTheLayoutTablesAreReadAsTheTablesSay) {
  const std::string old = varied_directory(kDirectorySize);
  std::string now = old;
  for (const int r : {6, 9}) now.replace(static_cast<std::size_t>(r - 1) * 128, 128, 128, 'N');
  // Torn: record 6 written, record 9 half.
  std::string torn = now;
  torn.replace(8 * 128 + 64, 64, old.substr(8 * 128 + 64, 64));
  const std::string short_old = old.substr(0, 1000);
  std::string short_torn = now.substr(0, 3000);
  const std::size_t short_kept = 1000 - 512;
  const struct {
    const char* what;
    std::string directory;
    std::string journal;
    Recovery recovery;
    std::string after;
  } cases[] = {
      {"layout 3", torn, layout_table::layout3(old, now, {6, 9}, 2), Recovery::PlayedBack, old},
      {"layout 3, a count smaller than the body", torn, layout_table::layout3(old, now, {6, 9}, 1),
       Recovery::LeftAlone, torn},
      {"layout 3, a count larger than the body", torn, layout_table::layout3(old, now, {6, 9}, 3),
       Recovery::LeftAlone, torn},
      {"layout 3, a length past which records are not named", torn,
       layout_table::layout3(old, now, {6, 9}, 2, 5000), Recovery::LeftAlone, torn},
      {"layout 2", short_torn, layout_table::layout2(short_old, now, 1000, short_kept, short_kept),
       Recovery::PlayedBack, short_old},
      {"layout 2, a count smaller than the body", short_torn,
       layout_table::layout2(short_old, now, 1000, short_kept, short_kept - 1), Recovery::LeftAlone,
       short_torn},
      {"layout 2, a count smaller than the body, with a length that agrees", short_torn,
       layout_table::layout2(short_old, now, 999, short_kept, short_kept - 1), Recovery::LeftAlone,
       short_torn},
      {"layout 2, fewer loaded bytes than the loaded length", short_torn,
       layout_table::layout2(short_old, now, 1000, short_kept - 8, short_kept - 8),
       Recovery::LeftAlone, short_torn},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FakeDisk disk;
    disk.contents = c.directory;
    disk.journals[kJournal] = c.journal;
    // A journal at odds with its own layout is told by its bytes alone, whatever the file holds.
    EXPECT_EQ(decode_journal(c.journal).form,
              c.recovery == Recovery::PlayedBack ? JournalForm::Whole : JournalForm::Foreign);
    EXPECT_EQ(next_start(disk), c.recovery);
    EXPECT_TRUE(same_directory(disk.contents, c.after));
    EXPECT_EQ(disk.journals.count(kJournal), c.recovery == Recovery::LeftAlone ? 1u : 0u);
  }
}

std::string fixture(const char* name) {
  std::string bytes =
      testing_support::read_file(std::string(KORVENT_JOURNAL_FIXTURES) + "/" + name);
  EXPECT_FALSE(bytes.empty()) << name;
  return bytes;
}

// A hot journal that an earlier build left beside a short directory, as that build wrote it: the
// next start puts the directory back, length and all.
TEST(Journal, AHotJournalOfLayoutTwoLeftByAnEarlierBuildIsPlayedBack) {
  const std::string journal = fixture("layout-2.journal");
  const std::string torn = fixture("layout-2-torn.dir");
  const std::string old = fixture("layout-2-old.dir");
  ASSERT_EQ(decode_journal(journal).form, JournalForm::Whole);
  EXPECT_EQ(decode_journal(journal).image.layout, 2u);
  FakeDisk disk;
  disk.contents = torn;
  disk.journals[kJournal] = journal;
  EXPECT_EQ(next_start(disk), Recovery::PlayedBack);
  EXPECT_TRUE(same_directory(disk.contents, old));
  EXPECT_TRUE(disk.journals.empty());
  // Over the directory it was made for, nothing torn, it is of a write-back that never wrote.
  disk.journals[kJournal] = journal;
  EXPECT_EQ(next_start(disk), Recovery::PlayedBack);
  EXPECT_TRUE(same_directory(disk.contents, old));
  // Over another directory it is left alone.
  disk.contents = varied_directory(kDirectorySize);
  disk.journals[kJournal] = journal;
  EXPECT_EQ(next_start(disk), Recovery::LeftAlone);
}

// A directory torn by a write-back cut short half-way through its write of the records: the
// file, what it held before and what the write-back would have made of it, and the journal left
// beside it.
struct TornWriteBack {
  std::string old;
  std::string updated;
  std::string torn;
  std::string journal;
};

TornWriteBack torn_write_back(const std::string& old) {
  TornWriteBack t;
  t.old = old;
  t.updated = exchanged(old);
  FakeDisk disk;
  disk.contents = old;
  // On a full directory the write is 60 records of 128 bytes, 7680 in all, and half of it is 30
  // records. Slot 1 then already holds the old entry 60, while slot 60 still holds its own.
  disk.crash_at_step(DiskStep::Write, 1, 0.5);
  EXPECT_THROW(write_back_exchanged(disk), Crash);
  t.torn = *disk.contents;
  t.journal = disk.journals.at(kJournal);
  // Both checks prove that the tear is real. If the torn file equalled either version, the
  // recovery tests built on it could pass without any recovery.
  EXPECT_NE(t.torn, t.old);
  EXPECT_NE(t.torn, t.updated);
  return t;
}

// The same journal with one field changed, and its checksum made good again: a whole journal
// that names something else.
std::string forged(const std::string& journal, const std::function<void(JournalImage&)>& change) {
  // Decoding and encoding again gives the changed field a matching checksum, so the decoder
  // accepts the journal and the opening's own rules have to refuse it.
  DecodedJournal decoded = decode_journal(journal);
  EXPECT_EQ(decoded.form, JournalForm::Whole);
  change(decoded.image);
  return encode_journal(decoded.image);
}

FileContent planted(EntryKind kind) {
  FileContent content;
  content.kind = kind;
  // One link is the ordinary count; the case about two names raises it itself.
  content.links = 1;
  content.ownership = {1000, 1000, 0600};
  return content;
}

TEST(JournalRules, EveryOpeningJudgesWhatIsUnderTheJournalsNameByTheSameRules) {
  const TornWriteBack t = torn_write_back(varied_directory(kRecordSize * 9));
  const TornWriteBack elsewhere = torn_write_back(varied_directory(kDirectorySize));
  enum class After { AsItWas, Old };
  struct Case {
    const char* what;
    std::function<void(FakeDisk&)> setup;
    Recovery recovery;
    After file;
    bool journal_kept;
  };
  const auto torn_with = [&t](const std::function<void(FakeDisk&)>& more) {
    return [&t, more](FakeDisk& d) {
      d.contents = t.torn;
      d.journals[kJournal] = t.journal;
      if (more) more(d);
    };
  };
  const auto other = [&t](const FileContent& content) {
    return [&t, content](FakeDisk& d) {
      d.contents = t.torn;
      d.others[kJournal] = content;
    };
  };
  FileContent oversize = planted(EntryKind::Regular);
  oversize.size = std::uint64_t{1} << 30;
  oversize.bytes = t.journal + std::string(kLargestJournal, '\0');
  FileContent unreadable = planted(EntryKind::Unreadable);
  unreadable.trouble = "Permission denied";
  const Case cases[] = {
      {"a write-back cut short", torn_with(nullptr), Recovery::PlayedBack, After::Old, false},
      {"cut short, the journal owned by the user the program acts as", torn_with([](FakeDisk& d) {
         d.user = 0;
         d.made_like[kJournal] = {0, 0, 0600};
       }),
       Recovery::PlayedBack, After::Old, false},
      {"a write-back that finished",
       [&t](FakeDisk& d) {
         d.contents = t.updated;
         d.journals[kJournal] = t.journal;
       },
       Recovery::Finished, After::AsItWas, false},
      {"a journal cut short",
       torn_with([&t](FakeDisk& d) { d.journals[kJournal].resize(t.journal.size() - 9); }),
       Recovery::TornRemoved, After::AsItWas, false},
      {"an empty file", torn_with([](FakeDisk& d) { d.journals[kJournal].clear(); }),
       Recovery::NoJournal, After::AsItWas, false},
      {"another user's", torn_with([](FakeDisk& d) {
         d.made_like[kJournal] = {2000, 2000, 0666};
       }),
       Recovery::LeftAlone, After::AsItWas, true},
      {"a record before record 5", torn_with([&t](FakeDisk& d) {
         d.journals[kJournal] =
             forged(t.journal, [](JournalImage& i) { i.changed.front().record = 4; });
       }),
       Recovery::LeftAlone, After::AsItWas, true},
      {"a record past record 64", torn_with([&t](FakeDisk& d) {
         d.journals[kJournal] =
             forged(t.journal, [](JournalImage& i) { i.changed.back().record = 65; });
       }),
       Recovery::LeftAlone, After::AsItWas, true},
      {"a record named twice", torn_with([&t](FakeDisk& d) {
         d.journals[kJournal] = forged(
             t.journal, [](JournalImage& i) { i.changed.insert(i.changed.begin(), i.changed[0]); });
       }),
       Recovery::LeftAlone, After::AsItWas, true},
      {"a length that grows the file", torn_with([&t](FakeDisk& d) {
         d.journals[kJournal] =
             forged(t.journal, [](JournalImage& i) { i.length = std::uint64_t{1} << 40; });
       }),
       Recovery::LeftAlone, After::AsItWas, true},
      {"a loaded length under 128 bytes", torn_with([&t](FakeDisk& d) {
         d.journals[kJournal] = forged(t.journal, [](JournalImage& i) { i.length = 127; });
       }),
       Recovery::LeftAlone, After::AsItWas, true},
      {"a loaded length of 0", torn_with([&t](FakeDisk& d) {
         d.journals[kJournal] = forged(t.journal, [](JournalImage& i) { i.length = 0; });
       }),
       Recovery::LeftAlone, After::AsItWas, true},
      {"records 1-4 without the marker", torn_with([&t](FakeDisk& d) {
         d.journals[kJournal] = forged(t.journal, [](JournalImage& i) { i.head[0] = 'i'; });
         (*d.contents)[0] = 'i';
       }),
       Recovery::LeftAlone, After::AsItWas, true},
      {"another digest of the loaded records", torn_with([&t](FakeDisk& d) {
         d.journals[kJournal] = forged(t.journal, [](JournalImage& i) { ++i.digest; });
       }),
       Recovery::LeftAlone, After::AsItWas, true},
      {"a record the torn write-back did not change, changed since",
       torn_with([](FakeDisk& d) { (*d.contents)[6 * kRecordSize + 7] ^= 1; }), Recovery::LeftAlone,
       After::AsItWas, true},
      {"a byte of a changed record torn, then changed since",
       torn_with([](FakeDisk& d) { (*d.contents)[4 * kRecordSize + 7] ^= 0x55; }),
       Recovery::LeftAlone, After::AsItWas, true},
      {"a byte past the loaded length, in what the write-back grew, changed since",
       torn_with([](FakeDisk& d) { (*d.contents)[3000] ^= 0x55; }), Recovery::LeftAlone,
       After::AsItWas, true},
      {"the file grown past record 64 since",
       torn_with([](FakeDisk& d) { d.contents->resize(kDirectorySize + 10, 'x'); }),
       Recovery::LeftAlone, After::AsItWas, true},
      {"another directory's journal",
       torn_with([&elsewhere](FakeDisk& d) { d.journals[kJournal] = elsewhere.journal; }),
       Recovery::LeftAlone, After::AsItWas, true},
      {"a journal of another file", torn_with([](FakeDisk& d) { d.inode = 555; }),
       Recovery::LeftAlone, After::AsItWas, true},
      {"a journal of a file of the same inode on another device",
       torn_with([](FakeDisk& d) { d.device = 2; }), Recovery::LeftAlone, After::AsItWas, true},
      {"a finished write-back seen through a second name",
       [&t](FakeDisk& d) {
         // The directory, torn, was written back again under its other name, which had no
         // journal, with records of its own: neither those the journal keeps nor its loaded ones.
         d.contents = exchanged(t.torn, 2, 59);
         d.journals[kJournal] = t.journal;
       },
       Recovery::LeftAlone, After::AsItWas, true},
      {"records 1-4 changed since", torn_with([](FakeDisk& d) { (*d.contents)[200] ^= 1; }),
       Recovery::LeftAlone, After::AsItWas, true},
      {"the file cut shorter since",
       torn_with([](FakeDisk& d) { d.contents->resize(kRecordSize * 8); }), Recovery::LeftAlone,
       After::AsItWas, true},
      {"oversize", other(oversize), Recovery::LeftAlone, After::AsItWas, true},
      {"two names", other([&t] {
         FileContent c = planted(EntryKind::Regular);
         c.links = 2;
         c.bytes = t.journal;
         c.size = t.journal.size();
         return c;
       }()),
       Recovery::LeftAlone, After::AsItWas, true},
      {"a FIFO", other(planted(EntryKind::Fifo)), Recovery::LeftAlone, After::AsItWas, true},
      {"a symbolic link", other(planted(EntryKind::SymbolicLink)), Recovery::LeftAlone,
       After::AsItWas, true},
      {"a folder", other(planted(EntryKind::Folder)), Recovery::LeftAlone, After::AsItWas, true},
      {"unreadable", other(unreadable), Recovery::LeftAlone, After::AsItWas, true},
  };
  enum class Opening { Start, Writer, Reader };
  for (const Case& c : cases) {
    for (Opening opening : {Opening::Start, Opening::Writer, Opening::Reader}) {
      SCOPED_TRACE(testing::Message() << c.what << ", opening "
                                      << (opening == Opening::Start    ? "at start-up"
                                          : opening == Opening::Writer ? "for writing"
                                                                       : "for reading"));
      FakeDisk disk;
      c.setup(disk);
      const std::string before = *disk.contents;
      const bool had_journal = disk.journals.count(kJournal) || disk.others.count(kJournal);
      const std::string journal_before =
          disk.journals.count(kJournal) ? disk.journals[kJournal] : "";
      DirectoryFile file(disk);
      std::string reason = "none";
      switch (opening) {
        case Opening::Start:
          EXPECT_EQ(next_start(disk), c.recovery);
          break;
        case Opening::Writer:
          reason = reason_of([&] { file.open(Access::ReadWrite); });
          break;
        case Opening::Reader:
          reason = reason_of([&] { file.open(Access::ReadOnly); });
          break;
      }
      if (opening == Opening::Writer && c.recovery == Recovery::LeftAlone) {
        EXPECT_EQ(reason.rfind("72 KORVENT.DIR-journal ", 0), 0u) << reason;
        EXPECT_NE(reason.find("it is not played back, and left as it is"), std::string::npos);
        EXPECT_FALSE(file.is_open());
      } else {
        EXPECT_EQ(reason, "none");
      }
      if (file.is_open()) {
        file.read_record(9);
        std::string expected = (c.file == After::Old ? t.old : before);
        expected.resize(9 * kRecordSize, '\0');
        EXPECT_EQ(std::string(file.buffer().begin(), file.buffer().end()),
                  expected.substr(8 * kRecordSize))
            << "records are read after the journal is settled";
        file.close();
      }
      EXPECT_TRUE(same_directory(disk.contents, c.file == After::Old ? t.old : before));
      EXPECT_EQ(disk.journals.count(kJournal) + disk.others.count(kJournal),
                c.journal_kept && had_journal ? 1u : 0u);
      if (c.journal_kept && disk.journals.count(kJournal)) {
        EXPECT_EQ(disk.journals[kJournal], journal_before) << "a journal left alone is not written";
      }
      EXPECT_EQ(disk.last_read_limit, kLargestJournal + 1);
      EXPECT_EQ(disk.open_files, 0);
    }
  }
}

// A write-back through the directory file's own calls that exchanges each pair of `pairs`.
void write_back_pairs(FakeDisk& disk, std::initializer_list<std::pair<int, int>> pairs) {
  DirectoryFile file(disk);
  EntryTable entries;
  open_for_writing(file);
  file.load_all_entries(entries);
  for (const auto& [first, second] : pairs) entries.exchange(first, second);
  file.write_back(slot_records(file, entries));
  file.close();
}

// A journal copied aside from a write-back cut short, and put back under its name after later
// write-backs finished: its records still match the file (the last write-back put two of them
// back as they were), but a finished write-back moved the file's generation on, and the journal
// is no longer the file's. Where the file system keeps no generation, the digest and the records
// are all there is to tell, and the journal is played back: that is where the binding cannot hold.
TEST(JournalRules, AnOldJournalBroughtBackDoesNotUndoALaterWriteBack) {
  const std::string old = varied_directory(kDirectorySize);
  for (const bool keeps : {true, false}) {
    SCOPED_TRACE(keeps ? "a file system that keeps the generation" : "one that keeps none");
    FakeDisk disk;
    disk.contents = old;
    disk.keeps_generations = keeps;
    disk.crash_at_step(DiskStep::Write, 1, 0.5);
    EXPECT_THROW(write_back_pairs(disk, {{1, 2}, {3, 4}}), Crash);
    disk.heal();
    const std::string copied = disk.journals.at(kJournal);
    EXPECT_EQ(next_start(disk), Recovery::PlayedBack);
    write_back_pairs(disk, {{1, 2}, {3, 4}});
    write_back_pairs(disk, {{1, 2}});
    const std::string last = *disk.contents;
    EXPECT_EQ(disk.generation, keeps ? std::optional<std::uint64_t>(2) : std::nullopt);
    disk.journals[kJournal] = copied;
    if (!keeps) {
      EXPECT_EQ(next_start(disk), Recovery::PlayedBack);
      EXPECT_TRUE(same_directory(disk.contents, old)) << "the second write-back undone";
      continue;
    }
    EXPECT_EQ(next_start(disk), Recovery::LeftAlone);
    EXPECT_TRUE(same_directory(disk.contents, last));
    DirectoryFile file(disk);
    EXPECT_EQ(reason_of([&] { file.open(Access::ReadWrite); }),
              "72 KORVENT.DIR-journal is of an earlier write-back than the directory's last: it is "
              "not played back, and left as it is");
    EXPECT_EQ(disk.journals.at(kJournal), copied);
  }
}

// The generation moves on once the records are on the disk, before the journal goes: a journal
// left between the two finds the next generation and every record written, and is let go of,
// the file kept; the same journal over a file whose records are not all written is not its own.
// A journal of the earlier layout carries no generation: it is the file's only while the file
// has none.
TEST(JournalRules, AJournalIsTheFilesOnlyUnderItsGenerationOrTheNextWithEveryRecordWritten) {
  const std::string old = varied_directory(kDirectorySize);
  FakeDisk probe;
  probe.contents = old;
  probe.crash_at_step(DiskStep::FileRemove, 1, 0);
  EXPECT_THROW(write_back_pairs(probe, {{1, 60}}), Crash);
  probe.heal();
  ASSERT_EQ(probe.generation, std::optional<std::uint64_t>(1));
  const std::string journal = probe.journals.at(kJournal);
  const std::string written = *probe.contents;
  const TornWriteBack t = torn_write_back(old);
  const struct {
    const char* what;
    std::string file;
    std::string journal;
    std::optional<std::uint64_t> generation;
    Recovery recovery;
  } cases[] = {
      {"the next generation, every record written", written, journal, 1, Recovery::Finished},
      {"the next generation, the records as loaded", old, journal, 1, Recovery::LeftAlone},
      {"two generations on, every record written", written, journal, 2, Recovery::LeftAlone},
      {"the generation it was made under, torn", t.torn, t.journal, std::nullopt,
       Recovery::PlayedBack},
      {"a later generation, torn", t.torn, t.journal, 1, Recovery::LeftAlone},
      {"layout 2, the file without a generation", fixture("layout-2-torn.dir"),
       fixture("layout-2.journal"), std::nullopt, Recovery::PlayedBack},
      {"layout 2, the file with one", fixture("layout-2-torn.dir"), fixture("layout-2.journal"), 1,
       Recovery::LeftAlone},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FakeDisk disk;
    disk.contents = c.file;
    disk.generation = c.generation;
    disk.journals[kJournal] = c.journal;
    EXPECT_EQ(next_start(disk), c.recovery);
    EXPECT_EQ(disk.journals.count(kJournal), c.recovery == Recovery::LeftAlone ? 1u : 0u);
    EXPECT_EQ(disk.generation, c.generation) << "only a finished write-back moves it on";
  }
}

TEST(JournalRules, AJournalWithNoDirectoryBesideItMakesNothing) {
  const TornWriteBack t = torn_write_back(varied_directory(kDirectorySize));
  FakeDisk disk;
  disk.journals[kJournal] = t.journal;
  // Start-up alone must not create the directory just because a journal lies there.
  EXPECT_EQ(next_start(disk), Recovery::NoDirectory);
  EXPECT_FALSE(disk.contents);
  // The move's opening makes the file as always, finds the journal is not its own, and takes the
  // file away again.
  DirectoryFile file(disk);
  FileState state{};
  const std::string reason = reason_of([&] { file.open(Access::ReadWrite); });
  state = file.state();
  // The file just made is empty while the journal records 8192 bytes, and that difference is the
  // ground for the refusal.
  EXPECT_EQ(reason.rfind("72 KORVENT.DIR-journal is of a longer file", 0), 0u) << reason;
  EXPECT_EQ(state, FileState::Removed);
  EXPECT_FALSE(disk.contents);
  EXPECT_EQ(disk.journals.at(kJournal), t.journal);
}

TEST(JournalRules, AJournalThatCannotBeRemovedAfterItsPlaybackIsEmptiedAndIsNoJournalAfter) {
  const TornWriteBack t = torn_write_back(varied_directory(kRecordSize * 9));
  FakeDisk disk;
  disk.contents = t.torn;
  disk.journals[kJournal] = t.journal;
  disk.fail_from(DiskStep::FileRemove, 1, FailureCode::DiskWriteProtect);
  EXPECT_EQ(next_start(disk), Recovery::PlayedBack);
  EXPECT_TRUE(same_directory(disk.contents, t.old));
  EXPECT_EQ(disk.journals.at(kJournal), "");
  // Every later start, and the move, go on as with no journal at all.
  for (int start = 0; start < 2; ++start) EXPECT_EQ(next_start(disk), Recovery::NoJournal);
  DirectoryFile file(disk);
  EXPECT_EQ(reason_of([&] { file.open(Access::ReadWrite); }), "none");
  file.close();
  EXPECT_TRUE(same_directory(disk.contents, t.old));
}

// A listing that finds a journal to play back needs the file for itself: beside another
// reader it ends as in use, and the journal waits for an opening that can play it back.
TEST(JournalRules, AReaderThatCannotHaveTheFileAloneLeavesAHotJournalAndEndsAsInUse) {
  const TornWriteBack t = torn_write_back(varied_directory(kDirectorySize));
  FakeDisk disk;
  disk.contents = t.old;
  DirectoryFile other_reader(disk);
  other_reader.open(Access::ReadOnly);
  *disk.contents = t.torn;
  disk.journals[kJournal] = t.journal;
  DirectoryFile reader(disk);
  EXPECT_EQ(reason_of([&] { reader.open(Access::ReadOnly); }),
            "70 KORVENT.DIR: in use by another korvent-reorg");
  EXPECT_FALSE(reader.is_open());
  EXPECT_EQ(disk.open_files, 1);
  EXPECT_TRUE(same_directory(disk.contents, t.torn));
  EXPECT_EQ(disk.journals.at(kJournal), t.journal);
  other_reader.close();
  reader.open(Access::ReadOnly);
  reader.close();
  EXPECT_TRUE(same_directory(disk.contents, t.old));
  EXPECT_TRUE(disk.journals.empty());
  EXPECT_EQ(disk.accesses.back(), Access::ReadWrite) << "taken again for writing to play back";
}

// Records that are byte for byte what the file holds change nothing but its times: nothing is
// made or written. A file too short to hold them all is still written, and grows to record 64.
TEST(WriteBackStages, RecordsAsLoadedWriteNothingUnlessTheFileIsShort) {
  for (const std::size_t size : {kDirectorySize, kDirectorySize + 50, kDirectorySize - 1}) {
    SCOPED_TRACE(size);
    const std::string old = varied_directory(size);
    FakeDisk disk;
    disk.contents = old;
    DirectoryFile file(disk);
    open_for_writing(file);
    file.write_back(file.load_records());
    file.close();
    EXPECT_EQ(file.state(), size < kDirectorySize ? FileState::Written : FileState::AsLoaded);
    if (size < kDirectorySize) {
      EXPECT_TRUE(same_directory(disk.contents, old + '\0'));
      continue;
    }
    EXPECT_TRUE(same_directory(disk.contents, old));
    EXPECT_EQ(disk.count(DiskStep::Write), 0);
    EXPECT_EQ(disk.count(DiskStep::Reserve), 0);
    EXPECT_EQ(disk.count(DiskStep::FileWrite), 0);
    EXPECT_EQ(disk.count(DiskStep::Flush), 0);
  }
}

TEST(WriteBackStages, TheJournalIsMadeLikeTheDirectoryAndNeverOverAnything) {
  const std::string old = varied_directory(kDirectorySize);
  {
    FakeDisk disk;
    disk.contents = old;
    disk.owner = {1234, 55, 0604};
    disk.before_step = [&disk](DiskStep step) {
      if (step == DiskStep::Write) {
        EXPECT_EQ(disk.made_like.at(kJournal).user, 1234u);
      }
    };
    write_back_exchanged(disk);
    EXPECT_EQ(disk.made_like.at(kJournal).user, 1234u);
    EXPECT_EQ(disk.made_like.at(kJournal).group, 55u);
    EXPECT_EQ(disk.made_like.at(kJournal).permissions, 0604u);
  }
  // Something put under the journal's name after the opening: the write-back writes nothing.
  for (EntryKind kind : {EntryKind::Fifo, EntryKind::Regular, EntryKind::SymbolicLink}) {
    FakeDisk disk;
    disk.contents = old;
    DirectoryFile file(disk);
    EntryTable entries;
    open_for_writing(file);
    file.load_all_entries(entries);
    disk.others[kJournal] = planted(kind);
    EXPECT_EQ(reason_of([&] { file.write_back(slot_records(file, entries)); }),
              "72 KORVENT.DIR-journal: File exists");
    file.close();
    EXPECT_EQ(file.state(), FileState::AsLoaded);
    EXPECT_TRUE(same_directory(disk.contents, old));
    EXPECT_EQ(disk.count(DiskStep::Write), 0);
    EXPECT_EQ(disk.others.count(kJournal), 1u);
  }
}

// Records on disk no longer those loaded: by default nothing is written; a rebase gives the
// records to write instead, and the journal then keeps the records found as the loaded ones.
TEST(WriteBackStages, ARebaseGivesTheRecordsToWriteOverAnotherProgramsChange) {
  const std::string old = varied_directory(kDirectorySize);
  std::string theirs = old;
  theirs[20 * kRecordSize + 3] = 'Z';
  for (bool rebasing : {false, true}) {
    SCOPED_TRACE(rebasing);
    FakeDisk disk;
    disk.contents = old;
    DirectoryFile file(disk);
    EntryTable entries;
    open_for_writing(file);
    file.load_all_entries(entries);
    EntryRecords seen_loaded{};
    EntryRecords seen_on_disk{};
    EntryRecords instead{};
    for (Record& r : instead) r.fill('r');
    if (rebasing) {
      file.set_rebase([&](const LoadedEntries& loaded, const DirectoryImage& now) {
        seen_loaded = loaded.entries;
        seen_on_disk = now.entries;
        return std::optional<EntryRecords>(instead);
      });
    }
    *disk.contents = theirs;
    const std::string reason = reason_of([&] {
      file.write_back(slot_records(file, entries));
      file.close();
    });
    if (!rebasing) {
      EXPECT_EQ(reason, "72 KORVENT.DIR was changed by another program since it was read");
      EXPECT_TRUE(same_directory(disk.contents, theirs));
      continue;
    }
    EXPECT_EQ(reason, "none");
    EXPECT_EQ(seen_loaded[0][0], static_cast<std::uint8_t>(old[512]));
    EXPECT_EQ(seen_on_disk[16][3], 'Z');
    EXPECT_EQ(disk.contents->substr(0, 512), old.substr(0, 512));
    EXPECT_EQ(disk.contents->substr(512), std::string(kEntriesSize, 'r'));
    EXPECT_EQ(file.state(), FileState::Written);
  }
}

// Another program's file put under the journal's name while the journal is in use, before its
// removal: at the write-back's sync, or at the playback's. It stays, the directory is what the
// run made of it, and the run tells it in one line.
TEST(JournalRemoval, OnlyTheJournalThatWasMadeOrJudgedIsRemoved) {
  const TornWriteBack t = torn_write_back(varied_directory(kDirectorySize));
  const std::string told =
      "KORVENT.DIR-journal was not the journal of this run: another file was put under its name "
      "meanwhile; it is left as it is";
  for (const bool playback : {false, true}) {
    SCOPED_TRACE(playback ? "the playback's" : "the write-back's");
    FakeDisk disk;
    disk.contents = playback ? t.torn : t.old;
    if (playback) disk.journals[kJournal] = t.journal;
    FileContent stranger = planted(EntryKind::Regular);
    stranger.device = disk.device;
    stranger.inode = 7;
    stranger.bytes = "someone else's";
    // The first sync is the playback's, or the write-back's of its records.
    bool put = false;
    disk.before_step = [&](DiskStep step) {
      if (step != DiskStep::Flush || put) return;
      put = true;
      disk.journals.erase(kJournal);
      disk.others[kJournal] = stranger;
    };
    if (playback) {
      EXPECT_EQ(next_start(disk), Recovery::PlayedBack);
      EXPECT_EQ(*disk.contents, t.old);
    } else {
      write_back_exchanged(disk);
      EXPECT_EQ(*disk.contents, t.updated);
    }
    ASSERT_TRUE(put);
    ASSERT_EQ(disk.others.count(kJournal), 1u);
    EXPECT_EQ(disk.others.at(kJournal).bytes, "someone else's");
    EXPECT_EQ(disk.told(), std::vector<std::string>{told});
  }
}

// A directory reached through a symbolic link has its journal beside the real file; one that
// an earlier build left beside the link is still played back.
TEST(JournalRemoval, ThroughALinkTheJournalLiesBesideTheRealFile) {
  const TornWriteBack t = torn_write_back(varied_directory(kDirectorySize));
  FakeDisk disk;
  disk.contents = t.old;
  disk.links["KORVENT.DIR"] = "terminal/KORVENT.DIR";
  bool beside_the_file = false;
  disk.before_step = [&](DiskStep step) {
    if (step != DiskStep::Write) return;
    beside_the_file =
        disk.journals.count("terminal/KORVENT.DIR-journal") == 1 && disk.journals.size() == 1;
  };
  write_back_exchanged(disk);
  EXPECT_TRUE(beside_the_file);
  EXPECT_EQ(*disk.contents, t.updated);
  EXPECT_TRUE(disk.journals.empty());

  FakeDisk earlier;
  earlier.links["KORVENT.DIR"] = "terminal/KORVENT.DIR";
  earlier.contents = t.torn;
  earlier.journals[kJournal] = t.journal;
  EXPECT_EQ(next_start(earlier), Recovery::PlayedBack);
  EXPECT_EQ(*earlier.contents, t.old);
  EXPECT_TRUE(earlier.journals.empty());
}

TEST(DirectoryChanged, AnotherProgramsChangeIsNeverOverwritten) {
  const std::string old = varied_directory(kDirectorySize);
  struct Case {
    const char* what;
    std::function<void(FakeDisk&)> change;
  };
  const Case cases[] = {
      {"an entry edited", [](FakeDisk& d) { (*d.contents)[30 * kRecordSize + 3] = 'Z'; }},
      {"trailing bytes of record 64 edited",
       [](FakeDisk& d) { (*d.contents)[kDirectorySize - 1] ^= 1; }},
      {"cut short", [](FakeDisk& d) { d.contents->resize(kRecordSize * 20); }},
      {"renamed or deleted", [](FakeDisk& d) { d.replaced = true; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeDisk disk;
    disk.contents = old;
    DirectoryFile file(disk);
    EntryTable entries;
    open_for_writing(file);
    file.load_all_entries(entries);
    c.change(disk);
    const std::string theirs = *disk.contents;
    EXPECT_EQ(reason_of([&] { file.write_back(slot_records(file, entries)); }),
              "72 KORVENT.DIR was changed by another program since it was read");
    file.close();
    EXPECT_EQ(file.state(), FileState::OtherProgramsVersion);
    EXPECT_TRUE(same_directory(disk.contents, theirs));
    EXPECT_EQ(disk.count(DiskStep::Write), 0);
    EXPECT_TRUE(disk.journals.empty());
  }
  // Bytes after record 64 are not the write-back's: a change there goes through untouched.
  FakeDisk disk;
  disk.contents = varied_directory(kDirectorySize + 100);
  DirectoryFile file(disk);
  EntryTable entries;
  open_for_writing(file);
  file.load_all_entries(entries);
  disk.contents->append("more");
  EXPECT_EQ(reason_of([&] {
              file.write_back(slot_records(file, entries));
              file.close();
            }),
            "none");
  EXPECT_EQ(disk.contents->substr(kDirectorySize + 100), "more");
}

// Entry records that tell where they came from: `mark` in every byte of the image, record n's
// number in its trailing bytes.
EntryRecords marked_records(std::uint8_t mark) {
  EntryRecords records{};
  for (std::size_t i = 0; i < records.size(); ++i) {
    records[i].fill(mark);
    // i counts from zero, so entry 1 carries 0 and entry 60 carries 59. With the image alike in
    // all of them, these bytes are what would show records written in the wrong order.
    std::fill(records[i].begin() + kImageSize, records[i].end(), static_cast<std::uint8_t>(i));
  }
  return records;
}

// Joins the records in slot order into 7680 bytes, which can be compared directly with the file
// from offset 512 on.
std::string entry_bytes(const EntryRecords& records) {
  std::string bytes;
  for (const Record& record : records) bytes.append(record.begin(), record.end());
  return bytes;
}

// A move's way through the file with a rebase set: loaded, changed by `change`, written back.
// Returns the reason of the failure, "none" for none.
struct RebasedRun {
  std::string reason;
  // Zero means the check settled the matter without the rebase; `loaded` and `now` then keep their
  // initial values.
  int asked = 0;
  LoadedEntries loaded;
  DirectoryImage now;
};
RebasedRun run_rebased(FakeDisk& disk, const std::function<void(FakeDisk&)>& change,
                       std::optional<EntryRecords> answer) {
  RebasedRun run;
  DirectoryFile file(disk);
  EntryTable entries;
  open_for_writing(file);
  file.load_all_entries(entries);
  change(disk);
  file.set_rebase([&](const LoadedEntries& loaded, const DirectoryImage& now) {
    ++run.asked;
    run.loaded = loaded;
    run.now = now;
    return answer;
  });
  run.reason = reason_of([&] {
    file.write_back(slot_records(file, entries));
    file.close();
  });
  file.close();
  return run;
}

TEST(DirectoryChanged, AFileChangedInPlaceIsRebasedInTheSameRead) {
  const std::string old = varied_directory(kDirectorySize);
  FakeDisk disk;
  disk.contents = old;
  const auto change = [](FakeDisk& d) {
    (*d.contents)[30 * kRecordSize + 3] = 'Z';
    (*d.contents)[100] = 'H';  // record 1, after the marker
  };
  // The yardstick: a run on a disk of its own where nothing changes, counting the reads of the
  // opening, the loading and the plain check.
  const int reads_without = [&] {
    FakeDisk probe;
    probe.contents = old;
    run_rebased(
        probe, [](FakeDisk&) {}, std::nullopt);
    return probe.count(DiskStep::Read);
  }();
  const RebasedRun run = run_rebased(disk, change, marked_records(0xAB));
  EXPECT_EQ(run.reason, "none");
  EXPECT_EQ(run.asked, 1);
  // The rebase sees both sides: the loaded entries, and the file as it is now.
  EXPECT_EQ(entry_bytes(run.loaded.entries), old.substr(4 * kRecordSize, 60 * kRecordSize));
  EXPECT_EQ(run.loaded.size, kDirectorySize);
  // The rebase is shown the changed header too, although its answer covers the entries alone.
  EXPECT_EQ(run.now.header[100], 'H');
  EXPECT_EQ(run.now.entries[26][3], 'Z');  // record 31 is entry 27
  EXPECT_EQ(run.now.size, kDirectorySize);
  // Its records are written in place of the operation's; records 1-4 stay the other program's.
  EXPECT_EQ(disk.contents->substr(0, 4 * kRecordSize).at(100), 'H');
  // Compares all 60 slots, so the other program's 'Z' must be gone: the rebase's answer replaces
  // entries whole and is responsible for carrying such a change over.
  EXPECT_EQ(disk.contents->substr(4 * kRecordSize), entry_bytes(marked_records(0xAB)));
  EXPECT_TRUE(disk.journals.empty());
  // The check and the rebase take the one read that the check alone takes.
  EXPECT_EQ(disk.count(DiskStep::Read), reads_without);
}

TEST(DirectoryChanged, ARebasedWriteBackCutShortPutsBackTheOtherProgramsVersion) {
  const std::string old = varied_directory(kDirectorySize);
  std::string theirs;
  for (const bool crash : {false, true}) {
    SCOPED_TRACE(crash ? "a crash at the first record write" : "the first record write fails");
    FakeDisk disk;
    disk.contents = old;
    const auto change = [&theirs](FakeDisk& d) {
      (*d.contents)[30 * kRecordSize + 3] = 'Z';
      theirs = *d.contents;
      d.fail_at(DiskStep::Write, 1, FailureCode::DiskMediaError, "fault");
    };
    if (crash) {
      disk.before_step = [&disk](DiskStep step) {
        if (step == DiskStep::Write && disk.count(DiskStep::Write) == 0) throw Crash{};
      };
      EXPECT_THROW(run_rebased(disk, change, marked_records(0xAB)), Crash);
      disk.before_step = nullptr;
      disk.heal();
      EXPECT_EQ(next_start(disk), Recovery::PlayedBack);
    } else {
      EXPECT_EQ(run_rebased(disk, change, marked_records(0xAB)).reason, "72 fault");
    }
    EXPECT_TRUE(same_directory(disk.contents, theirs));
    EXPECT_TRUE(disk.journals.empty());
  }
}

TEST(DirectoryChanged, TheRebaseDecidesOnlyWhatTheCheckWouldRefuse) {
  const std::string old = varied_directory(kDirectorySize);
  const std::string guard = "72 KORVENT.DIR was changed by another program since it was read";
  const struct {
    const char* what;
    std::function<void(FakeDisk&)> change;
    std::optional<EntryRecords> answer;
    int asked;
    const char* reason;
  } cases[] = {
      {"nothing changed", [](FakeDisk&) {}, std::nullopt, 0, "none"},
      {"a byte of records 1-4 other than the marker", [](FakeDisk& d) { (*d.contents)[200] ^= 1; },
       std::nullopt, 0, "none"},
      {"bytes after record 64", [](FakeDisk& d) { d.contents->append("tail"); }, std::nullopt, 0,
       "none"},
      {"the marker gone", [](FakeDisk& d) { (*d.contents)[0] = 'i'; }, std::nullopt, 1,
       guard.c_str()},
      {"an entry changed, the rebase says overlap",
       [](FakeDisk& d) { (*d.contents)[30 * kRecordSize] ^= 1; }, std::nullopt, 1, guard.c_str()},
      {"cut short", [](FakeDisk& d) { d.contents->resize(kRecordSize * 20); }, std::nullopt, 1,
       guard.c_str()},
      // Another file under the name: the one open is no longer the directory, and is not rebased.
      {"replaced", [](FakeDisk& d) { d.replaced = true; }, marked_records(1), 0, guard.c_str()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FakeDisk disk;
    disk.contents = old;
    std::string theirs;
    const RebasedRun run = run_rebased(
        disk,
        [&](FakeDisk& d) {
          c.change(d);
          theirs = *d.contents;
        },
        c.answer);
    EXPECT_EQ(run.reason, c.reason);
    EXPECT_EQ(run.asked, c.asked);
    if (run.reason != "none") {
      EXPECT_TRUE(same_directory(disk.contents, theirs));
      EXPECT_EQ(disk.count(DiskStep::Write), 0);
    }
  }
}

}  // namespace
}  // namespace directory
