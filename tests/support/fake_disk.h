// An in-memory disk with one file and its journals, that fails at a chosen step with a chosen
// failure code, or stops dead at a chosen call as a crash would.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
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

enum class DiskStep {
  Open,
  Create,
  Read,
  Write,
  Reserve,
  Flush,
  Close,
  Size,
  Truncate,
  Lock,
  StillNamed,
  NameInUse,
  FileRead,
  FileWrite,
  FileRemove,
  FileEmpty,
  Identity,
  FolderSync,     // the folder put on the disk after a journal's name went
  Generation,     // the file's generation read
  SetGeneration,  // and kept
  Remove,         // an empty file this run made, taken away; counted, never failing
};

// Thrown by the call at which the fake disk's process "dies": nothing of the program may catch
// it as a failure.
struct Crash {};

class FakeDisk final : public directory::Disk {
 public:
  // The file's bytes; no value while the file does not exist.
  std::optional<std::string> contents;
  // The journals on the disk, by name. A journal write puts it on the disk whole, as a synced
  // file and folder do.
  std::map<std::string, std::string> journals;
  // What else stands under a name beside the file: a link, a FIFO, another user's file (with its
  // bytes in `bytes`). Never written, and removed only by name.
  std::map<std::string, directory::FileContent> others;
  // Who the program acts as, who owns the file, which file it is.
  std::uint32_t user = 1000;
  directory::Ownership owner{1000, 1000, 0640};
  std::uint64_t device = 1;
  std::uint64_t inode = 100;
  // The generation kept with the file, and whether its file system keeps one at all.
  std::optional<std::uint64_t> generation;
  bool keeps_generations = true;
  // The bound the last whole-file read was given.
  std::size_t last_read_limit = 0;
  // The ownership asked for each journal made, by name.
  std::map<std::string, directory::Ownership> made_like;

  // Makes the `nth` (from 1) occurrence of `step` fail with `code`, and `reason`.
  void fail_at(DiskStep step, int nth, trap::FailureCode code, std::string reason = "") {
    faults_[{step, nth}] = {nth, code, std::move(reason)};
  }
  // Makes the `nth` occurrence of `step` fail with `code` after its write has reached the first
  // `part` (0 to 1) of its bytes, as a write that the system fails half-way does: the caller
  // cannot tell how far it got.
  void fail_part_way(DiskStep step, int nth, trap::FailureCode code, double part) {
    faults_[{step, nth}] = {nth, code, "", part};
  }
  // Makes every occurrence of `step` from the `nth` on fail with `code`.
  void fail_from(DiskStep step, int nth, trap::FailureCode code) {
    persistent_[step] = {nth, code, ""};
  }
  // Makes every call, of whatever step, from the `nth` call on fail with `code`.
  void fail_every_call_from(int nth, trap::FailureCode code) { every_call_ = Fault{nth, code, ""}; }
  // The `nth` call (of any step) stops the program as a crash would: it throws Crash. When
  // `torn`, a write it was making reaches the disk only in part.
  void crash_at(int nth, bool torn) {
    crash_at_ = nth;
    torn_ = torn;
  }
  // The `nth` occurrence of `step` stops the program as a crash would; a write it was making
  // reaches the disk up to `part` of its bytes (0 to 1).
  void crash_at_step(DiskStep step, int nth, double part) {
    crash_step_ = step;
    crash_step_nth_ = nth;
    torn_part_ = part;
  }
  // Faults and crashes forgotten, as on a new start with the disk working again.
  void heal() {
    faults_.clear();
    persistent_.clear();
    every_call_.reset();
    crash_at_ = 0;
    crash_step_.reset();
    torn_part_ = 0.5;
  }
  // A power cut: what the file held when it was last synced is all that is left of it.
  void power_cut() {
    if (synced_known_) contents = synced_;
  }

