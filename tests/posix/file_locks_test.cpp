// The directory's locks on a real file: which levels stand beside which, the process named in a
// lock in the way, the waits (bounded, and given up on a request to stop), the pending byte that
// keeps new readers away from a write-back waiting for the old ones, and the ranges themselves.
// Two openings of one file conflict even within one process, as OFD locks do.
#include "posix/file_locks.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "directory/disk.h"
#include "posix/posix_disk.h"
#include "support/files.h"
#include "support/temp_folder.h"

namespace platform {
namespace {

namespace fs = std::filesystem;
using directory::Access;
using directory::DiskFile;
using directory::LockLevel;
using Result = directory::LockOutcome::Result;
using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

constexpr milliseconds kNoWait{0};

class FileLocksTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = fs::current_path();
    fs::current_path(folder_.path());
    testing_support::write_file("KORVENT.DIR", std::string(8192, 'r'));
  }
  void TearDown() override { fs::current_path(previous_); }

  std::unique_ptr<DiskFile> opening(Access access = Access::ReadWrite) {
    return disk_.open("KORVENT.DIR", access).file;
  }
  // An opening brought up to `level` by the moves a writer or a reader makes.
  std::unique_ptr<DiskFile> holding(LockLevel level) {
    std::unique_ptr<DiskFile> file = opening();
    if (level == LockLevel::Shared) expect_held(*file, LockLevel::Shared);
    if (level == LockLevel::Intent || level == LockLevel::Exclusive) {
      expect_held(*file, LockLevel::Intent);
    }
    if (level == LockLevel::Exclusive) expect_held(*file, LockLevel::Exclusive);
    return file;
  }
  static void expect_held(DiskFile& file, LockLevel level) {
    EXPECT_EQ(file.set_lock(level, kNoWait).result, Result::Held);
  }
  // Whether a byte range is write-locked by some opening, as a probe from another one sees it.
  static bool write_locked(std::int64_t start, std::int64_t length) {
    const int fd = ::open("KORVENT.DIR", O_RDONLY | O_CLOEXEC);
    struct flock probe {};
    probe.l_type = F_RDLCK;
    probe.l_whence = SEEK_SET;
    probe.l_start = static_cast<off_t>(start);
    probe.l_len = static_cast<off_t>(length);
    const bool locked = ::fcntl(fd, F_OFD_GETLK, &probe) == 0 && probe.l_type != F_UNLCK;
    ::close(fd);
    return locked;
  }

  PosixDisk disk_;
  testing_support::TempFolder folder_{"korvent-locks"};
  fs::path previous_;
};

// The pager's table: readers beside readers and beside a writer's intent; one intent at a time;
// the write-back beside nobody.
TEST_F(FileLocksTest, EachLevelStandsBesideTheLevelsThePagerAllows) {
  const struct {
    LockLevel held;
    LockLevel wanted;
    bool had;
  } cases[] = {
      {LockLevel::Shared, LockLevel::Shared, true},
      {LockLevel::Shared, LockLevel::Intent, true},
      {LockLevel::Shared, LockLevel::Exclusive, false},
      {LockLevel::Intent, LockLevel::Shared, true},
      {LockLevel::Intent, LockLevel::Intent, false},
      {LockLevel::Exclusive, LockLevel::Shared, false},
      {LockLevel::Exclusive, LockLevel::Intent, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "held " << static_cast<int>(c.held) << ", wanted "
                                    << static_cast<int>(c.wanted));
    std::unique_ptr<DiskFile> first = holding(c.held);
    std::unique_ptr<DiskFile> second = opening();
    if (c.wanted == LockLevel::Exclusive) expect_held(*second, LockLevel::Intent);
    EXPECT_EQ(second->set_lock(c.wanted, kNoWait).result, c.had ? Result::Held : Result::Busy);
  }
}

// OFD locks name no process; the byte each holder marks at its process number does.
TEST_F(FileLocksTest, ALockInTheWayNamesTheProcessThatHoldsIt) {
  const std::int64_t self = ::getpid();
  {
    std::unique_ptr<DiskFile> writer = holding(LockLevel::Intent);
    const directory::LockOutcome second = opening()->set_lock(LockLevel::Intent, kNoWait);
    EXPECT_EQ(second.result, Result::Busy);
    EXPECT_EQ(second.holder, self) << "another writer";
  }
  {
    std::unique_ptr<DiskFile> writing_back = holding(LockLevel::Exclusive);
    // A reader opened for reading only can still ask who is in its way.
    const directory::LockOutcome reader =
        opening(Access::ReadOnly)->set_lock(LockLevel::Shared, kNoWait);
    EXPECT_EQ(reader.result, Result::Busy);
    EXPECT_EQ(reader.holder, self) << "a write-back under way";
  }
  {
    std::unique_ptr<DiskFile> reader = opening(Access::ReadOnly);
    expect_held(*reader, LockLevel::Shared);
    std::unique_ptr<DiskFile> writer = holding(LockLevel::Intent);
    const directory::LockOutcome write_back = writer->set_lock(LockLevel::Exclusive, kNoWait);
    EXPECT_EQ(write_back.result, Result::Busy);
    EXPECT_EQ(write_back.holder, self) << "a reader still reading";
  }
}

