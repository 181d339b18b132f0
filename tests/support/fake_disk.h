// An in-memory disk with one file, that fails at a chosen step with a chosen failure code.
#pragma once

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "directory/disk.h"
#include "trap/failure.h"

namespace testing_support {

enum class DiskStep { Open, Create, Read, Write, Reserve, Flush, Close, Remove };

class FakeDisk final : public directory::Disk {
 public:
  // The file's bytes; no value while the file does not exist.
  std::optional<std::string> contents;

  // Makes the `nth` (from 1) occurrence of `step` fail with `code`, and `reason`.
  void fail_at(DiskStep step, int nth, trap::FailureCode code, std::string reason = "") {
    faults_[step] = {nth, code, std::move(reason)};
  }
  // The file is there but refuses to be opened for writing, as a write-protected one does.
  bool write_protected = false;
  // Every opening's access, in order.
  std::vector<directory::Access> accesses;
  int count(DiskStep step) const {
    auto it = counts_.find(step);
    return it == counts_.end() ? 0 : it->second;
  }
  int open_files = 0;
  std::uint64_t reserved = 0;
  // The furthest byte offset (exclusive) any read asked for, and the span of bytes written.
  std::uint64_t read_end = 0;
  std::uint64_t write_begin = UINT64_MAX;
  std::uint64_t write_end = 0;

  directory::OpenedFile open(std::string_view /*name*/, directory::Access access) override {
    accesses.push_back(access);
    step(DiskStep::Open);
    const bool created = !contents;
    if (created) {
      step(DiskStep::Create);
      contents.emplace();
    } else if (write_protected && access == directory::Access::ReadWrite) {
      throw trap::Failure(trap::FailureCode::DiskWriteProtect, "KORVENT.DIR: Permission denied");
    }
    ++open_files;
    return {std::make_unique<File>(*this), created};
  }

 private:
  struct Fault {
    int nth;
    trap::FailureCode code;
    std::string reason;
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
    bool remove_if_empty() override {
      ++disk_.counts_[DiskStep::Remove];
      if (!disk_.contents || !disk_.contents->empty()) return false;
      disk_.contents.reset();
      return true;
    }

   private:
    FakeDisk& disk_;
    bool open_ = true;
  };

  void step(DiskStep s) {
    int n = ++counts_[s];
    auto it = faults_.find(s);
    if (it != faults_.end() && it->second.nth == n) {
      throw trap::Failure(it->second.code, it->second.reason);
    }
  }

  std::map<DiskStep, int> counts_;
  std::map<DiskStep, Fault> faults_;
};

}  // namespace testing_support