  // The file is there but refuses to be opened for writing, as a write-protected one does.
  bool write_protected = false;
  // Every opening's access, in order.
  std::vector<directory::Access> accesses;
  int count(DiskStep step) const {
    auto it = counts_.find(step);
    return it == counts_.end() ? 0 : it->second;
  }
  // Called before every step, as a slow disk would make the program wait there.
  std::function<void(DiskStep)> before_step;
  int calls() const { return calls_; }
  int open_files = 0;
  std::uint64_t reserved = 0;
  // The furthest byte offset (exclusive) any read asked for, and the span of bytes written.
  std::uint64_t read_end = 0;
  std::uint64_t write_begin = UINT64_MAX;
  std::uint64_t write_end = 0;
  // Another program's doing: the name now leads elsewhere.
  bool replaced = false;
  // Another instance's lock on the file, the process that holds it (when it can be told), and
  // how long it keeps it still: an opening that waits at least that long has it then.
  directory::LockLevel other_lock = directory::LockLevel::None;
  std::optional<std::int64_t> other_pid;
  std::chrono::milliseconds other_lets_go_after = std::chrono::hours(1);
  // A file system that gives no locks at all.
  bool no_locks = false;
  // Every move of a lock asked for, with the patience given, in order.
  struct LockAsked {
    directory::LockLevel level;
    std::chrono::milliseconds patience;
  };
  std::vector<LockAsked> locks_asked;
  // The levels the openings hold now, by level.
  int holding(directory::LockLevel level) const {
    auto it = holders_.find(level);
    return it == holders_.end() ? 0 : it->second;
  }

  directory::OpenedFile open(std::string_view name, directory::Access access) override {
    accesses.push_back(access);
    step(DiskStep::Open);
    const bool created = !contents;
    if (created && access == directory::Access::ReadIfPresent) return {};
    if (created) {
      step(DiskStep::Create);
      contents.emplace();
    } else if (write_protected && access == directory::Access::ReadWrite) {
      throw trap::Failure(trap::FailureCode::DiskWriteProtect, "KORVENT.DIR: Permission denied");
    }
    ++open_files;
    return {std::make_unique<File>(*this, std::string(name), real_name(name)), created};
  }
  std::string name_in_use(std::string_view name) override {
    step(DiskStep::NameInUse);
    return std::string(name);
  }
  // Symbolic links: a name and where it leads; the file behind every name is the one file.
  std::map<std::string, std::string> links;
  std::string real_name(std::string_view name) override {
    std::string at(name);
    for (auto link = links.find(at); link != links.end(); link = links.find(at)) at = link->second;
    return at;
  }
  std::uint32_t effective_user() override { return user; }
  directory::FileContent read_file(std::string_view name, std::size_t limit) override {
    step(DiskStep::FileRead);
    last_read_limit = limit;
    directory::FileContent content;
    if (auto other = others.find(std::string(name)); other != others.end()) {
      content = other->second;
      if (content.bytes.size() > limit) content.bytes.resize(limit);
      return content;
    }
    auto it = journals.find(std::string(name));
    if (it == journals.end()) return content;
    content.kind = directory::EntryKind::Regular;
    content.links = 1;
    content.device = device;
    content.inode = journal_inode(it->first);
    content.ownership = made_like.count(it->first) ? made_like[it->first] : owner;
    content.size = it->second.size();
    content.bytes = it->second.substr(0, limit);
    return content;
  }
  directory::FileIdentity write_file_durably(std::string_view name,
                                             std::span<const std::uint8_t> bytes,
                                             const directory::Ownership& like) override {
    const std::string key(name);
    step(DiskStep::FileWrite, [&] {
      if (journals.count(key) || others.count(key)) return;
      const std::span<const std::uint8_t> half = bytes.first(torn_size(bytes.size()));
      journals[key].assign(half.begin(), half.end());
    });
    if (journals.count(key) || others.count(key)) {
      throw trap::Failure(trap::FailureCode::DiskMediaError, key + ": File exists");
    }
    journals[key].assign(bytes.begin(), bytes.end());
    made_like[key] = like;
    return {device, journal_inode(key), like, bytes.size()};
  }
  // Only the file asked for goes: one of `others` with that device and inode, or a journal of
  // this disk's device under its own inode. Anything else under the name stays, a stranger.
  directory::Removal remove_file(std::string_view name, std::uint64_t file_device,
                                 std::uint64_t file_inode) override {
    using Found = directory::Removal::Found;
    step(DiskStep::FileRemove);
    const std::string key(name);
    if (auto other = others.find(key); other != others.end()) {
      const directory::FileContent& found = other->second;
      if (found.kind != directory::EntryKind::Regular || found.device != file_device ||
          found.inode != file_inode) {
        return {Found::Stranger, {}};
      }
      others.erase(other);
      return {Found::TheFile, {}};
    }
    auto journal = journals.find(key);
    if (journal == journals.end()) return {Found::Nothing, {}};
    if (file_device != device || file_inode != journal_inode(key)) return {Found::Stranger, {}};
    journals.erase(journal);
    return {Found::TheFile, {}};
  }
  void empty_file(std::string_view name, std::uint64_t, std::uint64_t) override {
    step(DiskStep::FileEmpty);
    auto it = journals.find(std::string(name));
    if (it == journals.end()) {
      throw trap::Failure(trap::FailureCode::DiskMediaError, std::string(name) + ": not there");
    }
    it->second.clear();
  }
  void sync_folder(std::string_view) override { step(DiskStep::FolderSync); }