// A lock let go of while another opening waits for it is had then; the wait is bounded.
TEST_F(FileLocksTest, AWaitEndsWhenTheLockInTheWayGoesOrThePatienceRunsOut) {
  std::unique_ptr<DiskFile> first = holding(LockLevel::Intent);
  std::unique_ptr<DiskFile> second = opening();
  const Clock::time_point start = Clock::now();
  EXPECT_EQ(second->set_lock(LockLevel::Intent, milliseconds(150)).result, Result::Busy);
  EXPECT_GE(Clock::now() - start, milliseconds(150));

  std::thread letting_go([&first] {
    std::this_thread::sleep_for(milliseconds(100));
    first->close();
  });
  EXPECT_EQ(second->set_lock(LockLevel::Intent, std::chrono::seconds(10)).result, Result::Held);
  letting_go.join();
}

TEST_F(FileLocksTest, ARequestToStopGivesTheWaitUp) {
  std::atomic<bool> stop{false};
  PosixDisk stoppable([&stop] { return stop.load(); });
  std::unique_ptr<DiskFile> first = holding(LockLevel::Intent);
  std::unique_ptr<DiskFile> second = stoppable.open("KORVENT.DIR", Access::ReadWrite).file;
  std::thread stopping([&stop] {
    std::this_thread::sleep_for(milliseconds(100));
    stop = true;
  });
  const Clock::time_point start = Clock::now();
  EXPECT_EQ(second->set_lock(LockLevel::Intent, std::chrono::seconds(30)).result, Result::Busy);
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(5));
  stopping.join();
}

// A write-back waiting for a reader holds the pending byte: no new reader comes in meanwhile, so
// a stream of readers cannot starve it; once the old reader goes, the write-back has the file.
TEST_F(FileLocksTest, AWriteBackWaitingForReadersKeepsNewReadersOut) {
  std::unique_ptr<DiskFile> old_reader = holding(LockLevel::Shared);
  std::unique_ptr<DiskFile> writer = holding(LockLevel::Intent);
  std::atomic<Result> write_back{Result::Unavailable};
  std::thread waiting([&] {
    write_back = writer->set_lock(LockLevel::Exclusive, std::chrono::seconds(10)).result;
  });
  while (!write_locked(lock_range::kPending, 1)) std::this_thread::sleep_for(milliseconds(1));
  EXPECT_EQ(opening(Access::ReadOnly)->set_lock(LockLevel::Shared, kNoWait).result, Result::Busy);
  old_reader->close();
  waiting.join();
  EXPECT_EQ(write_back.load(), Result::Held);
}

// A write-back that gives up lets the readers in again, and keeps its intent.
TEST_F(FileLocksTest, AWriteBackThatGivesUpLetsReadersInAgain) {
  std::unique_ptr<DiskFile> reader = holding(LockLevel::Shared);
  std::unique_ptr<DiskFile> writer = holding(LockLevel::Intent);
  EXPECT_EQ(writer->set_lock(LockLevel::Exclusive, milliseconds(50)).result, Result::Busy);
  EXPECT_FALSE(write_locked(lock_range::kPending, 1));
  EXPECT_EQ(opening(Access::ReadOnly)->set_lock(LockLevel::Shared, kNoWait).result, Result::Held);
  EXPECT_EQ(opening()->set_lock(LockLevel::Intent, kNoWait).result, Result::Busy);
}

// Down from the write-back: back to the intent (other writers still kept out), or to reading
// (a journal's playback by a reader), where another writer may come in; and letting go of all.
TEST_F(FileLocksTest, GoingDownALevelLetsInWhatTheLowerLevelAllows) {
  std::unique_ptr<DiskFile> file = holding(LockLevel::Exclusive);
  expect_held(*file, LockLevel::Intent);
  EXPECT_EQ(opening()->set_lock(LockLevel::Shared, kNoWait).result, Result::Held);
  EXPECT_EQ(opening()->set_lock(LockLevel::Intent, kNoWait).result, Result::Busy);

  expect_held(*file, LockLevel::Exclusive);
  expect_held(*file, LockLevel::Shared);
  std::unique_ptr<DiskFile> writer = holding(LockLevel::Intent);
  EXPECT_EQ(writer->set_lock(LockLevel::Exclusive, kNoWait).result, Result::Busy);
  writer->close();

  expect_held(*file, LockLevel::None);
  holding(LockLevel::Exclusive);
}

// Readers lock the records only, and every range lies below 2 GiB: beside a reader and a
// writer's intent, the pending byte and everything between the intent and the process marks is
// free, a lock another program puts there stands in nobody's way, and nothing is locked past
// 2 GiB.
TEST_F(FileLocksTest, ReadersLockTheRecordsOnlyAndEveryRangeLiesBelowTwoGibibytes) {
  using namespace lock_range;
  std::unique_ptr<DiskFile> reader = holding(LockLevel::Shared);
  std::unique_ptr<DiskFile> writer = holding(LockLevel::Intent);
  EXPECT_FALSE(write_locked(kPending, 1));
  EXPECT_TRUE(write_locked(kIntent, 1));
  EXPECT_FALSE(write_locked(kIntent + 1, kWriterPids - kIntent - 1));
  EXPECT_FALSE(write_locked(std::int64_t{1} << 31, 0));
  reader->close();
  writer->close();

  const int other = ::open("KORVENT.DIR", O_RDWR | O_CLOEXEC);
  struct flock past_the_records {};
  past_the_records.l_type = F_WRLCK;
  past_the_records.l_whence = SEEK_SET;
  past_the_records.l_start = kIntent + 1;
  past_the_records.l_len = 4096;
  ASSERT_EQ(::fcntl(other, F_OFD_SETLK, &past_the_records), 0);
  holding(LockLevel::Exclusive);
  holding(LockLevel::Shared);
  ::close(other);
}

}  // namespace
}  // namespace platform
