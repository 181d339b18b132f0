// Following a record of calls as files and folder entries, and the folders a power cut leaves.
#include "crash_model.h"

#include <fcntl.h>
#include <linux/falloc.h>

#include <algorithm>
#include <random>
#include <stdexcept>

namespace crash_states {

namespace {

// Replays recorded calls over the folder as it was and works out what a power cut could leave. The
// constructor turns the calls into an ordered list of changes to file contents or folder names,
// notes the calls that synced, and marks inert changes. For a cut before call number `point`,
// earlier synced changes must be present; choices_at proposes which of the others to keep, and
// after_power_cut builds the folder. Files are numbered by their place in first_names_, and a file
// keeps its number through renames; kFolder is negative so that it cannot clash with one.
constexpr int kFolder = -2;  // a descriptor's target: the folder itself

// For Resize and Extend, change.offset holds the new length of the file, not a position in it.
void apply_to_file(std::string& bytes, const Change& change) {
  switch (change.kind) {
    case Change::Kind::Write: {
      const std::size_t end = change.offset + change.bytes.size();
      // The file may end before the write starts, for instance when an earlier change was lost in
      // the cut. Growing it first fills the gap with zeros and keeps replace() in range: 3 bytes
      // at offset 5 of a 2-byte file make it 8 long, with zeros at 2 to 4.
      if (bytes.size() < end) bytes.resize(end, '\0');
      bytes.replace(change.offset, change.bytes.size(), change.bytes);
      return;
    }
    case Change::Kind::Resize:
      bytes.resize(change.offset, '\0');
      return;
    case Change::Kind::Extend:
      // Unlike Resize, this never shortens a file that is already longer.
      if (bytes.size() < change.offset) bytes.resize(change.offset, '\0');
      return;
    default:
      return;
  }
}

void apply_to_names(std::map<std::string, int>& names, const Change& change) {
  switch (change.kind) {
    case Change::Kind::Link:
      names[change.name] = change.file;
      return;
    case Change::Kind::Unlink:
      names.erase(change.name);
      return;
    case Change::Kind::Rename: {
      const auto found = names.find(change.name);
      // The source can be missing when the change that created it was lost in the cut; the rename
      // then has nothing to move.
      if (found == names.end()) return;
      const int file = found->second;
      // The number is copied out first because erasing ends the iterator. Erasing before setting
      // the target also lets a rename of a name to itself keep the entry.
      names.erase(found);
      names[change.other] = file;
      return;
    }
    default:
      return;
  }
}

bool is_folder_change(const Change& change) {
  return change.kind == Change::Kind::Link || change.kind == Change::Kind::Unlink ||
         change.kind == Change::Kind::Rename;
}

}  // namespace

CrashModel::CrashModel(Folder before, const std::vector<Call>& calls)
    : before_(std::move(before)), call_count_(calls.size()) {
  std::vector<std::string> contents;  // as the calls leave each file, to know its length
  for (const auto& [name, bytes] : before_) {
    // Files found at the start are numbered in the map's order, which writes_what_was_there relies
    // on to get from a number back to the old bytes.
    names_before_[name] = static_cast<int>(first_names_.size());
    first_names_.push_back(name);
    contents.push_back(bytes);
  }
  file_syncs_.resize(first_names_.size());
  std::map<std::string, int> names = names_before_;
  std::map<int, int> descriptors;  // fd -> file, or kFolder

  const auto target_of = [&](const Call& call, std::size_t index) {
    const auto found = descriptors.find(call.fd);
    if (found == descriptors.end()) {
      throw std::runtime_error("call " + std::to_string(index) + " on descriptor " +
                               std::to_string(call.fd) + ", which no recorded open gave");
    }
    return found->second;
  };
  // Applies the change to the state as the program saw it, then stores it. The move has to come
  // last, since it may empty the strings that the apply functions read.
  const auto add = [&](Change change) {
    if (is_folder_change(change)) {
      apply_to_names(names, change);
    } else {
      apply_to_file(contents[static_cast<std::size_t>(change.file)], change);
    }
    changes_.push_back(std::move(change));
  };

  for (std::size_t i = 0; i < calls.size(); ++i) {
    const Call& call = calls[i];
    switch (call.kind) {
      case Call::Kind::Open: {
        if (call.name == ".") {
          descriptors[call.fd] = kFolder;
          break;
        }
        auto found = names.find(call.name);
        int file = 0;
        // An unlinked name that is created again also comes here and gets a fresh number, so the
        // new file does not share contents with the old one.
        if (found == names.end()) {
          if ((call.flags & O_CREAT) == 0) {
            throw std::runtime_error("call " + std::to_string(i) + " opened " + call.name +
                                     ", which the record does not hold");
          }
          file = static_cast<int>(first_names_.size());
          first_names_.push_back(call.name);
          contents.emplace_back();
          file_syncs_.emplace_back();
          add({Change::Kind::Link, i, file, 0, {}, call.name, {}});
        } else {
          file = found->second;
          // Truncation on opening becomes a Resize to 0, which can be lost in a power cut like any
          // other change.
          if ((call.flags & O_TRUNC) != 0 && (call.flags & O_ACCMODE) != O_RDONLY) {
            add({Change::Kind::Resize, i, file, 0, {}, {}, {}});
          }
        }
        descriptors[call.fd] = file;
        break;
      }
      case Call::Kind::Write: {
        const int file = target_of(call, i);
        if (file == kFolder) throw std::runtime_error("a write to the folder itself");
        // Cut at block boundaries: each block of the file reaches the disk on its own.
        std::uint64_t at = call.offset;
        std::size_t done = 0;
        while (done < call.bytes.size()) {
          // When `at` is on a boundary this is the end of the next whole block, so a piece is
          // never empty and the loop moves on. A write of kBlockSize bytes starting halfway
          // through a block becomes two halves, both with the same call number but kept or lost
          // separately.
          const std::uint64_t block_end = (at / kBlockSize + 1) * kBlockSize;
          const std::size_t piece = std::min<std::size_t>(call.bytes.size() - done,
                                                          static_cast<std::size_t>(block_end - at));
          add({Change::Kind::Write, i, file, at, call.bytes.substr(done, piece), {}, {}});
          done += piece;
          at += piece;
        }
        break;
      }
      case Call::Kind::Truncate: {
        const int file = target_of(call, i);
        if (file == kFolder) throw std::runtime_error("a truncation of the folder itself");
        add({Change::Kind::Resize, i, file, call.length, {}, {}, {}});
        break;
      }
      case Call::Kind::Allocate: {
        const int file = target_of(call, i);
        if (file == kFolder) throw std::runtime_error("room allocated to the folder itself");
        if ((call.flags & ~FALLOC_FL_KEEP_SIZE) != 0) {
          throw std::runtime_error("an allocation mode the record cannot follow: " +
                                   std::to_string(call.flags));
        }
        // Room kept without a change of length reads the same: nothing a power cut could show.
        if ((call.flags & FALLOC_FL_KEEP_SIZE) == 0) {
          add({Change::Kind::Extend, i, file, call.offset + call.length, {}, {}, {}});
        }
        break;
      }
      case Call::Kind::Fsync:
      case Call::Kind::Fdatasync: {
        const int target = target_of(call, i);
        // Syncing the folder covers its names and syncing a file covers its contents; neither
        // stands in for the other. Both lists grow in call order, which the binary search in
        // synced needs.
        if (target == kFolder) {
          folder_syncs_.push_back(i);
        } else {
          file_syncs_[static_cast<std::size_t>(target)].push_back(i);
        }
        break;
      }
      case Call::Kind::Sync:
        global_syncs_.push_back(i);
        break;
      case Call::Kind::Unlink:
        // Removals and renames work by name, so they carry -1 in place of a file number.
        add({Change::Kind::Unlink, i, -1, 0, {}, call.name, {}});
        break;
      case Call::Kind::Rename:
        add({Change::Kind::Rename, i, -1, 0, {}, call.name, call.other});
        break;
      case Call::Kind::Close:
        // A copy made by dup has its own entry, so it still reaches the file after this one is
        // closed.
        descriptors.erase(call.fd);
        break;
      case Call::Kind::Dup:
        descriptors[call.other_fd] = target_of(call, i);
        break;
      case Call::Kind::Unknown:
        throw std::runtime_error("call " + std::to_string(i) +
                                 " is one the record cannot follow: " + call.name);
    }
  }
  // This has to wait for the full list, because a later write or cut can stop an earlier change
  // from being inert.
  find_inert_changes();
}

// Compares with the bytes from before the first call, not with those just before this write. A
// write reaching past the old end does not count, since it would change the length.
bool CrashModel::writes_what_was_there(const Change& change) const {
  if (change.kind != Change::Kind::Write) return false;
  // The files found before the calls come first, in the order of before_.
  if (static_cast<std::size_t>(change.file) >= before_.size()) return false;
  const std::string& bytes = std::next(before_.begin(), change.file)->second;
  return change.offset + change.bytes.size() <= bytes.size() &&
         bytes.compare(change.offset, change.bytes.size(), change.bytes) == 0;
}

// A write of the old bytes is inert when every write it overlaps writes the old bytes too, and
// nothing cuts its file below its end (a cut and a later extension would read as zeros there).
void CrashModel::find_inert_changes() {
  inert_.assign(changes_.size(), false);
  for (std::size_t c = 0; c < changes_.size(); ++c) {
    const Change& change = changes_[c];
    if (!writes_what_was_there(change)) continue;
    const std::uint64_t end = change.offset + change.bytes.size();
    bool alone = true;
    for (const Change& other : changes_) {
      if (&other == &change || other.file != change.file) continue;
      // Here other.offset is the length the file is cut to, so this catches a cut that removes
      // part of the written range.
      if (other.kind == Change::Kind::Resize && other.offset < end) alone = false;
      // The two ranges overlap when each starts before the other ends. With old bytes "abcd",
      // writing "bc" at 1 is inert by itself, but not beside a write of "X" at 2; a write at 3
      // only touches its end and does no harm. Order does not matter, as earlier and later writes
      // are both looked at.
      if (other.kind == Change::Kind::Write && other.offset < end &&
          change.offset < other.offset + other.bytes.size() && !writes_what_was_there(other)) {
        alone = false;
      }
    }
    inert_[c] = alone;
  }
}

// A change is certain once a sync that covers it comes after it and before the cut. For a write at
// call 3 and an fsync of its file at call 5, it is synced at point 6 but not at point 5, where the
// fsync has not run. A new file's name needs a sync of the folder or of everything.
bool CrashModel::synced(const Change& change, std::size_t point) const {
  const auto synced_by = [&](const std::vector<std::size_t>& syncs) {
    const auto next = std::upper_bound(syncs.begin(), syncs.end(), change.call);
    return next != syncs.end() && *next < point;
  };
  if (synced_by(global_syncs_)) return true;
  return is_folder_change(change) ? synced_by(folder_syncs_)
                                  : synced_by(file_syncs_[static_cast<std::size_t>(change.file)]);
}

std::vector<std::size_t> CrashModel::unsynced(std::size_t point) const {
  std::vector<std::size_t> out;
  // Stopping at the first change at or past the point is right only because changes_ is in call
  // order.
  for (std::size_t c = 0; c < changes_.size() && changes_[c].call < point; ++c) {
    if (!synced(changes_[c], point)) out.push_back(c);
  }
  return out;
}

// `kept` is indexed like changes_. It has no say over synced changes, and indexes beyond its end
// count as lost.
Folder CrashModel::after_power_cut(std::size_t point, const std::vector<bool>& kept) const {
  std::map<std::string, int> names = names_before_;
  std::vector<std::string> contents;
  for (const auto& [name, bytes] : before_) contents.push_back(bytes);
  // Files the calls create start out empty, after the ones that were there before.
  contents.resize(first_names_.size());
  // Surviving changes are applied in call order, so of two overlapping writes that both survive,
  // the later one wins.
  for (std::size_t c = 0; c < changes_.size() && changes_[c].call < point; ++c) {
    const Change& change = changes_[c];
    if (!synced(change, point) && !(c < kept.size() && kept[c])) continue;
    if (is_folder_change(change)) {
      apply_to_names(names, change);
    } else {
      apply_to_file(contents[static_cast<std::size_t>(change.file)], change);
    }
  }
  Folder folder;
  // Only files with a name are returned. If a new file's Link was lost, its bytes were still built
  // up above but do not appear in the folder.
  for (const auto& [name, file] : names) folder[name] = contents[static_cast<std::size_t>(file)];
  return folder;
}

Folder CrashModel::after_all() const {
  // The point lies past the last call and every change is kept, so this is the folder as the
  // program left it.
  return after_power_cut(call_count_, std::vector<bool>(changes_.size(), true));
}

// Each choice covers all changes, but only those both unsynced and not inert vary; the rest stay
// true. With up to 6 open changes every combination is returned, at most 64, and with none open a
// single choice. Beyond that it is a sample: 7 open changes over two targets give 2 + 4 + 3 + 24 =
// 33 choices. Repeats are not removed.
std::vector<std::vector<bool>> choices_at(const CrashModel& model, std::size_t point) {
  constexpr std::size_t kEveryCombinationUpTo = 6;
  constexpr int kDrawn = 24;
  std::vector<std::size_t> open;
  for (const std::size_t c : model.unsynced(point)) {
    if (!model.inert(c)) open.push_back(c);
  }
  const std::size_t total = model.changes().size();
  std::vector<std::vector<bool>> choices;
  const auto choose = [&](auto keep) {
    std::vector<bool> kept(total, true);
    for (std::size_t i = 0; i < open.size(); ++i) kept[open[i]] = keep(i);
    choices.push_back(std::move(kept));
  };
  if (open.size() <= kEveryCombinationUpTo) {
    for (std::size_t mask = 0; mask < (std::size_t{1} << open.size()); ++mask) {
      // Bit i of the mask stands for the i-th open change, so with two open, mask 2 keeps only the
      // second.
      choose([&](std::size_t i) { return ((mask >> i) & 1U) != 0; });
    }
    return choices;
  }
  choose([](std::size_t) { return true; });
  choose([](std::size_t) { return false; });
  // The folder counts as one more file, -1.
  std::vector<int> targets;
  const auto target = [&](std::size_t i) {
    const Change& change = model.changes()[open[i]];
    return change.kind == Change::Kind::Write || change.kind == Change::Kind::Resize ||
                   change.kind == Change::Kind::Extend
               ? change.file
               : -1;
  };
  for (std::size_t i = 0; i < open.size(); ++i) {
    if (std::find(targets.begin(), targets.end(), target(i)) == targets.end()) {
      targets.push_back(target(i));
    }
  }
  for (const int t : targets) {
    // For each target, one choice keeps only its changes and the next loses only those, as if one
    // file had reached the disk well before or well after the others.
    choose([&](std::size_t i) { return target(i) == t; });
    choose([&](std::size_t i) { return target(i) != t; });
  }
  for (const std::size_t quarters : {1U, 2U, 3U}) {
    // Keeps a leading part in call order, as if the disk had stopped partway: with 8 open changes,
    // the first 2, 4 and 6.
    choose([&](std::size_t i) { return i * 4 < open.size() * quarters; });
  }
  // Seeded with the changes open, not the point: points between which only inert changes came
  // draw the same folders, which are then started on once.
  std::seed_seq seed(open.begin(), open.end());
  std::mt19937 generator(seed);
  for (int n = 0; n < kDrawn; ++n) {
    std::vector<bool> bits;
    // The bits are drawn before choose runs, one generator step for each open change, so the
    // sequence depends on the seed alone.
    for (std::size_t i = 0; i < open.size(); ++i) bits.push_back((generator() & 1U) != 0);
    choose([&](std::size_t i) { return static_cast<bool>(bits[i]); });
  }
  return choices;
}

// A file appears under model.first_name rather than its name at that moment. A write reads as
// offset+size, so 12 bytes at 4096 show as "4096+12"; for Resize and Extend the number is the
// length reached.
std::string describe(const CrashModel& model, const Change& change) {
  const std::string call = " (call " + std::to_string(change.call) + ")";
  switch (change.kind) {
    case Change::Kind::Write:
      return "write " + model.first_name(change.file) + " " + std::to_string(change.offset) + "+" +
             std::to_string(change.bytes.size()) + call;
    case Change::Kind::Resize:
      return "length of " + model.first_name(change.file) + " to " + std::to_string(change.offset) +
             call;
    case Change::Kind::Extend:
      return "room of " + model.first_name(change.file) + " to " + std::to_string(change.offset) +
             call;
    case Change::Kind::Link:
      return "new file " + change.name + call;
    case Change::Kind::Unlink:
      return "removal of " + change.name + call;
    case Change::Kind::Rename:
      return "rename of " + change.name + " to " + change.other + call;
  }
  return "?";
}

}  // namespace crash_states
