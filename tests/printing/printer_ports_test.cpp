// The printer ports on real files and devices: what a print file receives, the status of a
// device or file in trouble, and which destinations are no printer.
#include "printing/printer_ports.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "printing/printer_device.h"
#include "support/files.h"
#include "support/removed_at_end.h"
#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using namespace console::printer_status;
using testing_support::read_file;
using testing_support::write_file;

// Sends every byte and returns the first non-zero status, or 0.
std::uint8_t print(console::PrinterPort& port, std::string_view bytes) {
  // Stops at the first byte that is refused, so the rest of the text is never sent. A result of 0
  // therefore means that every byte was accepted, not just the last one.
  for (char c : bytes) {
    if (const std::uint8_t status = port.send(static_cast<std::uint8_t>(c))) return status;
  }
  return 0;
}

class PrinterPortsTest : public ::testing::Test {
 protected:
  testing_support::TempFolder folder_{"korvent-printer"};
};

TEST_F(PrinterPortsTest, PrintFileReceivesEveryByteExactlyAsSent) {
  const fs::path out = folder_ / "listing.prn";
  std::string bytes;
  // The counter is an int because an eight-bit one would wrap before reaching 256 and the loop
  // would not end. With the two line ends added below, the file must hold 260 bytes, among them
  // NUL, CR and LF, so translated line ends or a stop at NUL would show.
  for (int value = 0; value < 256; ++value) bytes.push_back(static_cast<char>(value));
  bytes += "\r\n\r\n";

  auto port = platform::open_printer_port(out.string());
  ASSERT_TRUE(port->present());
  port->initialise();
  EXPECT_EQ(print(*port, bytes), 0);
  // The port is still open here, so the bytes must already be in the file and not wait in a buffer
  // for the port's destruction.
  EXPECT_EQ(read_file(out), bytes);
}

TEST_F(PrinterPortsTest, PrintFileIsCreatedOnlyWhenSomethingIsPrinted) {
  const fs::path out = folder_ / "listing.prn";
  auto port = platform::open_printer_port(out.string());
  // Neither opening nor initialising may touch the disk; the first byte sent is what creates the
  // file.
  port->initialise();
  EXPECT_FALSE(fs::exists(out));
  EXPECT_EQ(port->send('A'), 0);
  EXPECT_EQ(read_file(out), "A");
}

TEST_F(PrinterPortsTest, PrintFileAppendsToWhatIsThereAlready) {
  const fs::path out = folder_ / "listing.prn";
  // The explicit length keeps the NUL: 5 letters, CR, LF and NUL make 8, whereas a plain literal
  // would end at 7. The expected text below is counted the same way: 8 + 8 for the second line + 5
  // for "third" = 21.
  write_file(out, std::string("first\r\n\0", 8));
  {
    // The inner scope destroys this port before the next one is opened, so the second port has
    // only the file itself to continue from.
    auto port = platform::open_printer_port(out.string());
    EXPECT_EQ(print(*port, "second\r\n"), 0);
  }
  auto again = platform::open_printer_port(out.string());
  EXPECT_EQ(print(*again, "third"), 0);
  EXPECT_EQ(read_file(out), std::string("first\r\n\0second\r\nthird", 21));
}

TEST_F(PrinterPortsTest, PrintFileWhoseFolderVanishedReportsAnIoError) {
  const fs::path sub = folder_ / "gone";
  fs::create_directory(sub);
  auto port = platform::open_printer_port((sub / "listing.prn").string());
  ASSERT_TRUE(port->present());
  // This remove takes only an empty folder, which works because opening the port has made no file
  // in it. The port was present when opened, so the loss can only come to light on the first send.
  fs::remove(sub);
  EXPECT_EQ(port->send('A'), kIoError);
  EXPECT_EQ(port->name(), (sub / "listing.prn").string());
  EXPECT_EQ(port->last_error(), "No such file or directory");
}

TEST_F(PrinterPortsTest, PrintFileInAReadOnlyFolderReportsAnIoError) {
  if (::geteuid() == 0) GTEST_SKIP() << "permissions do not bind the super-user";
  const fs::path sub = folder_ / "locked";
  fs::create_directory(sub);
  // Without the write permission the folder can still be searched, so the port counts as present
  // and only creating the file fails.
  fs::permissions(sub, fs::perms::owner_read | fs::perms::owner_exec);
  auto port = platform::open_printer_port((sub / "listing.prn").string());
  ASSERT_TRUE(port->present());
  EXPECT_EQ(port->send('A'), kIoError);
  fs::permissions(sub, fs::perms::owner_all);
}

