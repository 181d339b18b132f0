// The failure code a step raises, for tests that check which failure comes out of an action.
#pragma once

#include <functional>

#include "trap/failure.h"

namespace testing_support {

// The code of the trap::Failure that `action` raises; 0 when it raises none.
inline int failure_of(const std::function<void()>& action) {
  try {
    action();
  } catch (const trap::Failure& failure) {
    return failure.code();
  }
  return 0;
}

}  // namespace testing_support
