// The disk and its files, each call preceded by bringing the display up to date.
#include "shell/presenting_disk.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>

namespace shell {
namespace {

// Wraps an opened disk file so that operations on it first present the console, then forward their
// arguments and hand back the wrapped file's result unchanged. PresentingDisk::open puts this
// wrapper around the files it hands out, so a read or lock made long after the opening still
// refreshes the display. Nothing is caught on the way, so a failure raised by the wrapped file
// reaches the caller as it is. Asking for a name forwards without presenting.
class PresentingFile final : public directory::DiskFile {
 public:
  PresentingFile(std::unique_ptr<directory::DiskFile> file, console::Console& console)
      : file_(std::move(file)), console_(console) {}

  std::size_t read_at(std::uint64_t offset, std::span<std::uint8_t> out) override {
    console_.present();
    return file_->read_at(offset, out);
  }
  void write_at(std::uint64_t offset, std::span<const std::uint8_t> bytes) override {
    console_.present();
    file_->write_at(offset, bytes);
  }
  void reserve(std::uint64_t size) override {
    console_.present();
    file_->reserve(size);
  }
  void flush() override {
    console_.present();
    file_->flush();
  }
  void close() override {
    console_.present();
    file_->close();
  }
  std::string name() const override { return file_->name(); }
  std::uint64_t size() override {
    console_.present();
    return file_->size();
  }
  void truncate(std::uint64_t size) override {
    console_.present();
    file_->truncate(size);
  }
  bool try_lock(bool exclusive) override {
    console_.present();
    return file_->try_lock(exclusive);
  }
  bool still_named() override {
    console_.present();
    return file_->still_named();
  }
  bool remove_if_empty() override {
    console_.present();
    return file_->remove_if_empty();
  }

 private:
  // Owned by the wrapper and used without a null check, so it must be set at construction.
  std::unique_ptr<directory::DiskFile> file_;
  // Borrowed: the console must outlive the wrapper.
  console::Console& console_;
};

}  // namespace

directory::OpenedFile PresentingDisk::open(std::string_view name, directory::Access access) {
  console_.present();
  directory::OpenedFile opened = disk_.open(name, access);
  // An opening that gave no file goes back as the disk reported it; a wrapper around null would
  // fail at its first forwarded call.
  if (!opened.file) return opened;
  // Replaces only the file, so the rest of the result still reaches the caller.
  opened.file = std::make_unique<PresentingFile>(std::move(opened.file), console_);
  return opened;
}

std::string PresentingDisk::name_in_use(std::string_view name) {
  return disk_.name_in_use(name);
}

std::optional<std::string> PresentingDisk::read_journal(std::string_view name) {
  console_.present();
  return disk_.read_journal(name);
}

void PresentingDisk::write_journal(std::string_view name, std::span<const std::uint8_t> bytes) {
  console_.present();
  disk_.write_journal(name, bytes);
}

void PresentingDisk::remove_journal(std::string_view name) {
  console_.present();
  disk_.remove_journal(name);
}

void PresentingDisk::sync_folder(std::string_view name) {
  console_.present();
  disk_.sync_folder(name);
}

}  // namespace shell