TEST(PrinterDevicePort, FullDeviceIsOutOfPaper) {
  auto port = platform::open_printer_port("/dev/full");
  ASSERT_TRUE(port->present());
  port->initialise();
  // Each write to /dev/full fails with ENOSPC. The status must carry both bits together, so
  // testing for either one alone would not be enough.
  EXPECT_EQ(port->send('A'), kOutOfPaper | kIoError);
  EXPECT_EQ(port->name(), "/dev/full");
  EXPECT_EQ(port->last_error(), "No space left on device");
}

TEST(PrinterDevicePort, DeviceThatTakesEverythingReportsNothing) {
  auto port = platform::open_printer_port("/dev/null");
  ASSERT_TRUE(port->present());
  port->initialise();
  // The length of 5 is needed because the text starts with NUL and would otherwise be empty. The
  // last byte, 0xff, is negative where char is signed; the cast in print turns it back into 255.
  EXPECT_EQ(print(*port, std::string("\0\r\n\x0c\xff", 5)), 0);
  EXPECT_EQ(port->last_error(), "");
}

TEST_F(PrinterPortsTest, DestinationsThatAreNoPrinter) {
  // Opening a FIFO for writing normally blocks until a reader appears, and none ever does here.
  // The port has to recognise the pipe without such an open, or the test would hang.
  ASSERT_EQ(::mkfifo((folder_ / "pipe").c_str(), 0600), 0);
  const std::string cases[] = {
      "none",
      "spool",
      "spool:office",
      (folder_ / "missing" / "listing.prn").string(),
      folder_.path().string(),
      (folder_ / "pipe").string(),
  };
  for (const std::string& destination : cases) {
    EXPECT_FALSE(platform::open_printer_port(destination)->present()) << destination;
  }
  // A missing parent folder must not be created on the way to refusing the destination.
  EXPECT_FALSE(fs::exists(folder_ / "missing"));

  // What each says it looked for, and why that is no printer.
  const std::pair<std::string, std::string> told[] = {
      {"none", "--printer=none: printing is turned off"},
      {(folder_ / "missing" / "listing.prn").string(),
       (folder_ / "missing" / "listing.prn").string() + ": No such file or directory"},
      {folder_.path().string(), folder_.path().string() + ": a folder"},
      {(folder_ / "pipe").string(),
       (folder_ / "pipe").string() + ": neither a file nor a printer device"},
  };
  for (const auto& [destination, words] : told) {
    const auto port = platform::open_printer_port(destination);
    // Name and error are joined into one line. For "none" the name is "--printer=none", not the
    // word itself, while the paths are named exactly as given.
    EXPECT_EQ(port->name() + ": " + port->last_error(), words);
  }
}

TEST_F(PrinterPortsTest, DestinationsThatArePrintFiles) {
  write_file(folder_ / "spool", "");
  const testing_support::InFolder inside(folder_.path());
  const std::string cases[] = {
      (folder_ / "spool").string(), (folder_ / "new.prn").string(),
      "unprinted.prn",  // a bare name lives in the current folder
  };
  for (const std::string& destination : cases) {
    EXPECT_TRUE(platform::open_printer_port(destination)->present()) << destination;
  }
  EXPECT_FALSE(fs::exists(folder_ / "new.prn"));
  EXPECT_FALSE(fs::exists(folder_ / "unprinted.prn"));
}

// The words of the table are printers; with a folder in front the same names are print files
// of the current folder.
TEST_F(PrinterPortsTest, AFolderInFrontOfAWordMakesItAPrintFile) {
  {
    const testing_support::InFolder inside(folder_.path());
    for (const char* name : {"./none", "./spool", "./spool:office"}) {
      auto port = platform::open_printer_port(name);
      ASSERT_TRUE(port->present()) << name;
      EXPECT_EQ(port->send('A'), 0) << name;
    }
  }
  for (const char* name : {"none", "spool", "spool:office"}) {
    EXPECT_EQ(testing_support::read_file(folder_ / name), "A") << name;
  }
}

