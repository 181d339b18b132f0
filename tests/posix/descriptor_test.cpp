// The descriptor's owner and the loops that read and write all of a buffer.
#include "posix/descriptor.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <string>
#include <vector>

#include "support/temp_folder.h"

namespace platform {
namespace {

// F_GETFD changes nothing and fails on a number that is not open. The answer is about the number,
// not the file: once closed, it can be given out again by the next open.
bool is_open_descriptor(int fd) {
  return ::fcntl(fd, F_GETFD) != -1;
}

TEST(UniqueDescriptor, ClosesWhatItOwnsOnceAndHandsOverOnMove) {
  int fds[2] = {-1, -1};
  ASSERT_EQ(::pipe(fds), 0);
  // Kept as a plain number so that the descriptor can still be asked about after its owners are
  // gone.
  const int read_end = fds[0];
  {
    UniqueDescriptor owner(read_end);
    UniqueDescriptor moved(std::move(owner));
    // NOLINTNEXTLINE(bugprone-use-after-move,clang-analyzer-cplusplus.Move): the move empties it
    EXPECT_FALSE(owner.is_open());
    EXPECT_EQ(moved.get(), read_end);
    EXPECT_TRUE(is_open_descriptor(read_end));
  }
  // Both objects have been destroyed here, but only moved still held the number, so it was closed
  // once, by moved.
  EXPECT_FALSE(is_open_descriptor(read_end));

  UniqueDescriptor write_end(fds[1]);
  EXPECT_EQ(write_end.close(), 0);
  EXPECT_FALSE(write_end.is_open());
  EXPECT_FALSE(is_open_descriptor(fds[1]));
  EXPECT_EQ(write_end.close(), 0);  // closing twice closes nothing else
}

TEST(UniqueDescriptor, ReleasedIsLeftOpenAndAFailedOpenOwnsNothing) {
  testing_support::TempFolder folder;
  const std::string path = (folder / "file").string();
  UniqueDescriptor opened = open_descriptor(path, O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_TRUE(opened.is_open());
  // After release() the caller has to close the descriptor, which the test does by hand below.
  const int fd = opened.release();
  EXPECT_TRUE(is_open_descriptor(fd));
  ::close(fd);

  const UniqueDescriptor missing = open_descriptor((folder / "none" / "x").string(), O_RDONLY);
  EXPECT_FALSE(missing.is_open());
  // errno must still be the one open left, so nothing on the failing path may overwrite it.
  EXPECT_EQ(errno, ENOENT);
}

TEST(WriteAll, CarriesOnAfterShortWritesAndStopsAtTheFirstError) {
  std::vector<std::size_t> asked;
  // The callback is told how many bytes are done and returns how many it took. Taking 3 of 10 each
  // time, it is asked at 0, 3, 6 and 9; the last answer passes the end, and the loop stops there.
  int error = write_all_by(10, [&](std::size_t done) -> ssize_t {
    asked.push_back(done);
    return 3;
  });
  EXPECT_EQ(error, 0);
  EXPECT_EQ(asked, (std::vector<std::size_t>{0, 3, 6, 9}));

  int calls = 0;
  error = write_all_by(10, [&](std::size_t) -> ssize_t {
    errno = ++calls == 1 ? EINTR : EIO;
    return -1;
  });
  EXPECT_EQ(error, EIO);
  EXPECT_EQ(calls, 2);  // the interrupted write was asked again
}

TEST(WriteAll, AWriteThatTakesNothingIsNoRoomLeft) {
  int calls = 0;
  const int error = write_all_by(4, [&](std::size_t) -> ssize_t {
    ++calls;
    return 0;
  });
  // A result of 0 sets no errno, and asking again could go on for ever, so it is reported as
  // ENOSPC after a single call.
  EXPECT_EQ(error, ENOSPC);
  EXPECT_EQ(calls, 1);
  // With nothing to write the callback is not needed: had its 0 been used, the result would be
  // ENOSPC.
  EXPECT_EQ(write_all_by(0, [](std::size_t) -> ssize_t { return 0; }), 0);
}

TEST(WriteAll, AFullDeviceAndAClosedDescriptorNameTheirError) {
  // Linux's /dev/full opens normally and fails each write with ENOSPC.
  const UniqueDescriptor full = open_descriptor("/dev/full", O_WRONLY | O_CLOEXEC);
  ASSERT_TRUE(full.is_open());
  EXPECT_EQ(write_all(full.get(), std::string_view("x")), ENOSPC);
  EXPECT_EQ(write_all(-1, std::string_view("x")), EBADF);
}

TEST(ReadAll, ReadsWhatWasWrittenAtItsOffsetAndUpToTheLimit) {
  testing_support::TempFolder folder;
  const UniqueDescriptor file =
      open_descriptor((folder / "file").string(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_TRUE(file.is_open());
  const std::array<std::uint8_t, 5> bytes{1, 2, 3, 4, 5};
  // Starts past the end of the empty file, so bytes 0 to 2 become a gap that reads as zeros, and
  // the file is 8 bytes long.
  ASSERT_EQ(write_all_at(file.get(), 3, bytes), 0);

  std::array<std::uint8_t, 8> out{};
  // From offset 2 there are 6 bytes left: one zero of the gap, then 1 to 5. The last two places of
  // out keep their initial zeros.
  ReadOutcome outcome = read_all_at(file.get(), 2, out);
  EXPECT_EQ(outcome.error, 0);
  EXPECT_EQ(outcome.bytes, 6U);  // the file ends there
  EXPECT_EQ(out, (std::array<std::uint8_t, 8>{0, 1, 2, 3, 4, 5, 0, 0}));

  std::string content;
  outcome = read_all(file.get(), content, 4);  // the file offset is still at its start
  EXPECT_EQ(outcome.bytes, 4U);
  EXPECT_EQ(content, std::string("\0\0\0\1", 4));
  // Carries on at offset 4 and appends to content, so 4 new bytes make 8 in all.
  outcome = read_all(file.get(), content);
  EXPECT_EQ(outcome.bytes, 4U);
  EXPECT_EQ(content.size(), 8U);

  EXPECT_EQ(read_all(-1, content).error, EBADF);
}

}  // namespace
}  // namespace platform
