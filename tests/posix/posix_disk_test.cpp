// The directory file on real files: creation, the letter-case match, names that are no regular
// file, links and modes kept, and, where the machine lets a test mount a file system of its own,
// a full disk and a write-protected one.
#include "posix/posix_disk.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <ios>
#include <optional>
#include <string>
#include <vector>

#include "directory/directory_file.h"
#include "directory/journal.h"
#include "support/entry_records.h"
#include "support/fakes.h"
#include "support/files.h"
#include "support/same_directory.h"
#include "support/temp_folder.h"
#include "trap/failure.h"

using testing_support::same_directory;

namespace platform {
namespace {

namespace fs = std::filesystem;
using directory::kDirectorySize;
using directory::kRecordSize;
using testing_support::read_file;
using testing_support::write_file;

std::span<const std::uint8_t> as_bytes(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// The failure code `action` raises; no value when it raises none.
std::optional<int> failure_of(const std::function<void()>& action) {
  try {
    action();
  } catch (const trap::Failure& failure) {
    return failure.code();
  }
  return std::nullopt;
}

// The code and the reason of the failure `action` raises.
std::pair<int, std::string> failure_and_reason(const std::function<void()>& action) {
  try {
    action();
  } catch (const trap::Failure& failure) {
    return {failure.code(), failure.reason()};
  }
  return {0, ""};
}

// The write-back of `entries` stopped dead as its records go to `name`, as a crash would, with
// half of them on the disk: the journal made, the changed records among the first thirty written.
void cut_short_half_way(directory::Disk& disk, directory::DirectoryFile& file,
                        const directory::EntryTable& entries, const std::string& name) {
  struct Stop {};
  const std::string journal = name + "-journal";
  disk.set_before_slow_step([&journal] {
    if (fs::exists(journal)) throw Stop{};
  });
  EXPECT_THROW(file.write_back(testing_support::slot_records(file, entries)), Stop);
  disk.set_before_slow_step([] {});
  const directory::DecodedJournal decoded = directory::decode_journal(read_file(journal));
  ASSERT_EQ(decoded.form, directory::JournalForm::Whole);
  std::fstream out(name, std::ios::in | std::ios::out | std::ios::binary);
  for (const directory::ChangedRecord& change : decoded.image.changed) {
    if (change.record > 34) break;
    out.seekp(static_cast<std::streamoff>((change.record - 1) * kRecordSize));
    out.write(change.written.data(), static_cast<std::streamsize>(kRecordSize));
  }
}

// What a start does before the menu: the directory opened as the listing opens it (never made),
// its journal settled, and the directory closed again.
directory::Recovery settle_at_start(directory::Disk& disk) {
  directory::Settled settled = directory::open_and_settle(disk, directory::kDirectoryFileName,
                                                          directory::Access::ReadIfPresent);
  if (settled.file) settled.file->close();
  return settled.recovery;
}

// A directory of the test's own, made the current directory for the test's length.
class PosixDiskTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = fs::current_path();
    fs::current_path(folder_.path());
  }
  void TearDown() override { fs::current_path(previous_); }

  std::optional<int> open_failure() {
    return failure_of([this] { (void)disk_.open("KORVENT.DIR", directory::Access::ReadWrite); });
  }

