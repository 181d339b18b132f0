// The entry table: slots 1 to 60, each a copy of a record image. The slots start empty and keep
// their contents from one operation to the next.
#pragma once

#include <array>
#include <string>

#include "directory/record.h"

namespace directory {

class EntryTable {
 public:
  // n must be 1 to 60.
  std::string& slot(int n);
  const std::string& slot(int n) const;
  void exchange(int a, int b);

 private:
  std::array<std::string, kEntryCount> slots_;
};

}  // namespace directory
