// The Break request: set from an asynchronous notification at any moment, tested and cleared
// only by the Break check.
#pragma once

#include <atomic>

namespace console {

class BreakRequest {
 public:
  // Safe to call from a signal handler.
  void set() noexcept { flag_.store(true, std::memory_order_relaxed); }
  // Tests and clears the request.
  bool take() noexcept { return flag_.exchange(false, std::memory_order_relaxed); }
  bool is_set() const noexcept { return flag_.load(std::memory_order_relaxed); }
  void clear() noexcept { flag_.store(false, std::memory_order_relaxed); }

 private:
  static_assert(std::atomic<bool>::is_always_lock_free);
  std::atomic<bool> flag_{false};
};

}  // namespace console
