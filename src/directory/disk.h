// The disk interface the platform implements. Every failure is raised as a trap::Failure with
// the failure code of the step (61, 67, 70, 71, 72, 7).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

namespace directory {

class DiskFile {
 public:
  // Closes without reporting anything when the file was not closed before.
  virtual ~DiskFile() = default;
  // Copies the bytes the file holds from `offset` on into `out`; returns how many there were
  // (fewer at the end of the file, none beyond it).
  virtual std::size_t read_at(std::uint64_t offset, std::span<std::uint8_t> out) = 0;
  // Hands the bytes to the file system at once; writing at or past the end extends the file.
  virtual void write_at(std::uint64_t offset, std::span<const std::uint8_t> bytes) = 0;
  // Makes sure the file can grow to `size` bytes without running out of room; changes nothing
  // that can be read.
  virtual void reserve(std::uint64_t size) = 0;
  // Puts what was written on the disk.
  virtual void flush() = 0;
  virtual void close() = 0;
};

class Disk {
 public:
  virtual ~Disk() = default;
  // Opens the file for reading and writing, creating it empty when it does not exist. Never
  // truncates or otherwise changes an existing file.
  virtual std::unique_ptr<DiskFile> open_or_create(std::string_view name) = 0;
};

}  // namespace directory
