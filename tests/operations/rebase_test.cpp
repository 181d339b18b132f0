// What the move and the sort write when another program changed the directory file while they
// had it loaded: the move's exchanges carried over onto the file as it is now, or nothing where
// the changes overlap; the sort sorting the entries the file holds now.
#include "operations/rebase.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "operations/directory_bytes.h"

namespace operations_test {
namespace {

using directory::DirectoryImage;
using directory::EntryRecords;
using operations::Exchange;
using operations::Exchanges;

// The directory as a write-back reads it from `file`: zero bytes where the file ends.
DirectoryImage image_of_file(const std::string& file) {
  // Bytes beyond record 64 are dropped and a shorter file is filled up with zeros, so the copies
  // that follow stay inside the string whatever the file's size.
  std::string bytes = file.substr(0, std::min(file.size(), kFullSize));
  bytes.resize(kFullSize, '\0');
  DirectoryImage image;
  // This is the size of the file itself, not of the padded bytes, so a file cut short can be told
  // from one that really holds zeros there.
  image.size = file.size();
  // Only record 1 goes into the header. Records 2 to 4 have no place in the image, so a change to
  // them cannot reach the operations tested here.
  std::copy_n(bytes.begin(), kRecord, image.header.begin());
  for (int entry = 1; entry <= 60; ++entry) {
    std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(entry_offset(entry)), kRecord,
                image.entries[static_cast<std::size_t>(entry - 1)].begin());
  }
  return image;
}

// The entries a load took from `file`.
directory::LoadedEntries loaded_from(const std::string& file) {
  const DirectoryImage image = image_of_file(file);
  // A load keeps the entries and the file's size but not the header, so a rebase can look for the
  // marker only in the image read now.
  return {image.entries, image.size};
}

std::string bytes_of(const directory::Record& record) {
  return {record.begin(), record.end()};
}

// Gives the sixty entries different names, so that an entry taken from the wrong place shows up as
// different bytes.
std::string sixty_names() {
  std::vector<std::string> names;
  for (int n = 1; n <= 60; ++n) names.push_back("Name " + std::to_string(n));
  return directory_of_names(names);
}

// What the file holds now against what was loaded, given as a change made to the loaded bytes.
using Change = std::function<void(std::string& file)>;

void rename_entry(std::string& file, int entry, const char* name) {
  put_image(file, entry, named(name));
}

// In `moved`, an empty list and no value mean different things. An empty list expects all sixty
// entries written, each from its own place; no value expects that nothing is written.
struct RebaseCase {
  const char* what;
  Exchanges exchanges;
  Change change;
  // Entry p written from the entry source[p] of the file as it is now; none for an overlap.
  std::optional<std::vector<std::pair<int, int>>> moved;
  // Two cases replace this full file: one adds 100 bytes after record 64, the other ends before
  // record 12.
  std::string loaded = sixty_names();
};

// Google Test finds this function through the argument's namespace and uses it to show a case by
// its name instead of dumping the struct's bytes.
void PrintTo(const RebaseCase& c, std::ostream* out) {
  *out << c.what;
}

class RebaseExchanges : public testing::TestWithParam<RebaseCase> {};

// Each entry record written: the image of its source on the disk now (a blank entry renewed
// from the 1200-baud template), with the trailing bytes of record 64 as the disk holds it now.
TEST_P(RebaseExchanges, KeepsBothChangesOrWritesNothing) {
  const RebaseCase& c = GetParam();
  std::string now_file = c.loaded;
  // The change is made to a copy, so c.loaded keeps what was read before the other program wrote.
  // The two strings stand for the same file at two moments.
  c.change(now_file);
  const std::optional<EntryRecords> written =
      operations::rebase_exchanges(loaded_from(c.loaded), image_of_file(now_file), c.exchanges);
  if (!c.moved) {
    EXPECT_FALSE(written) << "the changes overlap: nothing may be written";
    // Leaves before `written` is read, since reading through an empty optional is undefined.
    return;
  }
  ASSERT_TRUE(written);
  std::string padded = now_file;
  // Grows a short file but keeps a longer one whole, so the images and the tail of record 64 can
  // be taken at their usual offsets either way.
  padded.resize(std::max(padded.size(), kFullSize), '\0');
  std::vector<int> source(61);
  // Each entry starts as its own source, so `moved` needs to name only those that change place.
  // Index 0 stays unused to let entries count from 1.
  for (int p = 1; p <= 60; ++p) source[static_cast<std::size_t>(p)] = p;
  for (const auto& [to, from] : *c.moved) source[static_cast<std::size_t>(to)] = from;
  for (int p = 1; p <= 60; ++p) {
    SCOPED_TRACE("entry " + std::to_string(p));
    std::string image = image_in(padded, source[static_cast<std::size_t>(p)]);
    // Leading hyphens mark a blank entry: the "-----gone" put into entry 9 is expected back as the
    // 1200-baud blank, not as stored.
    if (image.starts_with("-----")) image = blank_1200();
    EXPECT_EQ(bytes_of((*written)[static_cast<std::size_t>(p - 1)]),
              image + trailing_in(padded, 64));
  }
}

const std::vector<std::pair<int, int>> kOneAndTwo = {{1, 2}, {2, 1}};

// Exchanges apply in order. After {1, 2}, place 1 holds entry 2 and place 2 holds entry 1; {2, 3}
// then puts entry 3 in place 2 and entry 1 in place 3, hence {1, 2}, {2, 3}, {3, 1}. What counts
// is the net move: {3, 17} and {17, 3} cancel out, so a change to entry 3 is kept instead of
// stopping the write. A bad marker stops it even with no exchanges, and so does a file cut short,
// although entries 1 and 2 are still whole.
INSTANTIATE_TEST_SUITE_P(
    Cases, RebaseExchanges,
    testing::Values(RebaseCase{"nothing_changed", {{1, 2}}, [](std::string&) {}, kOneAndTwo},
                    RebaseCase{"no_exchanges_and_an_entry_changed",
                               {},
                               [](std::string& f) { rename_entry(f, 9, "New number"); },
                               std::vector<std::pair<int, int>>{}},
                    RebaseCase{"an_unmoved_entry_changed",
                               {{1, 2}},
                               [](std::string& f) { rename_entry(f, 9, "New number"); },
                               kOneAndTwo},
                    RebaseCase{"an_unmoved_entry_made_blank_is_renewed",
                               {{1, 2}},
                               [](std::string& f) { rename_entry(f, 9, "-----gone"); },
                               kOneAndTwo},
                    RebaseCase{"record_64_tail_changed_entry_60_unmoved",
                               {{1, 2}},
                               [](std::string& f) { f[kFullSize - 1] = 'T'; },
                               kOneAndTwo},
                    RebaseCase{"a_moved_entry_changed",
                               {{1, 2}},
                               [](std::string& f) { rename_entry(f, 2, "New number"); },
                               std::nullopt},
                    RebaseCase{"only_the_tail_of_a_moved_entry_changed",
                               {{1, 2}},
                               [](std::string& f) { f[entry_offset(2) + kImage] ^= 1; },
                               std::nullopt},
                    RebaseCase{"the_marker_changed",
                               {{1, 2}},
                               [](std::string& f) { f[9] = 'X'; },
                               std::nullopt},
                    RebaseCase{"the_marker_in_lower_case",
                               {},
                               [](std::string& f) { f.replace(0, 10, "initialiii"); },
                               std::nullopt},
                    RebaseCase{"other_bytes_of_records_1_to_4_changed",
                               {{1, 2}},
                               [](std::string& f) {
                                 // None of these three bytes belongs to the marker or to an entry,
                                 // so they must not stop the exchange.
                                 f[10] = 'X';  // the header's name after the marker
                                 f[record_offset(2) + 30] = '9';      // a reserved record's command
                                 f[record_offset(4) + 127] = '\x7F';  // trailing bytes of record 4
                               },
                               kOneAndTwo},
                    RebaseCase{"the_file_cut_short",
                               {{1, 2}},
                               [](std::string& f) { f.resize(record_offset(30)); },
                               std::nullopt},
                    RebaseCase{"bytes_after_record_64_cut_away",
                               {{1, 2}},
                               [](std::string& f) { f.resize(kFullSize); },
                               kOneAndTwo,
                               sixty_names() + std::string(100, 'T')},
                    RebaseCase{"a_short_file_filled_by_the_other_program",
                               {{1, 2}},
                               [](std::string& f) {
                                 // The loaded file ended after record 11, so entry 30 was read as
                                 // zeros. Filling the file up leaves entries 1 and 2 as loaded, so
                                 // the exchange still stands, and the added entry must come
                                 // through with it.
                                 f.resize(kFullSize, '\0');
                                 rename_entry(f, 30, "Added");
                               },
                               kOneAndTwo,
                               sixty_names().substr(0, record_offset(12))},
                    RebaseCase{"one_entry_moved_twice_another_changed",
                               {{1, 2}, {2, 3}},
                               [](std::string& f) { rename_entry(f, 10, "New number"); },
                               std::vector<std::pair<int, int>>{{1, 2}, {2, 3}, {3, 1}}},
                    RebaseCase{"one_entry_moved_twice_and_changed",
                               {{1, 2}, {2, 3}},
                               [](std::string& f) { rename_entry(f, 3, "New number"); },
                               std::nullopt},
                    RebaseCase{"exchanged_and_back_again_then_changed",
                               {{3, 17}, {17, 3}},
                               [](std::string& f) { rename_entry(f, 3, "New number"); },
                               std::vector<std::pair<int, int>>{}},
                    RebaseCase{"an_entry_exchanged_with_itself_changed",
                               {{12, 12}},
                               [](std::string& f) { rename_entry(f, 12, "New number"); },
                               std::vector<std::pair<int, int>>{}}),
    [](const testing::TestParamInfo<RebaseCase>& param) { return std::string(param.param.what); });

TEST(ExchangeList, AccountsForTheTableOnlyWhenItHoldsTheExchangesOfTheLoadedEntries) {
  const std::string loaded = sixty_names();
  directory::EntryTable entries;
  for (int n = 1; n <= 60; ++n) entries.slot(n) = image_in(loaded, n);
  entries.exchange(1, 2);
  entries.exchange(2, 60);
  const Exchanges typed = {{1, 2}, {2, 60}};
  // The list must lead from the loaded entries to the table, where place 1 holds Name 2, place 2
  // Name 60 and place 60 Name 1. The first exchange alone leaves Name 60 where it was, and the
  // reverse order puts Name 60 in place 1, so both of those lists are refused.
  EXPECT_TRUE(operations::accounts_for(typed, loaded_from(loaded), entries));
  EXPECT_FALSE(operations::accounts_for(Exchanges{{1, 2}}, loaded_from(loaded), entries));
  EXPECT_FALSE(operations::accounts_for(Exchanges{{2, 60}, {1, 2}}, loaded_from(loaded), entries));
}

// The words follow the list as given, not its net effect: {1, 2} and {2, 1} cancel out, yet both
// are named, each with its numbers in their given order. If no exchange is left to name, the text
// is empty.
TEST(ExchangeList, NamesTheExchangesThatWereNotMade) {
  const struct {
    Exchanges exchanges;
    const char* words;
  } cases[] = {
      {{{1, 2}, {3, 60}}, "entries 1 and 2, 3 and 60 were not exchanged"},
      {{{17, 3}}, "entries 17 and 3 were not exchanged"},
      // An exchange of an entry with itself changes nothing, so nothing of it is lost.
      {{{1, 2}, {5, 5}, {2, 1}}, "entries 1 and 2, 2 and 1 were not exchanged"},
      {{{5, 5}}, ""},
      {{}, ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(operations::not_exchanged(c.exchanges), c.words);
  }
}

TEST(SortAgain, SortsTheEntriesTheFileHoldsNow) {
  std::string now = directory_of_names({"Walter", "Anna"});
  // Bruno stands apart from the other names, so the sort has to gather names from across the blank
  // entries and close the gap.
  put_image(now, 20, named("Bruno"));
  put_image(now, 30, blank_300());
  // Marks the last byte of record 64, so that its tail can be recognised in all sixty records
  // written.
  now[kFullSize - 1] = 'T';
  const std::optional<EntryRecords> written = operations::sort_again(image_of_file(now));
  ASSERT_TRUE(written);
  const std::string trailing = trailing_in(now, 64);
  const std::string expected[] = {named("Anna"), named("Bruno"), named("Walter")};
  for (int p = 1; p <= 60; ++p) {
    SCOPED_TRACE("entry " + std::to_string(p));
    // The three names come first in ascending order. The other 57 places are all expected as the
    // 300-baud blank, though the test itself puts that image only into entry 30.
    const std::string image = p <= 3 ? expected[p - 1] : blank_300();
    EXPECT_EQ(bytes_of((*written)[static_cast<std::size_t>(p - 1)]), image + trailing);
  }
}

TEST(SortAgain, WritesNothingWhenTheFileIsNoLongerAnInitialisedDirectory) {
  std::string now = directory_of_names({"Walter", "Anna"});
  // Only the tenth byte of the marker is wrong, which shows that all ten are compared.
  now.replace(0, 10, "INITIALIIX");
  EXPECT_FALSE(operations::sort_again(image_of_file(now)));
  // An empty file becomes an image of zeros with size 0, so it has no marker either and is refused
  // in the same way.
  EXPECT_FALSE(operations::sort_again(image_of_file("")));
}

}  // namespace
}  // namespace operations_test
