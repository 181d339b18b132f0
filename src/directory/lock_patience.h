// How long an opening of the directory waits for another instance's lock.
#pragma once

#include <algorithm>
#include <chrono>

namespace directory {

// A write-back holds its lock for milliseconds, and a reader only while it reads: whoever meets
// one of those waits for it this long at least.
inline constexpr std::chrono::milliseconds kBriefHold{2000};

// `wait` is how long to wait for another writer, which may keep its intent for as long as a
// person sits at its grid: none unless asked for (--wait).
struct LockPatience {
  std::chrono::milliseconds wait{0};

  std::chrono::milliseconds for_intent() const { return wait; }
  std::chrono::milliseconds for_brief_hold() const { return std::max(kBriefHold, wait); }
};

}  // namespace directory