// A name under /dev is a device: one that does not exist or is no character device is refused
// and never made into a file, however the name reaches there. The names are this run's own, and
// whatever a wrong port makes under them goes at the end of the test.
TEST(DevicePrinterNames, AreNeverMadeIntoFiles) {
  using testing_support::name_of_this_run;
  using testing_support::RemovedAtEnd;
  const fs::path shared_memory = "/dev/shm";
  if (!fs::is_directory(shared_memory) || ::access(shared_memory.c_str(), W_OK) != 0) {
    GTEST_SKIP() << "no writable folder under /dev";
  }
  const RemovedAtEnd no_such_device(name_of_this_run("/dev", "korvent-no-such-lp"));
  const RemovedAtEnd planted(name_of_this_run(shared_memory, "korvent-test"));
  const RemovedAtEnd missing(planted.string() + "-missing");
  const RemovedAtEnd linked_to(planted.string() + ".prn");
  testing_support::TempFolder outside{"korvent-devlink"};
  write_file(planted.path(), "");
  fs::create_directory_symlink(shared_memory, outside / "shm");
  const std::string through_link = (outside / "shm" / linked_to.path().filename()).string();
  const auto never_made = [](const std::string& name) {
    return "printer '" + name +
           "': No such file or directory; a name under /dev is a device and is never made a file";
  };
  const struct {
    std::string destination;
    std::string problem;
  } cases[] = {
      {no_such_device.string(), never_made(no_such_device.string())},
      {missing.string(), never_made(missing.string())},
      {through_link, never_made(through_link)},
      {planted.string(), "printer '" + planted.string() + "' is not a character device"},
  };
  for (const auto& [destination, problem] : cases) {
    EXPECT_EQ(platform::printer_destination_problem(destination).value_or("accepted"), problem);
    const auto port = platform::open_printer_port(destination);
    EXPECT_FALSE(port->present()) << destination;
    EXPECT_EQ(port->send('A'), kIoError) << destination;
  }
  EXPECT_FALSE(no_such_device.appeared());
  EXPECT_FALSE(missing.appeared());
  EXPECT_FALSE(linked_to.appeared());
  EXPECT_EQ(read_file(planted.path()), "");
}

// The directory file and its journal are never a print file, whatever the spelling: the same
// file through a link or another path, or a name of their folder that differs in letter case.
TEST_F(PrinterPortsTest, DirectoryFileAndJournalAreNoPrintFiles) {
  const fs::path sub = folder_ / "sub";
  fs::create_directory(sub);
  const std::string directory = (folder_ / "korvent.dir").string();
  const std::string journal = (folder_ / "korvent.dir-journal").string();
  write_file(directory, "entries");
  // A hard link shares neither path nor name with the directory file and is no link to follow;
  // only the identity of the file itself gives it away.
  fs::create_hard_link(directory, sub / "hard");
  fs::create_symlink(directory, sub / "soft");
  // Links to a journal that is not there yet, which a print file would be made through.
  fs::create_symlink(journal, sub / "to-journal");
  // The target is relative to the folder of the link, so this one leads to "to-journal" and from
  // there to the journal: two steps, with no file at the end.
  fs::create_symlink("to-journal", sub / "to-link");
  // Resolves to KORVENT.DIR-journal in the folder above, so it is caught only if the link is
  // followed first and letter case is ignored afterwards.
  fs::create_symlink("../KORVENT.DIR-journal", sub / "relative");
  // The journal is never created in this test, so it can be recognised by its folder and name
  // only, not by comparing existing files.
  const std::vector<std::string> kept{directory, journal};
  const std::string refused[] = {
      directory,
      (sub / ".." / "korvent.dir").string(),
      (sub / "hard").string(),
      (sub / "soft").string(),
      (folder_ / "KORVENT.DIR").string(),
      journal,
      (folder_ / "KORVENT.DIR-journal").string(),
      (sub / "to-journal").string(),
      (sub / "to-link").string(),
      (sub / "relative").string(),
  };
  for (const std::string& destination : refused) {
    EXPECT_EQ(
        platform::printer_destination_problem(destination, kept).value_or("accepted"),
        "printer '" + destination + "' is the directory file or its journal, never a print file");
  }
  // The limits of the rule: the same name in another folder is free, and so is a longer name that
  // merely begins with the journal's.
  const std::string accepted[] = {
      (folder_ / "listing.prn").string(),
      (sub / "korvent.dir").string(),
      (folder_ / "korvent.dir-journal.prn").string(),
  };
  for (const std::string& destination : accepted) {
    EXPECT_EQ(platform::printer_destination_problem(destination, kept), std::nullopt)
        << destination;
  }
  EXPECT_EQ(read_file(directory), "entries");
}

TEST(DefaultPrinterPort, IsNoPrinterWithoutTheFirstParallelPort) {
  if (fs::exists("/dev/lp0")) GTEST_SKIP() << "this machine has /dev/lp0";
  const testing_support::RemovedAtEnd first_port("/dev/lp0");
  EXPECT_FALSE(platform::open_printer_port("")->present());
  EXPECT_FALSE(first_port.appeared());
}