 private:
  struct Fault {
    int nth;
    trap::FailureCode code;
    std::string reason;
    std::optional<double> part = std::nullopt;  // how much of a failing write reaches the disk
  };

  class File final : public directory::DiskFile {
   public:
    File(FakeDisk& disk, std::string name, std::string real)
        : disk_(disk), name_(std::move(name)), real_(std::move(real)) {}
    ~File() override { let_go(); }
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
      disk_.step(DiskStep::Write, [&] { put(offset, bytes.first(disk_.torn_size(bytes.size()))); });
      disk_.write_begin = std::min(disk_.write_begin, offset);
      disk_.write_end = std::max(disk_.write_end, offset + bytes.size());
      put(offset, bytes);
    }
    void reserve(std::uint64_t size) override {
      disk_.step(DiskStep::Reserve);
      disk_.reserved = std::max(disk_.reserved, size);
    }
    void flush() override {
      disk_.step(DiskStep::Flush);
      disk_.synced_ = disk_.contents;
    }
    void close() override {
      disk_.step(DiskStep::Close);
      let_go();
    }
    std::string name() const override { return name_; }
    std::string real_name() const override { return real_; }
    std::optional<std::uint64_t> generation() override {
      disk_.step(DiskStep::Generation);
      return disk_.keeps_generations ? disk_.generation : std::nullopt;
    }
    void set_generation(std::uint64_t generation) override {
      disk_.step(DiskStep::SetGeneration);
      if (!disk_.keeps_generations) {
        throw trap::Failure(trap::FailureCode::DiskMediaError,
                            "KORVENT.DIR: Operation not supported");
      }
      disk_.generation = generation;
    }
    directory::FileIdentity identity() override {
      disk_.step(DiskStep::Identity);
      return {disk_.device, disk_.inode, disk_.owner, disk_.contents->size()};
    }
    std::uint64_t size() override {
      disk_.step(DiskStep::Size);
      return disk_.contents->size();
    }
    void truncate(std::uint64_t size) override {
      disk_.step(DiskStep::Truncate);
      disk_.contents->resize(size, '\0');
    }
    directory::LockOutcome set_lock(directory::LockLevel level,
                                    std::chrono::milliseconds patience) override {
      disk_.step(DiskStep::Lock);
      disk_.locks_asked.push_back({level, patience});
      using Result = directory::LockOutcome::Result;
      if (disk_.no_locks) return {Result::Unavailable, std::nullopt};
      if (going_up(level)) {
        if (disk_.other_in_the_way(level) && patience >= disk_.other_lets_go_after) {
          disk_.other_lock = directory::LockLevel::None;
        }
        if (disk_.other_in_the_way(level)) return {Result::Busy, disk_.other_pid};
        if (disk_.ours_in_the_way(level, lock_)) return {Result::Busy, std::nullopt};
      }
      disk_.move_holder(lock_, level);
      lock_ = level;
      return {};
    }
    bool still_named() override {
      disk_.step(DiskStep::StillNamed);
      return !disk_.replaced;
    }
    bool remove_if_empty() override {
      ++disk_.counts_[DiskStep::Remove];
      if (!disk_.contents || !disk_.contents->empty()) return false;
      disk_.contents.reset();
      return true;
    }

   private:
    bool going_up(directory::LockLevel level) const {
      using directory::LockLevel;
      return (lock_ == LockLevel::None && level != LockLevel::None) ||
             (lock_ == LockLevel::Intent && level == LockLevel::Exclusive);
    }

