// What the power-cut model lets a file system hold after a short record of calls: the folders
// reached by every choice at the end of the record, against those POSIX allows.
#include "crash_model.h"

#include <gtest/gtest.h>

#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "call_log.h"

namespace crash_states {
namespace {

// One record and the whole set of folders it may end in. `possible` is compared for equality, so a
// folder left out fails the case just as one too many does.
struct ModelCase {
  const char* name;
  Folder before;
  const char* calls;  // lines of the call recorder
  std::set<Folder> possible;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in place of its
// raw bytes.
void PrintTo(const ModelCase& c, std::ostream* out) {
  *out << c.name;
}

// Different choices may give the same folder, and the set merges them. `choices_at` tries every
// combination only while few changes are open, so a record in the table must stay short for its
// `possible` to be reached in full.
std::set<Folder> folders_at_the_end(const CrashModel& model) {
  std::set<Folder> folders;
  for (const std::vector<bool>& kept : choices_at(model, model.calls())) {
    folders.insert(model.after_power_cut(model.calls(), kept));
  }
  return folders;
}

// Must stay above `kModelCases`: both are built at run time, in the order they stand, and the
// table copies this string.
const std::string kBlock(kBlockSize, 'a');

// Written bytes are in hex: `6a` is "j". In the block boundary case, `write 3 511 6262` puts one
// "b" at 511 and one at 512, the first byte of the next block, so two parts kept or lost make four
// folders. In the cut case, the write alone puts "c" where "c" already was, so four combinations
// make only three folders.
const ModelCase kModelCases[] = {
    {"FileSyncedButNotItsFolderMayVanish",
     {},
     "open J 3 66\nwrite 3 0 6a\nfsync 3\nclose 3\n",
     {{}, {{"J", "j"}}}},
    {"FileAndFolderSyncedStay",
     {},
     "open J 3 66\nwrite 3 0 6a\nfsync 3\nclose 3\nopen . 4 0\nfsync 4\n",
     {{{"J", "j"}}}},
    {"FolderSyncedBeforeTheDataKeepsTheNameOnly",
     {},
     "open J 3 66\nopen . 4 0\nfsync 4\nwrite 3 0 6a\n",
     {{{"J", ""}}, {{"J", "j"}}}},
    {"WriteAcrossABlockBoundaryIsKeptBlockByBlock",
     {{"F", kBlock + kBlock}},
     "open F 3 2\nwrite 3 511 6262\n",
     {{{"F", kBlock + kBlock}},
      {{"F", kBlock.substr(0, 511) + "b" + kBlock}},
      {{"F", kBlock + "b" + kBlock.substr(1)}},
      {{"F", kBlock.substr(0, 511) + "bb" + kBlock.substr(1)}}}},
    {"RemovalNotSyncedMayBeUndone", {{"F", "x"}}, "unlink F\n", {{{"F", "x"}}, {}}},
    {"RemovalSyncedStays", {{"F", "x"}}, "unlink F\nopen . 4 0\nfsync 4\n", {{}}},
    {"RenameNotSyncedMayBeUndone", {{"A", "x"}}, "rename A B\n", {{{"A", "x"}}, {{"B", "x"}}}},
    {"SyncThroughACopyOfTheDescriptor",
     {{"F", "x"}},
     "open F 3 2\ndup 3 5\nwrite 3 0 79\nclose 3\nfdatasync 5\n",
     {{{"F", "y"}}}},
    {"FileSyncDoesNotSyncAnotherFile",
     {{"F", "x"}, {"G", "x"}},
     "open F 3 2\nopen G 4 2\nwrite 3 0 79\nwrite 4 0 79\nfsync 3\n",
     {{{"F", "y"}, {"G", "x"}}, {{"F", "y"}, {"G", "y"}}}},
    {"WriteOfTheBytesThereIsNoChoice", {{"F", "x"}}, "open F 3 2\nwrite 3 0 78\n", {{{"F", "x"}}}},
    {"CutThenWriteBeyondLeavesZerosOrTheOldBytes",
     {{"F", "abc"}},
     "open F 3 2\ntruncate 3 1\nwrite 3 2 63\n",
     {{{"F", "abc"}}, {{"F", "a"}}, {{"F", std::string("a\0c", 3)}}}},
    {"SyncOfEverything",
     {{"F", "x"}},
     "open F 3 2\nwrite 3 0 79\nunlink G\nsync\n",
     {{{"F", "y"}}}},
};

class CrashModelCases : public testing::TestWithParam<ModelCase> {};

TEST_P(CrashModelCases, LeavesExactlyTheFoldersAllowed) {
  const ModelCase& c = GetParam();
  const CrashModel model(c.before, read_call_log(c.calls));
  EXPECT_EQ(folders_at_the_end(model), c.possible);
}

INSTANTIATE_TEST_SUITE_P(Records, CrashModelCases, testing::ValuesIn(kModelCases),
                         [](const testing::TestParamInfo<ModelCase>& param) {
                           // GoogleTest takes only letters, digits and underscores here, and each
                           // name once.
                           return std::string(param.param.name);
                         });

// Twenty writes at different offsets would make 2^20 combinations, so the choices have to be
// drawn.
TEST(CrashModel, ManyChangesOpenAreDrawnTheSameWayEveryTime) {
  std::string calls = "open F 3 2\n";
  for (int i = 0; i < 20; ++i) calls += "write 3 " + std::to_string(i) + " 79\n";
  const CrashModel model({{"F", std::string(20, 'x')}}, read_call_log(calls));
  const std::vector<std::vector<bool>> first = choices_at(model, model.calls());
  EXPECT_LT(first.size(), 64U);
  EXPECT_GT(folders_at_the_end(model).size(), 8U);
  EXPECT_EQ(choices_at(model, model.calls()), first);
}

// The last two lines fail in the reader itself: half a hex byte, and a call it does not know.
TEST(CrashModel, CallsItCannotFollowAreRefused) {
  EXPECT_THROW(CrashModel({}, read_call_log("unknown link\n")), std::runtime_error);
  EXPECT_THROW(CrashModel({}, read_call_log("open F 3 2\n")), std::runtime_error);
  EXPECT_THROW(CrashModel({}, read_call_log("write 3 0 79\n")), std::runtime_error);
  EXPECT_THROW(read_call_log("write 3 0 7\n"), std::runtime_error);
  EXPECT_THROW(read_call_log("chmod F\n"), std::runtime_error);
}

}  // namespace
}  // namespace crash_states
