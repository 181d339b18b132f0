// The rig the operations run on in their tests: the console over fakes, an in-memory disk, a
// real directory file, the entry table and the trap, with a picture of the screen kept at every
// key wait so that a test can see what the user saw when asked.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "console/console.h"
#include "directory/directory_file.h"
#include "directory/entry_table.h"
#include "operations/context.h"
#include "support/fake_disk.h"
#include "support/fakes.h"
#include "trap/trap.h"

namespace operations_test {

// What the screen showed when the program waited for a key.
struct Wait {
  // Indexed from 0, while the cursor fields and row() count from 1: screen row 16 is rows[15].
  std::vector<std::string> rows;  // rows 1-25 as bytes, 80 each
  int cursor_row;
  int cursor_column;
  // Row `row` without its trailing blanks.
  std::string row(int row) const {
    std::string text = rows[static_cast<std::size_t>(row - 1)];
    // On a row of blanks find_last_not_of returns npos, and npos + 1 wraps to 0, so the whole text
    // is erased and the result is empty.
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
  }
};

// Takes a picture of the screen before it hands each request on to the script, so a wait shows the
// state before the awaited key has any effect.
class WatchedKeys final : public console::KeySource {
 public:
  explicit WatchedKeys(console::BreakRequest& request) : script(request) {}
  void watch(const console::Screen& screen) { screen_ = &screen; }

  console::Key wait_key() override {
    // The console needs its key source when it is built, before there is a screen to watch. Until
    // watch() has been called, keys are delivered without a picture.
    if (screen_ != nullptr) {
      Wait wait{{}, screen_->cursor_row(), screen_->cursor_column()};
      for (int row = 1; row <= console::kScreenRows; ++row) {
        wait.rows.push_back(screen_->row_text(row));
      }
      waits.push_back(std::move(wait));
    }
    return script.wait_key();
  }

  testing_support::ScriptedKeys script;
  std::vector<Wait> waits;

 private:
  const console::Screen* screen_ = nullptr;
};

// A disk that lets a test act at the moment of the nth record write (a Break given then).
class TappedDisk final : public directory::Disk {
 public:
  explicit TappedDisk(testing_support::FakeDisk& disk) : disk_(disk) {}
  // The default does nothing, so write_at can call it unchecked; an empty std::function would
  // throw. The number passed counts from 1.
  std::function<void(int write)> on_write = [](int) {};

  directory::OpenedFile open(std::string_view name, directory::Access access) override {
    directory::OpenedFile opened = disk_.open(name, access);
    // Without a file there is nothing to wrap, and the result goes back as the inner disk gave it.
    if (!opened.file) return opened;
    opened.file = std::make_unique<File>(*this, std::move(opened.file));
    return opened;
  }
  std::string name_in_use(std::string_view name) override { return disk_.name_in_use(name); }
  std::string real_name(std::string_view name) override { return disk_.real_name(name); }
  std::uint32_t effective_user() override { return disk_.effective_user(); }
  directory::FileContent read_file(std::string_view name, std::size_t limit) override {
    return disk_.read_file(name, limit);
  }
  // Passed straight on: on_write hears of writes made through an opened file, not of this one.
  directory::FileIdentity write_file_durably(std::string_view name,
                                             std::span<const std::uint8_t> bytes,
                                             const directory::Ownership& like) override {
    return disk_.write_file_durably(name, bytes, like);
  }
  directory::Removal remove_file(std::string_view name, std::uint64_t device,
                                 std::uint64_t inode) override {
    return disk_.remove_file(name, device, inode);
  }
  void empty_file(std::string_view name, std::uint64_t device, std::uint64_t inode) override {
    disk_.empty_file(name, device, inode);
  }
  void sync_folder(std::string_view name) override { disk_.sync_folder(name); }

 private:
  class File final : public directory::DiskFile {
   public:
    File(TappedDisk& disk, std::unique_ptr<directory::DiskFile> inner)
        : disk_(disk), inner_(std::move(inner)) {}
    std::size_t read_at(std::uint64_t offset, std::span<std::uint8_t> out) override {
      return inner_->read_at(offset, out);
    }
    void write_at(std::uint64_t offset, std::span<const std::uint8_t> bytes) override {
      // The count goes up and the hook runs before the bytes reach the inner file, so a test can
      // act while the old record is still in place. A write that then fails has been counted all
      // the same.
      disk_.on_write(++disk_.writes_);
      inner_->write_at(offset, bytes);
    }
    void reserve(std::uint64_t size) override { inner_->reserve(size); }
    void flush() override { inner_->flush(); }
    void close() override { inner_->close(); }
    std::string name() const override { return inner_->name(); }
    std::string real_name() const override { return inner_->real_name(); }
    std::uint64_t size() override { return inner_->size(); }
    void truncate(std::uint64_t size) override { inner_->truncate(size); }
    directory::LockOutcome set_lock(directory::LockLevel level,
                                    std::chrono::milliseconds patience) override {
      return inner_->set_lock(level, patience);
    }
    bool still_named() override { return inner_->still_named(); }
    bool remove_if_empty() override { return inner_->remove_if_empty(); }
    directory::FileIdentity identity() override { return inner_->identity(); }
    std::optional<std::uint64_t> generation() override { return inner_->generation(); }
    void set_generation(std::uint64_t generation) override { inner_->set_generation(generation); }

   private:
    // Refers back to the disk that opened the file, so that disk has to outlive it. The write
    // count is kept there and runs on across all files opened.
    TappedDisk& disk_;
    std::unique_ptr<directory::DiskFile> inner_;
  };

  testing_support::FakeDisk& disk_;
  int writes_ = 0;
};

// The order of the members matters: they are built from top to bottom, and each is given
// references to ones above it. The keys and the console share one break_request, and the directory
// reaches the fake disk through tapped_disk, so tests set up and inspect disk itself.
struct OperationRig {
  testing_support::FakeDisplay display;
  console::BreakRequest break_request;
  WatchedKeys keys{break_request};
  testing_support::RecordingSpeaker speaker;
  testing_support::FakePrinterPort printer;
  console::Console console{{display, keys, speaker, printer, break_request}};
  testing_support::FakeDisk disk;
  TappedDisk tapped_disk{disk};
  trap::Trap trap;
  directory::DirectoryFile directory{tapped_disk};
  directory::EntryTable entries;
  operations::Context context{console, directory, entries, trap};

  OperationRig() {
    // The screen is started before it is watched, so the waits begin with those of the operation
    // under test.
    console.start_up(80);
    keys.watch(console.screen());
  }

  void type(std::string_view keys_typed) { keys.script.type(keys_typed); }
  // The contents are optional, and reading them when there is no file is undefined. Use this only
  // where the test has provided a file or the operation has left one.
  const std::string& file() const { return *disk.contents; }
  // Row `row` of the screen now, without its trailing blanks.
  std::string row(int row) const { return testing_support::trimmed_row(console.screen(), row); }
  // The tones of the bell (800 Hz, 4 ticks) sounded so far.
  int bells() const {
    int count = 0;
    for (const auto& tone : speaker.tones) {
      count += tone == std::pair{800, 4} ? 1 : 0;
    }
    return count;
  }
};

}  // namespace operations_test
