// The directory file on a POSIX file system, in the current directory.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "directory/disk.h"
#include "trap/failure.h"

namespace platform {

// Files of the current directory; errno becomes the failure codes of the file steps. A name
// that does not exist is matched without regard to letter case when exactly one entry of the
// folder matches it that way.
class PosixDisk final : public directory::Disk {
 public:
  // `stop_waiting` is asked while a lock is waited for: true gives the wait up (a request to
  // stop came in the meantime).
  explicit PosixDisk(std::function<bool()> stop_waiting = {})
      : stop_waiting_(std::move(stop_waiting)) {}

  directory::OpenedFile open(std::string_view name, directory::Access access) override;

  std::string name_in_use(std::string_view name) override;
  std::string real_name(std::string_view name) override;
  std::uint32_t effective_user() override;
  directory::FileContent read_file(std::string_view name, std::size_t limit) override;
  directory::FileIdentity write_file_durably(std::string_view name,
                                             std::span<const std::uint8_t> bytes,
                                             const directory::Ownership& like) override;
  directory::Removal remove_file(std::string_view name, std::uint64_t device,
                                 std::uint64_t inode) override;
  void empty_file(std::string_view name, std::uint64_t device, std::uint64_t inode) override;
  void sync_folder(std::string_view name) override;

 private:
  std::function<bool()> stop_waiting_;
};

// The failure code of a disk step that failed with `error`. When `creating` a missing file, a
// lack of room (in the folder or on the disk) means "Too many files".
trap::FailureCode disk_failure_of(int error, bool creating = false) noexcept;

}  // namespace platform
