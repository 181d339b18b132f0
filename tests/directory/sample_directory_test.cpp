// The sample-directory tool: an initialised directory with commands, named and blank entries,
// and never an existing file overwritten.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "directory/directory_file.h"
#include "support/fake_disk.h"
#include "support/fakes.h"
#include "support/files.h"
#include "support/temp_folder.h"

namespace directory {
namespace {

namespace fs = std::filesystem;
using testing_support::read_file;

// Each test runs the tool as a separate process, so it judges the tool by two things: the exit
// status and the file left on disk.
class SampleDirectoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A skip in SetUp keeps the test body from running, so run_tool is not reached with an empty
    // tool_.
    const char* tool = std::getenv("KORVENT_SAMPLE_TOOL");
    if (tool == nullptr) GTEST_SKIP() << "KORVENT_SAMPLE_TOOL is not set (run through ctest)";
    tool_ = tool;
  }

  int run_tool(const fs::path& path) {
    // The quotes keep a path with spaces in one argument. Standard error is dropped because one
    // test provokes a refusal on purpose.
    const std::string command = "'" + tool_ + "' '" + path.string() + "' 2>/dev/null";
    return std::system(command.c_str());
  }

  std::string tool_;
  // A folder of the test's own: tests of this suite may run at the same time.
  testing_support::TempFolder folder_{"korvent-sample"};
};

TEST_F(SampleDirectoryTest, WritesAnInitialisedDirectoryOfMixedEntries) {
  // The test does not make the "demo" folder itself.
  const fs::path path = folder_ / "demo" / "KORVENT.DIR";
  ASSERT_EQ(run_tool(path), 0);
  testing_support::FakeDisk disk;
  disk.contents = read_file(path);
  ASSERT_EQ(disk.contents->size(), kDirectorySize);

  DirectoryFile file(disk);
  file.open(Access::ReadOnly);
  EXPECT_TRUE(file.check_header());
  file.read_record(2);
  // The phone field is right-aligned: 32 spaces and 4 letters fill its 36 characters, and the
  // length field counts just the 4.
  EXPECT_EQ(read_text(file.buffer(), field::kPhone), std::string(32, ' ') + "ATDT");
  EXPECT_EQ(read_int(file.buffer(), field::kPhoneLength), 4);
  for (int r : {3, 4}) {
    file.read_record(r);
    EXPECT_EQ(read_text(file.buffer(), field::kPhone), std::string(36, ' '));
    EXPECT_EQ(read_int(file.buffer(), field::kPhoneLength), 0);
  }

  int blanks_1200 = 0, blanks_300 = 0, named = 0, with_pc_letters = 0;
  bool blank_seen = false, named_after_blank = false;
  for (int r = 5; r <= kRecordCount; ++r) {
    file.read_record(r);
    const std::string name = read_text(file.buffer(), field::kName);
    if (is_blank_entry(name)) {
      blank_seen = true;
      (read_text(file.buffer(), field::kBaud) == "1200" ? blanks_1200 : blanks_300)++;
      continue;
    }
    ++named;
    // Turns true at the first named entry that follows a blank one, and stays true.
    named_after_blank = named_after_blank || blank_seen;
    // Plain char may be signed, and 0x80 and above would then compare as negative; the cast
    // prevents that.
    for (char c : name) with_pc_letters += static_cast<unsigned char>(c) >= 0x80 ? 1 : 0;
  }
  EXPECT_GE(named, 20);
  EXPECT_GT(blanks_1200, 0);
  EXPECT_GT(blanks_300, 0);
  EXPECT_TRUE(named_after_blank);  // not already in the order the sort would give
  EXPECT_GE(with_pc_letters, 4);
}

TEST_F(SampleDirectoryTest, NeverOverwritesAnExistingFile) {
  fs::create_directories(folder_.path());
  const fs::path path = folder_ / "KORVENT.DIR";
  // The temporary stream closes at the end of this statement, so the bytes are in the file before
  // the tool starts.
  std::ofstream(path) << "mine";
  EXPECT_NE(run_tool(path), 0);
  EXPECT_EQ(read_file(path), "mine");
}

// The tool's own options: its usage on standard output, an unknown option refused; neither
// makes a file, not even one named like the option.
TEST_F(SampleDirectoryTest, HelpShowsTheUsageAndAnUnknownOptionIsRefused) {
  fs::create_directories(folder_.path());
  const struct {
    const char* arguments;
    int status;
    const char* on_stdout;
  } cases[] = {
      {"--help", 0, "Usage: make-sample-directory PATH"},
      {"-h", 0, "Usage: make-sample-directory PATH"},
      {"--colour", 2, ""},
      {"-x KORVENT.DIR", 2, ""},
      {"", 2, ""},
      {"one two", 2, ""},
  };
  for (const auto& c : cases) {
    const fs::path out = folder_ / "out.txt";
    const std::string command = "cd '" + folder_.path().string() + "' && '" + tool_ + "' " +
                                c.arguments + " >out.txt 2>/dev/null";
    const int result = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(result)) << c.arguments;
    EXPECT_EQ(WEXITSTATUS(result), c.status) << c.arguments;
    EXPECT_TRUE(read_file(out).starts_with(c.on_stdout)) << c.arguments << ": " << read_file(out);
    fs::remove(out);
    EXPECT_TRUE(fs::is_empty(folder_.path())) << c.arguments << ": a file was made";
  }
  // After "--" a name that begins with "-" is a path like any other.
  const std::string command =
      "cd '" + folder_.path().string() + "' && '" + tool_ + "' -- --help 2>/dev/null";
  EXPECT_EQ(std::system(command.c_str()), 0);
  EXPECT_EQ(fs::file_size(folder_ / "--help"), kDirectorySize);
}

}  // namespace
}  // namespace directory