// A device node with no driver behind it: the machine does not have that port.
TEST_F(PrinterPortsTest, DeviceNodeWithoutAPortIsNoPrinter) {
  const fs::path node = folder_ / "lp9";
  struct statvfs mount {};
  ASSERT_EQ(::statvfs(folder_.path().c_str(), &mount), 0);
  // On a mount with this flag opening a device node is refused for lack of permission, which would
  // hide the error expected below.
  if ((mount.f_flag & ST_NODEV) != 0) GTEST_SKIP() << "devices are not opened on this mount";
  constexpr unsigned kUnassignedMajor = 241;  // kept for local, experimental use
  // Making a device node takes a privilege that ordinary users lack, so the test is skipped for
  // them.
  if (::mknod(node.c_str(), S_IFCHR | 0600, makedev(kUnassignedMajor, 0)) != 0) {
    GTEST_SKIP() << "device nodes cannot be made here";
  }
  const auto port = platform::open_printer_port(node.string());
  // The node exists and is a character device, yet opening it fails with ENXIO. Being there is not
  // enough to count as a printer.
  EXPECT_FALSE(port->present());
  EXPECT_EQ(port->name(), node.string());
  EXPECT_EQ(port->last_error(), "No such device or address");
}

// A pseudo-terminal stands in for a device without the parallel driver's requests: judged by
// its write errors alone.
class TerminalDeviceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Non-blocking, so that drain ends when no more bytes are waiting. O_NOCTTY keeps the terminal
    // from becoming the controlling one of the test process.
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(master_, 0);
    ASSERT_EQ(::grantpt(master_), 0);
    ASSERT_EQ(::unlockpt(master_), 0);
    // Raw mode turns off output processing; otherwise the terminal could send LF on as CR LF and
    // the bytes would not compare equal.
    termios raw{};
    ASSERT_EQ(::tcgetattr(master_, &raw), 0);
    ::cfmakeraw(&raw);
    ASSERT_EQ(::tcsetattr(master_, TCSANOW, &raw), 0);
    // ptsname returns a buffer that a later call may overwrite, so the name is copied into a
    // string at once.
    slave_ = ::ptsname(master_);
  }
  void TearDown() override {
    if (master_ >= 0) ::close(master_);
  }

  // Reads until nothing is left. The count is passed to append, so NUL bytes are kept.
  std::string drain() {
    std::string bytes;
    char buffer[4096];
    ssize_t got = 0;
    while ((got = ::read(master_, buffer, sizeof buffer)) > 0) bytes.append(buffer, got);
    return bytes;
  }

  int master_ = -1;
  std::string slave_;
};

TEST_F(TerminalDeviceTest, DeviceReceivesTheBytesUnchanged) {
  // Built directly, because open_printer_port refuses a terminal, as the last test of this fixture
  // shows.
  platform::PrinterDevice port(slave_);
  ASSERT_TRUE(port.present());
  port.initialise();
  const std::string bytes("AB\r\n\0\x07\xff", 7);
  EXPECT_EQ(print(port, bytes), 0);
  EXPECT_EQ(drain(), bytes);
}

TEST_F(TerminalDeviceTest, DeviceThatStopsTakingBytesTimesOutAndRecovers) {
  // A short time limit, since the test has to wait it out once.
  platform::PrinterDevice port(slave_, std::chrono::milliseconds(100));
  ASSERT_TRUE(port.present());
  std::uint8_t status = 0;
  // Nobody reads the other end, so its buffer fills up and a send finally times out. The bound of
  // 4194304 bytes ends the loop if that never happens, and the status left at 0 then fails the
  // check.
  for (long sent = 0; status == 0 && sent < (1L << 22); ++sent) status = port.send('x');
  EXPECT_EQ(status, kTimeOut);

  drain();
  // The same port must work again once there is room: a time-out is the result of one send, not a
  // lasting state.
  EXPECT_EQ(port.send('y'), 0);
}

TEST_F(TerminalDeviceTest, DeviceThatHungUpReportsAnIoError) {
  platform::PrinterDevice port(slave_);
  ASSERT_TRUE(port.present());
  ::close(master_);
  // Tells TearDown that the descriptor is closed already; closing the number twice could hit a
  // file opened since.
  master_ = -1;
  EXPECT_EQ(port.send('A'), kIoError);
}

// A terminal would show the listing over the screen: chosen by name it is refused at start, and
// its port is no printer.
TEST_F(TerminalDeviceTest, TerminalIsNoPrinter) {
  const std::optional<std::string> problem = platform::printer_destination_problem(slave_);
  // Must stop the test here, since reading an optional without a value is undefined.
  ASSERT_TRUE(problem.has_value());
  EXPECT_EQ(*problem, "printer '" + slave_ + "' is a terminal, not a printer");
  const auto port = platform::open_printer_port(slave_);
  EXPECT_FALSE(port->present());
  EXPECT_EQ(port->last_error(), "a terminal");
  EXPECT_EQ(drain(), "");
}

}  // namespace