    void put(std::uint64_t offset, std::span<const std::uint8_t> bytes) {
      std::string& file = *disk_.contents;
      if (file.size() < offset + bytes.size()) file.resize(offset + bytes.size(), '\0');
      std::copy(bytes.begin(), bytes.end(), file.begin() + static_cast<std::ptrdiff_t>(offset));
    }
    void let_go() {
      if (open_) --disk_.open_files;
      open_ = false;
      disk_.move_holder(lock_, directory::LockLevel::None);
      lock_ = directory::LockLevel::None;
    }

    FakeDisk& disk_;
    std::string name_;
    std::string real_;
    bool open_ = true;
    directory::LockLevel lock_ = directory::LockLevel::None;
  };

  // Every call passes here first: its count, then a crash (with `torn`, the part of the call's
  // effect that reached the disk), then a fault.
  template <typename Torn = void (*)()>
  void step(
      DiskStep s, Torn torn = [] {}) {
    before_slow_step()();
    if (before_step) before_step(s);
    if (!synced_known_) {
      synced_ = contents;
      synced_known_ = true;
    }
    const int n = ++counts_[s];
    const int call = ++calls_;
    if (crash_at_ != 0 && call >= crash_at_) {
      if (torn_ && call == crash_at_) torn();
      throw Crash{};
    }
    if (crash_step_ && *crash_step_ == s && n == crash_step_nth_) {
      torn();
      throw Crash{};
    }
    if (every_call_ && call >= every_call_->nth) throw trap::Failure(every_call_->code);
    auto it = faults_.find({s, n});
    if (it != faults_.end()) {
      if (it->second.part) {
        const double part = std::exchange(torn_part_, *it->second.part);
        torn();
        torn_part_ = part;
      }
      throw trap::Failure(it->second.code, it->second.reason);
    }
    auto p = persistent_.find(s);
    if (p != persistent_.end() && n >= p->second.nth) {
      throw trap::Failure(p->second.code, p->second.reason);
    }
  }

  static std::uint64_t journal_inode(const std::string& name) {
    return 1000 + std::hash<std::string>{}(name) % 1000;
  }

  std::map<DiskStep, int> counts_;
  std::map<std::pair<DiskStep, int>, Fault> faults_;  // by step and occurrence
  std::map<DiskStep, Fault> persistent_;
  std::optional<Fault> every_call_;
  int calls_ = 0;
  int crash_at_ = 0;
  bool torn_ = false;
  std::optional<DiskStep> crash_step_;
  int crash_step_nth_ = 0;
  double torn_part_ = 0.5;

 public:
  // How much of a write of `size` bytes a crash lets reach the disk.
  std::size_t torn_size(std::size_t size) const {
    return static_cast<std::size_t>(static_cast<double>(size) * torn_part_);
  }

 private:
  std::optional<std::string> synced_;
  bool synced_known_ = false;
  std::map<directory::LockLevel, int> holders_;  // None is not counted

  void move_holder(directory::LockLevel from, directory::LockLevel to) {
    if (from != directory::LockLevel::None) --holders_[from];
    if (to != directory::LockLevel::None) ++holders_[to];
  }

  // Whether a lock at `held` stands in the way of one at `wanted`, as the platform's ranges do:
  // readers beside readers and a writer's intent, one intent at a time, the write-back alone.
  static bool conflicts(directory::LockLevel held, directory::LockLevel wanted) {
    using directory::LockLevel;
    if (held == LockLevel::None || wanted == LockLevel::None) return false;
    if (held == LockLevel::Exclusive || wanted == LockLevel::Exclusive) return true;
    return held == LockLevel::Intent && wanted == LockLevel::Intent;
  }
  bool other_in_the_way(directory::LockLevel wanted) const { return conflicts(other_lock, wanted); }
  // Another opening of this disk in the way; `own` is the asking opening's level, which a move
  // from Intent to Exclusive keeps out of the count.
  bool ours_in_the_way(directory::LockLevel wanted, directory::LockLevel own) const {
    for (const auto& [level, count] : holders_) {
      const int besides = level == own ? count - 1 : count;
      if (besides > 0 && conflicts(level, wanted)) return true;
    }
    return false;
  }
};

}  // namespace testing_support