  PosixDisk disk_;
  testing_support::TempFolder folder_{"korvent-disk"};
  fs::path previous_;
};

TEST_F(PosixDiskTest, MissingFileIsCreatedEmptyUnderTheUmask) {
  const mode_t old_mask = ::umask(027);
  auto file = disk_.open("KORVENT.DIR", directory::Access::ReadWrite).file;
  ::umask(old_mask);
  ASSERT_TRUE(file);
  file->close();
  struct stat status {};
  ASSERT_EQ(::stat("KORVENT.DIR", &status), 0);
  EXPECT_TRUE(S_ISREG(status.st_mode));
  EXPECT_EQ(status.st_size, 0);
  EXPECT_EQ(status.st_mode & 0777, 0640u);
}

TEST_F(PosixDiskTest, ReadsWritesAndReservesWithoutChangingWhatCanBeRead) {
  write_file("KORVENT.DIR", std::string(200, 'a'));
  auto file = disk_.open("KORVENT.DIR", directory::Access::ReadWrite).file;
  EXPECT_TRUE(
      same_directory(read_file("KORVENT.DIR"), std::string(200, 'a')));  // opening never truncates

  std::uint8_t record[kRecordSize];
  EXPECT_EQ(file->read_at(128, record), 72u);  // cut short by the end
  EXPECT_EQ(record[71], 'a');
  EXPECT_EQ(file->read_at(8064, record), 0u);  // beyond the end

  file->reserve(kDirectorySize);
  EXPECT_TRUE(same_directory(read_file("KORVENT.DIR"), std::string(200, 'a')));

  file->write_at(512, as_bytes(std::string(128, 'b')));
  file->flush();
  file->close();
  file->close();  // a second close does nothing
  const std::string after = read_file("KORVENT.DIR");
  EXPECT_EQ(after, std::string(200, 'a') + std::string(312, '\0') + std::string(128, 'b'));
}

TEST_F(PosixDiskTest, NamesThatAreNoRegularFileFailAtOpeningWithoutHanging) {
  // A stalled open would be killed by the alarm rather than hang the run.
  ::alarm(20);
  struct Case {
    const char* what;
    std::function<void()> make;
  };
  const Case cases[] = {
      {"directory", [] { fs::create_directory("KORVENT.DIR"); }},
      {"FIFO", [] { ASSERT_EQ(::mkfifo("KORVENT.DIR", 0666), 0); }},
      {"socket",
       [] {
         const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
         sockaddr_un address{};
         address.sun_family = AF_UNIX;
         std::strcpy(address.sun_path, "KORVENT.DIR");
         ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
         ::close(fd);
       }},
      {"symbolic link loop", [] { fs::create_symlink("KORVENT.DIR", "KORVENT.DIR"); }},
      {"link to a device", [] { fs::create_symlink("/dev/null", "KORVENT.DIR"); }},
      {"dangling symbolic link", [] { fs::create_symlink("nowhere/KORVENT.DIR", "KORVENT.DIR"); }},
      {"dangling symbolic link into this folder",
       [] { fs::create_symlink("made-through-the-link", "KORVENT.DIR"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all("KORVENT.DIR");
    c.make();
    EXPECT_TRUE(open_failure().has_value());
    EXPECT_FALSE(fs::exists("nowhere"));
    EXPECT_FALSE(fs::exists(fs::symlink_status("made-through-the-link")));
  }
  ::alarm(0);
}

TEST_F(PosixDiskTest, SymbolicLinkToARegularFileIsFollowed) {
  write_file("real.dir", "INITIALIII");
  fs::create_symlink("real.dir", "KORVENT.DIR");
  auto file = disk_.open("KORVENT.DIR", directory::Access::ReadWrite).file;
  file->write_at(10, as_bytes("x"));
  file->close();
  EXPECT_TRUE(fs::is_symlink("KORVENT.DIR"));
  EXPECT_TRUE(same_directory(read_file("real.dir"), "INITIALIIIx"));
}

// A directory reached through a symbolic link (a chain of them, one relative to its own folder)
// gets its journal beside the real file, where a run started there, or through another link,
// finds it; the link stays a link.
TEST_F(PosixDiskTest, TheJournalOfALinkedDirectoryLiesBesideTheRealFile) {
  fs::create_directories("terminal/links");
  std::string before = "INITIALIII";
  for (std::size_t o = before.size(); o < kDirectorySize; ++o) {
    before.push_back(static_cast<char>(o * 13 % 251 + 1));
  }
  write_file("terminal/KORVENT.DIR", before);
  fs::create_symlink("../KORVENT.DIR", "terminal/links/hop");
  fs::create_symlink("terminal/links/hop", "KORVENT.DIR");
  {
    directory::DirectoryFile file(disk_);
    directory::EntryTable entries;
    file.open(directory::Access::ReadWrite);
    file.load_all_entries(entries);
    entries.exchange(1, 60);
    EXPECT_EQ(disk_.real_name("KORVENT.DIR"), "terminal/links/../KORVENT.DIR");
    cut_short_half_way(disk_, file, entries, "terminal/KORVENT.DIR");
  }
  EXPECT_TRUE(fs::exists("terminal/KORVENT.DIR-journal"));
  EXPECT_FALSE(fs::exists(fs::symlink_status("KORVENT.DIR-journal")));
  EXPECT_TRUE(fs::is_symlink("KORVENT.DIR"));
  // A run in the real file's own folder puts it back.
  fs::current_path("terminal");
  PosixDisk there;
  EXPECT_EQ(settle_at_start(there), directory::Recovery::PlayedBack);
  fs::current_path("..");
  EXPECT_EQ(read_file("terminal/KORVENT.DIR"), before);
  EXPECT_FALSE(fs::exists("terminal/KORVENT.DIR-journal"));
}

// A journal an earlier build left beside the link is still found, and played back.
TEST_F(PosixDiskTest, AJournalBesideTheLinkIsStillPlayedBack) {
  fs::create_directory("terminal");
  std::string before = "INITIALIII";
  for (std::size_t o = before.size(); o < kDirectorySize; ++o) {
    before.push_back(static_cast<char>(o * 7 % 251 + 1));
  }
  write_file("terminal/KORVENT.DIR", before);
  {
    directory::DirectoryFile file(disk_);
    directory::EntryTable entries;
    fs::current_path("terminal");
    file.open(directory::Access::ReadWrite);
    file.load_all_entries(entries);
    entries.exchange(1, 60);
    cut_short_half_way(disk_, file, entries, "KORVENT.DIR");
    fs::current_path("..");
  }
  fs::rename("terminal/KORVENT.DIR-journal", "KORVENT.DIR-journal");
  fs::create_symlink("terminal/KORVENT.DIR", "KORVENT.DIR");
  EXPECT_EQ(settle_at_start(disk_), directory::Recovery::PlayedBack);
  EXPECT_EQ(read_file("terminal/KORVENT.DIR"), before);
  EXPECT_FALSE(fs::exists("KORVENT.DIR-journal"));
  EXPECT_TRUE(fs::is_symlink("KORVENT.DIR"));
}

// In a sticky folder that anyone may write, a link of a third user is never followed, for
// reading or writing; one of the folder's owner or of the user running is.
TEST_F(PosixDiskTest, ALinkOfAnotherUserInASharedStickyFolderIsNotFollowed) {
  if (::geteuid() != 0) GTEST_SKIP() << "giving files to other users needs root";
  constexpr uid_t kStranger = 54321;
  constexpr uid_t kFolderOwner = 54322;
  fs::create_directory("shared");
  ASSERT_EQ(::chmod("shared", 01777), 0);
  write_file("real.dir", "INITIALIII");
  fs::create_symlink("../real.dir", "shared/KORVENT.DIR");
  fs::current_path("shared");
  const struct {
    uid_t link_owner;
    uid_t folder_owner;
    bool followed;
  } cases[] = {
      {kStranger, 0, false},
      {kStranger, kFolderOwner, false},
      {kFolderOwner, kFolderOwner, true},
      {0, kFolderOwner, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.link_owner) + " in a folder of " +
                 std::to_string(c.folder_owner));
    ASSERT_EQ(::lchown("KORVENT.DIR", c.link_owner, c.link_owner), 0);
    ASSERT_EQ(::chown(".", c.folder_owner, c.folder_owner), 0);
    for (const directory::Access access :
         {directory::Access::ReadWrite, directory::Access::ReadOnly}) {
      const auto [code, reason] = failure_and_reason([&] { disk_.open("KORVENT.DIR", access); });
      EXPECT_EQ(code, c.followed ? 0 : 70);
      if (!c.followed) {
        EXPECT_EQ(reason,
                  "KORVENT.DIR: a symbolic link of another user in a sticky folder that anyone "
                  "may write is not followed");
      }
    }
  }
  ASSERT_EQ(::chown(".", 0, 0), 0);
  fs::current_path("..");
  EXPECT_EQ(read_file("real.dir"), "INITIALIII");
}

// Where the real file's folder cannot take a journal, the opening for writing fails, before any
// question; the listing still reads.
TEST_F(PosixDiskTest, AnUnwritableFolderOfTheRealFileFailsTheOpeningForWriting) {
  if (::geteuid() == 0) GTEST_SKIP() << "root writes in every folder";
  fs::create_directory("terminal");
  write_file("terminal/KORVENT.DIR", "INITIALIII");
  fs::create_symlink("terminal/KORVENT.DIR", "KORVENT.DIR");
  ASSERT_EQ(::chmod("terminal", 0555), 0);
  const auto [code, reason] =
      failure_and_reason([&] { disk_.open("KORVENT.DIR", directory::Access::ReadWrite); });
  EXPECT_EQ(code, 70);
  EXPECT_EQ(reason, "no journal can be made beside terminal/KORVENT.DIR (Permission denied)");
  EXPECT_NO_THROW(disk_.open("KORVENT.DIR", directory::Access::ReadOnly));
  ASSERT_EQ(::chmod("terminal", 0755), 0);
}

TEST_F(PosixDiskTest, NameInOtherLetterCaseIsUsedWhenItIsTheOnlyOne) {
  struct Case {
    std::vector<std::string> present;
    std::string opened;  // the name whose file the write reaches
  };
  const Case cases[] = {
      {{"korvent.dir"}, "korvent.dir"},
      {{"Korvent.Dir", "other.dir"}, "Korvent.Dir"},
      {{"KORVENT.DIR", "korvent.dir"}, "KORVENT.DIR"},
      {{"korvent.dir", "Korvent.dir"}, "KORVENT.DIR"},  // two candidates: neither is guessed
      {{"korvent.di"}, "KORVENT.DIR"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.opened);
    for (const auto& entry : fs::directory_iterator(".")) fs::remove_all(entry.path());
    for (const std::string& name : c.present) write_file(name, name);
    auto file = disk_.open("KORVENT.DIR", directory::Access::ReadWrite).file;
    file->write_at(0, as_bytes("#"));
    file->close();
    for (const std::string& name : c.present) {
      EXPECT_EQ(read_file(name)[0] == '#', name == c.opened) << name;
    }
    EXPECT_EQ(fs::exists("KORVENT.DIR"),
              c.opened == "KORVENT.DIR" ||
                  std::count(c.present.begin(), c.present.end(), std::string("KORVENT.DIR")) > 0);
  }
}

TEST_F(PosixDiskTest, RewritingKeepsInodeModeAndHardLinks) {
  write_file("KORVENT.DIR", std::string(kDirectorySize, 'o'));
  ASSERT_EQ(::chmod("KORVENT.DIR", 0604), 0);
  fs::create_hard_link("KORVENT.DIR", "second-name");
  struct stat before {};
  ASSERT_EQ(::stat("KORVENT.DIR", &before), 0);

  auto file = disk_.open("KORVENT.DIR", directory::Access::ReadWrite).file;
  file->reserve(kDirectorySize);
  file->write_at(512, as_bytes(std::string(128, 'n')));
  file->flush();
  file->close();

  struct stat after {};
  ASSERT_EQ(::stat("KORVENT.DIR", &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_mode, before.st_mode);
  EXPECT_EQ(after.st_uid, before.st_uid);
  EXPECT_EQ(after.st_gid, before.st_gid);
  EXPECT_EQ(after.st_nlink, 2u);
  EXPECT_EQ(read_file("second-name").substr(512, 128), std::string(128, 'n'));
}

// Opened for writing, a file that cannot be written fails at once, with the system's words;
// opened for reading it is read, and a write fails.
TEST_F(PosixDiskTest, FileWithoutWritePermissionOpensOnlyForReading) {
  if (::geteuid() == 0) GTEST_SKIP() << "running as root: file permissions do not refuse writes";
  write_file("KORVENT.DIR", "INITIALIII");
  ASSERT_EQ(::chmod("KORVENT.DIR", 0444), 0);
  const auto [code, reason] =
      failure_and_reason([&] { disk_.open("KORVENT.DIR", directory::Access::ReadWrite); });
  EXPECT_EQ(code, 70);
  EXPECT_EQ(reason, "KORVENT.DIR: Permission denied");

  auto opened = disk_.open("KORVENT.DIR", directory::Access::ReadOnly);
  EXPECT_FALSE(opened.created);
  std::uint8_t record[kRecordSize];
  EXPECT_EQ(opened.file->read_at(0, record), 10u);
  EXPECT_EQ(failure_of([&] { opened.file->reserve(kDirectorySize); }), 70);
  EXPECT_EQ(failure_of([&] { opened.file->write_at(512, as_bytes("x")); }), 70);
  EXPECT_TRUE(same_directory(read_file("KORVENT.DIR"), "INITIALIII"));
}

TEST_F(PosixDiskTest, StillNamedUntilTheNameLeadsElsewhereOrNowhere) {
  const struct {
    const char* what;
    std::function<void()> change;
    bool still;
  } cases[] = {
      {"untouched", [] {}, true},
      {"written in place", [] { write_file("KORVENT.DIR", "INITIALIII other"); }, true},
      {"renamed away", [] { fs::rename("KORVENT.DIR", "moved.dir"); }, false},
      {"replaced",
       [] {
         write_file("new.dir", "x");
         fs::rename("new.dir", "KORVENT.DIR");
       },
       false},
      {"deleted", [] { fs::remove("KORVENT.DIR"); }, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (const auto& entry : fs::directory_iterator(".")) fs::remove_all(entry.path());
    write_file("KORVENT.DIR", "INITIALIII");
    auto file = disk_.open("KORVENT.DIR", directory::Access::ReadWrite).file;
    c.change();
    EXPECT_EQ(file->still_named(), c.still);
  }
}

TEST_F(PosixDiskTest, JournalIsMadeLikeTheDirectoryReadWithABoundAndNeverMadeOverAnything) {
  const std::string bytes(5000, 'j');
  const std::string name = "KORVENT.DIR-journal";
  EXPECT_EQ(disk_.read_file(name, 100).kind, directory::EntryKind::Missing);
  const directory::Ownership like{static_cast<std::uint32_t>(::geteuid()),
                                  static_cast<std::uint32_t>(::getegid()), 0640};
  const directory::FileIdentity made = disk_.write_file_durably(name, as_bytes(bytes), like);
  const auto permissions = static_cast<unsigned>(fs::status(name).permissions() & fs::perms::all);
  EXPECT_EQ(permissions, 0640u) << "permissions 0" << std::oct << permissions;
  const directory::FileContent content = disk_.read_file(name, 100);
  EXPECT_EQ(content.kind, directory::EntryKind::Regular);
  EXPECT_EQ(content.bytes, bytes.substr(0, 100));
  EXPECT_EQ(content.size, 5000u);
  EXPECT_EQ(content.links, 1u);
  EXPECT_EQ(content.ownership.user, ::geteuid());
  EXPECT_EQ(content.inode, made.inode);
  // Never made over what is there, and what is there stays as it was.
  EXPECT_EQ(failure_and_reason([&] { disk_.write_file_durably(name, as_bytes("short"), like); }),
            std::make_pair(72, name + ": File exists"));
  EXPECT_EQ(read_file(name), bytes);
  // Emptied in place only while it is the file that was found.
  EXPECT_TRUE(failure_of([&] { disk_.empty_file(name, made.device, made.inode + 1); }));
  EXPECT_EQ(read_file(name), bytes);
  disk_.empty_file(name, made.device, made.inode);
  EXPECT_EQ(read_file(name), "");
  EXPECT_EQ(disk_.remove_file(name, made.device, made.inode).found,
            directory::Removal::Found::TheFile);
  EXPECT_FALSE(fs::exists(name));
  EXPECT_FALSE(fs::exists(directory::aside_name(name)));
  EXPECT_EQ(disk_.remove_file(name, made.device, made.inode).found,
            directory::Removal::Found::Nothing);
  // A link under the journal's name is never written through, nor followed when read.
  fs::create_symlink("elsewhere", name);
  EXPECT_TRUE(failure_of([&] { disk_.write_file_durably(name, as_bytes("x"), like); }));
  EXPECT_FALSE(fs::exists("elsewhere"));
  EXPECT_EQ(disk_.read_file(name, 100).kind, directory::EntryKind::SymbolicLink);
}

TEST_F(PosixDiskTest, JournalOfALowerCaseDirectorySitsBesideItAndPutsItBack) {
  std::string before = "INITIALIII";
  before.resize(kRecordSize * 7 + 30, 'k');
  write_file("korvent.dir", before);
  EXPECT_EQ(disk_.name_in_use("KORVENT.DIR"), "korvent.dir");
  {
    directory::DirectoryFile file(disk_);
    directory::EntryTable entries;
    file.open(directory::Access::ReadWrite);
    ASSERT_TRUE(file.check_header());
    file.load_all_entries(entries);
    // Cut short as a crash would: the journal is on the disk, half the records written.
    cut_short_half_way(disk_, file, entries, "korvent.dir");
    EXPECT_TRUE(fs::exists("korvent.dir-journal"));
    EXPECT_NE(read_file("korvent.dir"), before);
  }
  EXPECT_EQ(settle_at_start(disk_), directory::Recovery::PlayedBack);
  EXPECT_TRUE(same_directory(read_file("korvent.dir"), before));  // bytes and length
  EXPECT_FALSE(fs::exists("korvent.dir-journal"));
  EXPECT_FALSE(fs::exists("KORVENT.DIR"));
}

// A directory whose move was cut short by a crash at its 31st call after the journal was made:
// the journal on the disk, half the records written. Returns what the file held before.
std::string tear_a_write_back(PosixDisk& disk) {
  std::string before = "INITIALIII";
  for (std::size_t o = before.size(); o < kDirectorySize; ++o) {
    before.push_back(static_cast<char>(o * 13 % 251 + 1));
  }
  write_file("KORVENT.DIR", before);
  directory::DirectoryFile file(disk);
  directory::EntryTable entries;
  file.open(directory::Access::ReadWrite);
  file.load_all_entries(entries);
  entries.exchange(1, 60);
  cut_short_half_way(disk, file, entries, "KORVENT.DIR");
  EXPECT_TRUE(fs::exists("KORVENT.DIR-journal"));
  EXPECT_NE(read_file("KORVENT.DIR"), before);
  return before;
}

// The generation is kept with the file in an extended attribute, eight bytes low byte first, and
// each finished write-back moves it on by one; a value of another length is none of ours.
TEST_F(PosixDiskTest, AFinishedWriteBackMovesTheGenerationKeptWithTheFileOn) {
  std::string before = "INITIALIII";
  for (std::size_t o = before.size(); o < kDirectorySize; ++o) {
    before.push_back(static_cast<char>(o * 7 % 251 + 1));
  }
  write_file("KORVENT.DIR", before);
  const char* name = "user.korvent-reorg.generation";
  if (::setxattr("KORVENT.DIR", "user.korvent-test", "x", 1, 0) != 0) {
    GTEST_SKIP() << "this file system keeps no user attributes: " << std::strerror(errno);
  }
  const auto generation = [this] {
    auto file = disk_.open("KORVENT.DIR", directory::Access::ReadOnly).file;
    return file->generation();
  };
  EXPECT_EQ(generation(), std::nullopt);
  for (const std::uint64_t expected : {1, 2}) {
    directory::DirectoryFile file(disk_);
    directory::EntryTable entries;
    file.open(directory::Access::ReadWrite);
    file.load_all_entries(entries);
    entries.exchange(1, 60);
    file.write_back(testing_support::slot_records(file, entries));
    file.close();
    EXPECT_EQ(generation(), expected);
  }
  unsigned char raw[16] = {};
  EXPECT_EQ(::getxattr("KORVENT.DIR", name, raw, sizeof raw), 8);
  EXPECT_EQ(raw[0], 2);
  EXPECT_EQ(::setxattr("KORVENT.DIR", name, "2", 1, 0), 0);
  EXPECT_EQ(generation(), UINT64_MAX);
}

// Whatever else stands under the journal's name on a real file system is never played back,
// never followed and never waited on; the move's opening fails naming it, and it stays.
TEST_F(PosixDiskTest, WhatIsNotTheFilesOwnJournalIsLeftAloneWhateverItIs) {
  const struct {
    const char* what;
    std::function<void()> plant;  // with the torn journal in "journal.copy"
    const char* why;
  } cases[] = {
      {"a symbolic link to the journal",
       [] { fs::create_symlink("journal.copy", "KORVENT.DIR-journal"); }, "is a symbolic link"},
      {"a second name of the journal",
       [] { fs::create_hard_link("journal.copy", "KORVENT.DIR-journal"); },
       "has 2 names, a journal only one"},
      {"a FIFO", [] { ASSERT_EQ(::mkfifo("KORVENT.DIR-journal", 0600), 0); }, "is a FIFO"},
      {"a folder", [] { fs::create_directory("KORVENT.DIR-journal"); }, "is a folder"},
      {"a sparse file of 1 GiB",
       [] {
         fs::copy_file("journal.copy", "KORVENT.DIR-journal");
         fs::resize_file("KORVENT.DIR-journal", std::uintmax_t{1} << 30);
       },
       "is larger than any journal"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (const auto& entry : fs::directory_iterator(".")) fs::remove_all(entry.path());
    PosixDisk disk;
    tear_a_write_back(disk);
    fs::rename("KORVENT.DIR-journal", "journal.copy");
    const std::string torn = read_file("KORVENT.DIR");
    c.plant();
    directory::DirectoryFile file(disk);
    const auto [code, reason] =
        failure_and_reason([&] { file.open(directory::Access::ReadWrite); });
    EXPECT_EQ(code, 72);
    EXPECT_EQ(reason, std::string("KORVENT.DIR-journal ") + c.why +
                          ": it is not played back, and left as it is");
    EXPECT_EQ(settle_at_start(disk), directory::Recovery::LeftAlone);
    file.open(directory::Access::ReadOnly);  // the listing reads on
    file.close();
    EXPECT_TRUE(same_directory(read_file("KORVENT.DIR"), torn));
    std::error_code none;
    EXPECT_TRUE(fs::exists(fs::symlink_status("KORVENT.DIR-journal", none)));
  }
}

// A FIFO put under the journal's name while the move's grid stands: the write-back fails at once,
// before anything changed, and never waits for the FIFO's other end.
TEST_F(PosixDiskTest, AFifoPlantedDuringAWriteBackIsNeverOpenedAndNothingIsWritten) {
  std::string before = "INITIALIII";
  before.resize(kDirectorySize, 'e');
  before[directory::kEntriesOffset] = 'f';  // entry 1, so that the exchange changes something
  write_file("KORVENT.DIR", before);
  directory::DirectoryFile file(disk_);
  directory::EntryTable entries;
  file.open(directory::Access::ReadWrite);
  file.load_all_entries(entries);
  entries.exchange(1, 2);
  ASSERT_EQ(::mkfifo("KORVENT.DIR-journal", 0666), 0);
  const auto [code, reason] =
      failure_and_reason([&] { file.write_back(testing_support::slot_records(file, entries)); });
  EXPECT_EQ(code, 72);
  EXPECT_EQ(reason, "KORVENT.DIR-journal: File exists");
  file.close();
  EXPECT_EQ(file.state(), directory::FileState::AsLoaded);
  EXPECT_TRUE(same_directory(read_file("KORVENT.DIR"), before));
  EXPECT_TRUE(fs::is_fifo("KORVENT.DIR-journal"));
}

// Something renamed over the journal's name while the write-back syncs its records (another
// file, a FIFO, a link, a second name of another file) is neither deleted nor changed: it stands
// under the name as it was put there, the write-back stands too, and the run tells it.
TEST_F(PosixDiskTest, AStrangerPutOverTheJournalWhileItIsInUseIsNeverRemoved) {
  const struct {
    const char* what;
    std::function<void()> make;  // makes "stranger", to be renamed over the journal's name
  } cases[] = {
      {"a regular file", [] { write_file("stranger", "someone else's"); }},
      {"a FIFO", [] { ASSERT_EQ(::mkfifo("stranger", 0600), 0); }},
      {"a symbolic link", [] { fs::create_symlink("KORVENT.DIR", "stranger"); }},
      {"a second name of another file",
       [] {
         write_file("kept.txt", "kept");
         fs::create_hard_link("kept.txt", "stranger");
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (const auto& entry : fs::directory_iterator(".")) fs::remove_all(entry.path());
    std::string before = "INITIALIII";
    before.resize(kDirectorySize, 'e');
    before[directory::kEntriesOffset] = 'f';
    write_file("KORVENT.DIR", before);
    c.make();
    struct stat made {};
    ASSERT_EQ(::lstat("stranger", &made), 0);
    PosixDisk disk;
    directory::DirectoryFile file(disk);
    directory::EntryTable entries;
    file.open(directory::Access::ReadWrite);
    file.load_all_entries(entries);
    entries.exchange(1, 2);
    file.write_back(testing_support::slot_records(file, entries));
    // The records are in place; the next slow step is their sync.
    disk.set_before_slow_step([] {
      if (fs::exists(fs::symlink_status("stranger"))) fs::rename("stranger", "KORVENT.DIR-journal");
    });
    EXPECT_NO_THROW(file.close());
    disk.set_before_slow_step([] {});
    EXPECT_EQ(file.state(), directory::FileState::Written);
    EXPECT_NE(read_file("KORVENT.DIR"), before);
    struct stat after {};
    ASSERT_EQ(::lstat("KORVENT.DIR-journal", &after), 0);
    EXPECT_EQ(after.st_ino, made.st_ino);
    EXPECT_EQ(after.st_mode, made.st_mode);
    if (S_ISREG(after.st_mode)) {
      EXPECT_TRUE(read_file("KORVENT.DIR-journal") == "someone else's" ||
                  read_file("KORVENT.DIR-journal") == "kept");
    }
    EXPECT_FALSE(fs::exists(fs::symlink_status(directory::aside_name("KORVENT.DIR-journal"))));
    EXPECT_EQ(disk.told(), std::vector<std::string>{
                               "KORVENT.DIR-journal was not the journal of this run: another file "
                               "was put under its name meanwhile; it is left as it is"});
  }
}

// The journal's private name is the one a removal uses first; when something stands there, the
// removal takes another and leaves that one alone.
TEST_F(PosixDiskTest, AJournalIsRemovedPastWhateverStandsUnderItsPrivateName) {
  const std::string name = "KORVENT.DIR-journal";
  const directory::FileIdentity made =
      disk_.write_file_durably(name, as_bytes("journal"), {::geteuid(), ::getegid(), 0600});
  write_file(directory::aside_name(name), "planted");
  EXPECT_EQ(disk_.remove_file(name, made.device, made.inode).found,
            directory::Removal::Found::TheFile);
  EXPECT_FALSE(fs::exists(name));
  EXPECT_EQ(read_file(directory::aside_name(name)), "planted");
  std::size_t entries = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(".")) ++entries;
  EXPECT_EQ(entries, 1u);
}

// With the standard streams closed when the program started, the directory file and its journal
// still get descriptors above them, so nothing meant for standard output lands in either.
TEST_F(PosixDiskTest, TheDirectoryAndItsJournalNeverTakeTheStandardStreams) {
  write_file("KORVENT.DIR", "INITIALIII");
  const int saved_out = ::dup(STDOUT_FILENO);
  const int saved_in = ::dup(STDIN_FILENO);
  ASSERT_GE(saved_out, 0);
  ASSERT_GE(saved_in, 0);
  ::close(STDIN_FILENO);
  ::close(STDOUT_FILENO);
  std::vector<std::string> open_on_standard;
  {
    std::unique_ptr<directory::DiskFile> file =
        disk_.open("KORVENT.DIR", directory::Access::ReadWrite).file;
    const directory::Ownership like{static_cast<std::uint32_t>(::geteuid()),
                                    static_cast<std::uint32_t>(::getegid()), 0600};
    disk_.write_file_durably("KORVENT.DIR-journal", as_bytes("journal"), like);
    disk_.read_file("KORVENT.DIR-journal", 100);
    for (int fd : {STDIN_FILENO, STDOUT_FILENO}) {
      if (::fcntl(fd, F_GETFD) != -1) open_on_standard.push_back(std::to_string(fd));
    }
    file->close();
  }
  ::dup2(saved_in, STDIN_FILENO);
  ::dup2(saved_out, STDOUT_FILENO);
  ::close(saved_in);
  ::close(saved_out);
  EXPECT_TRUE(open_on_standard.empty());
  EXPECT_TRUE(same_directory(read_file("KORVENT.DIR"), "INITIALIII"));
  EXPECT_EQ(read_file("KORVENT.DIR-journal"), "journal");
}

TEST_F(PosixDiskTest, FailuresAtOpeningSayWhatTheSystemSaid) {
  const struct {
    const char* what;
    std::function<void()> make;
    directory::Access access;
    std::string reason;
  } cases[] = {
      {"folder, for writing", [] { fs::create_directory("KORVENT.DIR"); },
       directory::Access::ReadWrite, "KORVENT.DIR: Is a directory"},
      {"folder, for reading", [] { fs::create_directory("KORVENT.DIR"); },
       directory::Access::ReadOnly, "KORVENT.DIR: Is a directory"},
      {"FIFO", [] { ASSERT_EQ(::mkfifo("KORVENT.DIR", 0666), 0); }, directory::Access::ReadOnly,
       "KORVENT.DIR: not a regular file"},
      {"link loop", [] { fs::create_symlink("KORVENT.DIR", "KORVENT.DIR"); },
       directory::Access::ReadWrite, std::string("KORVENT.DIR: ") + std::strerror(ELOOP)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all("KORVENT.DIR");
    c.make();
    EXPECT_EQ(failure_and_reason([&] { disk_.open("KORVENT.DIR", c.access); }).second, c.reason);
  }
}

// Only the empty file this opening made goes, and only while its name still leads to it.
TEST_F(PosixDiskTest, AnEmptyFileIsRemovedOnlyWhileItIsTheOneUnderItsName) {
  auto made = disk_.open("KORVENT.DIR", directory::Access::ReadWrite);
  EXPECT_TRUE(made.created);
  EXPECT_TRUE(made.file->remove_if_empty());
  EXPECT_FALSE(fs::exists("KORVENT.DIR"));
  made.file->close();

  made = disk_.open("KORVENT.DIR", directory::Access::ReadWrite);
  made.file->write_at(0, as_bytes("x"));
  EXPECT_FALSE(made.file->remove_if_empty()) << "no longer empty";
  made.file->close();

  fs::remove("KORVENT.DIR");
  made = disk_.open("KORVENT.DIR", directory::Access::ReadWrite);
  fs::rename("KORVENT.DIR", "elsewhere");
  write_file("KORVENT.DIR", "");
  EXPECT_FALSE(made.file->remove_if_empty()) << "another file under the name";
  EXPECT_TRUE(fs::exists("KORVENT.DIR"));
  EXPECT_FALSE(disk_.open("KORVENT.DIR", directory::Access::ReadOnly).created);
}

TEST(DiskFailureOf, ErrnoBecomesTheFailureOfTheStep) {
  using trap::FailureCode;
  const struct {
    int error;
    bool creating;
    FailureCode code;
  } cases[] = {
      {ENOSPC, false, FailureCode::DiskFull},         {EDQUOT, false, FailureCode::DiskFull},
      {EFBIG, false, FailureCode::DiskFull},          {ENOSPC, true, FailureCode::TooManyFiles},
      {EDQUOT, true, FailureCode::TooManyFiles},      {EMFILE, false, FailureCode::TooManyFiles},
      {ENFILE, true, FailureCode::TooManyFiles},      {EROFS, true, FailureCode::DiskWriteProtect},
      {EACCES, false, FailureCode::DiskWriteProtect}, {EPERM, false, FailureCode::DiskWriteProtect},
      {ENXIO, false, FailureCode::DiskNotReady},      {ENODEV, false, FailureCode::DiskNotReady},
      {ENOMEDIUM, false, FailureCode::DiskNotReady},  {ENOMEM, false, FailureCode::OutOfMemory},
      {EIO, false, FailureCode::DiskMediaError},      {ELOOP, false, FailureCode::DiskMediaError},
      {EISDIR, false, FailureCode::DiskMediaError},   {ENOENT, true, FailureCode::DiskMediaError},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(disk_failure_of(c.error, c.creating), c.code)
        << std::strerror(c.error) << (c.creating ? " creating" : "");
  }
}

// ---- Kernel faults, in a file system of the test's own ----

constexpr int kNoNamespace = 77;

bool write_proc(const char* path, const std::string& text) {
  std::ofstream out(path);
  out << text;
  out.flush();
  return static_cast<bool>(out);
}

// A mount namespace of the child's own: directly when privileged, else inside a new user
// namespace where the caller's user and group are mapped to root.
bool isolate_mounts() {
  if (::unshare(CLONE_NEWNS) == 0) return true;
  const uid_t uid = ::geteuid();
  const gid_t gid = ::getegid();
  if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return false;
  return write_proc("/proc/self/setgroups", "deny") &&
         write_proc("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") &&
         write_proc("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1");
}

// Runs `body` in a child with a private mount namespace and a small tmpfs mounted on `mount`,
// which becomes the current directory; the child's exit status is the body's result (0 for
// success, kNoNamespace when the machine does not allow the mount).
int in_private_tmpfs(const fs::path& mount, const char* options, const std::function<int()>& body) {
  std::fflush(nullptr);
  const pid_t child = ::fork();
  if (child == 0) {
    if (!isolate_mounts() || ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("none", mount.c_str(), "tmpfs", 0, options) != 0 || ::chdir(mount.c_str()) != 0) {
      ::_exit(kNoNamespace);
    }
    ::_exit(body());
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Fills the file system holding the current directory until no block is left.
void fill_the_disk() {
  const int fd = ::open("filler", O_WRONLY | O_CREAT | O_TRUNC, 0600);
  const std::string block(4096, 'f');
  while (::write(fd, block.data(), block.size()) > 0) {
  }
  // Smaller pieces, in case a partial block is still free.
  while (::write(fd, block.data(), 1) > 0) {
  }
  ::close(fd);
}

std::string initialised_short_file() {
  std::string bytes = "INITIALIII";
  bytes.resize(kRecordSize * 3, '\x11');
  return bytes;
}

// The move's write-back of all sixty entries; the code of the failure it meets, 0 for none.
int move_write_back() {
  PosixDisk disk;
  directory::DirectoryFile file(disk);
  directory::EntryTable entries;
  try {
    file.open(directory::Access::ReadWrite);
    file.check_header();
    file.load_all_entries(entries);
    file.write_back(testing_support::slot_records(file, entries));
    file.close();
  } catch (const trap::Failure& failure) {
    file.close();
    return failure.code();
  }
  return 0;
}

TEST_F(PosixDiskTest, FullDiskFailsTheWriteBackBeforeAnythingChanges) {
  const int result = in_private_tmpfs(folder_.path(), "size=64k", [] {
    const std::string before = initialised_short_file();
    write_file("KORVENT.DIR", before);
    fill_the_disk();
    const int code = move_write_back();
    if (code != 61) return 20;
    if (read_file("KORVENT.DIR") != before) return 21;
    // With room again the same write-back goes through.
    fs::remove("filler");
    if (move_write_back() != 0) return 22;
    if (fs::file_size("KORVENT.DIR") != kDirectorySize) return 23;
    return 0;
  });
  if (result == kNoNamespace) GTEST_SKIP() << "no private mount namespace allowed here";
  EXPECT_EQ(result, 0) << "20: no \"Disk full\"; 21: file changed; 22/23: write-back with room";
}

TEST_F(PosixDiskTest, FolderWithoutRoomForTheFileIsTooManyFiles) {
  // Room for the folder itself and one file: the directory file cannot be created.
  const int result = in_private_tmpfs(folder_.path(), "size=64k,nr_inodes=2", [] {
    write_file("other", "x");
    PosixDisk disk;
    if (failure_of([&] { disk.open("KORVENT.DIR", directory::Access::ReadWrite); }) != 67)
      return 40;
    if (fs::exists("KORVENT.DIR")) return 41;
    return 0;
  });
  if (result == kNoNamespace) GTEST_SKIP() << "no private mount namespace allowed here";
  EXPECT_EQ(result, 0) << "40: no \"Too many files\"; 41: a file was created";
}

TEST_F(PosixDiskTest, WriteProtectedDiskFailsTheMovesOpeningAndIsLeftAlone) {
  const int result = in_private_tmpfs(folder_.path(), "size=64k", [this] {
    const std::string before = initialised_short_file();
    write_file("KORVENT.DIR", before);
    if (::mount(nullptr, folder_.path().c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) != 0) {
      return kNoNamespace;
    }
    if (move_write_back() != 70) return 30;  // opening for writing already fails
    if (read_file("KORVENT.DIR") != before) return 31;
    // A missing file cannot be created there either.
    PosixDisk disk;
    if (failure_of([&] { disk.open("NEW.DIR", directory::Access::ReadWrite); }) != 70) return 32;
    return 0;
  });
  if (result == kNoNamespace) GTEST_SKIP() << "no private mount namespace or remount allowed here";
  EXPECT_EQ(result, 0) << "30: no \"Disk Write Protect\"; 31: file changed; 32: created";
}

// The directory after a move write-back that exchanged nothing: every entry record takes the
// trailing bytes of record 64.
std::string moved_unchanged(std::string bytes) {
  const std::string trailing = bytes.substr(kDirectorySize - 24, 24);
  for (std::size_t r = 5; r <= 64; ++r) bytes.replace(r * kRecordSize - 24, 24, trailing);
  return bytes;
}

std::string whole_directory_with_tail() {
  std::string bytes = initialised_short_file();
  for (std::size_t o = bytes.size(); o < kDirectorySize + 50; ++o) {
    bytes.push_back(static_cast<char>(o % 199 + 1));
  }
  return bytes;
}

// Old or new once more after a start with room again: what a journal left behind puts back.
int old_or_new_after_restart(const std::string& before) {
  const std::string updated = moved_unchanged(before);
  const std::string now = read_file("KORVENT.DIR");
  if (now != before && now != updated && !fs::exists("KORVENT.DIR-journal")) return 50;
  fs::remove("filler");
  PosixDisk disk;
  try {
    settle_at_start(disk);
  } catch (const trap::Failure&) {
    return 51;
  }
  const std::string after = read_file("KORVENT.DIR");
  if (after != before && after != updated) return 52;
  if (fs::exists("KORVENT.DIR-journal")) return 53;
  return 0;
}

TEST_F(PosixDiskTest, FullDiskWithTheBlocksReservedEndsWithTheOldOrTheNewDirectory) {
  // The file holds all its records, so the reservation succeeds; the journal then finds no room.
  const int result = in_private_tmpfs(folder_.path(), "size=64k", [] {
    const std::string before = whole_directory_with_tail();
    write_file("KORVENT.DIR", before);
    fill_the_disk();
    if (move_write_back() != 61) return 60;
    if (read_file("KORVENT.DIR") != before) return 61;
    if (fs::exists("KORVENT.DIR-journal")) return 62;
    return old_or_new_after_restart(before);
  });
  if (result == kNoNamespace) GTEST_SKIP() << "no private mount namespace allowed here";
  EXPECT_EQ(result, 0) << "60: no \"Disk full\"; 61: file changed; 62: journal left; 5x: torn";
}

TEST_F(PosixDiskTest, FullCopyOnWriteDiskEndsWithTheOldOrTheNewDirectory) {
  if (::geteuid() != 0) GTEST_SKIP() << "a loop device needs root";
  if (std::system("command -v mkfs.btrfs >/dev/null 2>&1") != 0) {
    GTEST_SKIP() << "mkfs.btrfs is not installed (btrfs-progs)";
  }
  const fs::path image = folder_ / "btrfs.img";
  const fs::path mount = folder_ / "mnt";
  fs::create_directory(mount);
  { std::ofstream(image).close(); }
  fs::resize_file(image, 128u << 20);
  if (std::system(("mkfs.btrfs -q --mixed " + image.string() + " >/dev/null 2>&1").c_str()) != 0) {
    GTEST_SKIP() << "mkfs.btrfs cannot make a file system here";
  }
  int runs = 0;
  for (int fill_first : {0, 1}) {
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
      if (::unshare(CLONE_NEWNS) != 0 ||
          ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        ::_exit(kNoNamespace);
      }
      const std::string command =
          "mount -o loop " + image.string() + " " + mount.string() + " >/dev/null 2>&1";
      if (std::system(command.c_str()) != 0 || ::chdir(mount.c_str()) != 0) ::_exit(kNoNamespace);
      for (const auto& entry : fs::directory_iterator(".")) fs::remove_all(entry.path());
      const std::string before = whole_directory_with_tail();
      write_file("KORVENT.DIR", before);
      ::sync();
      // Filled before the run, or (copy-on-write) with the file's blocks taken again.
      if (fill_first == 1) fill_the_disk();
      const int code = move_write_back();
      if (fill_first == 0 && code != 0) ::_exit(70);
      ::_exit(old_or_new_after_restart(before));
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    const int result = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    if (result == kNoNamespace) GTEST_SKIP() << "no loop device or btrfs mount allowed here";
    EXPECT_EQ(result, 0) << "fill first " << fill_first << "; 70: failed with room; 5x: torn";
    ++runs;
  }
  EXPECT_EQ(runs, 2);
}

// The program shows its screen before each call that may wait on the disk: the hook runs at the
// start of every call, the calls of the files opened too.
TEST_F(PosixDiskTest, EveryCallThatMayWaitRunsTheSlowStepHookFirst) {
  int hooks = 0;
  disk_.set_before_slow_step([&hooks] { ++hooks; });
  std::unique_ptr<directory::DiskFile> file =
      disk_.open("KORVENT.DIR", directory::Access::ReadWrite).file;
  EXPECT_EQ(hooks, 1) << "open";
  const std::vector<std::pair<const char*, std::function<void()>>> calls = {
      {"reserve", [&] { file->reserve(kRecordSize); }},
      {"write_at", [&] { file->write_at(0, as_bytes(std::string(kRecordSize, 'x'))); }},
      {"read_at",
       [&] {
         std::vector<std::uint8_t> record(kRecordSize);
         file->read_at(0, record);
       }},
      {"size", [&] { file->size(); }},
      {"truncate", [&] { file->truncate(kRecordSize); }},
      {"set_lock",
       [&] { file->set_lock(directory::LockLevel::Intent, std::chrono::milliseconds(0)); }},
      {"still_named", [&] { file->still_named(); }},
      {"flush", [&] { file->flush(); }},
      {"close", [&] { file->close(); }},
      {"sync_folder", [&] { disk_.sync_folder("KORVENT.DIR"); }},
  };
  for (const auto& [name, call] : calls) {
    const int before = hooks;
    call();
    EXPECT_EQ(hooks, before + 1) << name;
  }
}

}  // namespace
}  // namespace platform
