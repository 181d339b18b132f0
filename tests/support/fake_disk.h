// An in-memory disk with one file, that fails at a chosen step with a chosen failure code.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "directory/disk.h"
#include "trap/failure.h"

namespace testing_support {

enum class DiskStep { Open, Create, Read, Write, Reserve, Flush, Close };

class FakeDisk final : public directory::Disk {
 public:
  // The file's bytes; no value while the file does not exist.
  std::optional<std::string> contents;

  // Makes the `nth` (from 1) occurrence of `step` fail with `code`.
  void fail_at(DiskStep step, int nth, trap::FailureCode code) { faults_[step] = {nth, code}; }
  int count(DiskStep step) const {
    auto it = counts_.find(step);
    return it == counts_.end() ? 0 : it->second;
  }
  // Called before every step, as a slow disk would make the program wait there.
  std::function<void(DiskStep)> before_step;
  int open_files = 0;
  std::uint64_t reserved = 0;
  // The furthest byte offset (exclusive) any read asked for, and the span of bytes written.
  std::uint64_t read_end = 0;
  std::uint64_t write_begin = UINT64_MAX;
  std::uint64_t write_end = 0;

  std::unique_ptr<directory::DiskFile> open_or_create(std::string_view /*name*/) override {
    step(DiskStep::Open);
    if (!contents) {
      step(DiskStep::Create);
      contents.emplace();
    }
    ++open_files;
    return std::make_unique<File>(*this);
  }

 private:
  struct Fault {
    int nth;
    trap::FailureCode code;
  };

  class File final : public directory::DiskFile {
   public:
    explicit File(FakeDisk& disk) : disk_(disk) {}
    ~File() override {
      if (open_) --disk_.open_files;
    }
    std::size_t read_at(std::uint64_t offset, std::span<std::uint8_t> out) override {
      disk_.step(DiskStep::Read);
      disk_.read_end = std::max(disk_.read_end, offset + out.size());
      const std::string& bytes = *disk_.contents;
      if (offset >= bytes.size()) return 0;
      std::size_t n = std::min<std::size_t>(out.size(), bytes.size() - offset);
      std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(offset), n, out.begin());
      return n;
    }
    void write_at(std::uint64_t offset, std::span<const std::uint8_t> bytes) override {
      disk_.step(DiskStep::Write);
      disk_.write_begin = std::min(disk_.write_begin, offset);
      disk_.write_end = std::max(disk_.write_end, offset + bytes.size());
      std::string& file = *disk_.contents;
      if (file.size() < offset + bytes.size()) file.resize(offset + bytes.size(), '\0');
      std::copy(bytes.begin(), bytes.end(), file.begin() + static_cast<std::ptrdiff_t>(offset));
    }
    void reserve(std::uint64_t size) override {
      disk_.step(DiskStep::Reserve);
      disk_.reserved = std::max(disk_.reserved, size);
    }
    void flush() override { disk_.step(DiskStep::Flush); }
    void close() override {
      disk_.step(DiskStep::Close);
      if (open_) --disk_.open_files;
      open_ = false;
    }

   private:
    FakeDisk& disk_;
    bool open_ = true;
  };

  void step(DiskStep s) {
    if (before_step) before_step(s);
    int n = ++counts_[s];
    auto it = faults_.find(s);
    if (it != faults_.end() && it->second.nth == n) throw trap::Failure(it->second.code);
  }

  std::map<DiskStep, int> counts_;
  std::map<DiskStep, Fault> faults_;
};

}  // namespace testing_support
