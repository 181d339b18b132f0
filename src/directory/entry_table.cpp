// The entry table's slots, numbered 1 to 60 as the entries are.
#include "directory/entry_table.h"

#include <cassert>
#include <utility>

namespace directory {

namespace {

std::size_t index_of(int n) {
  assert(n >= 1 && n <= kEntryCount);
  return static_cast<std::size_t>(n - 1);
}

}  // namespace

std::string& EntryTable::slot(int n) {
  return slots_[index_of(n)];
}

const std::string& EntryTable::slot(int n) const {
  return slots_[index_of(n)];
}

void EntryTable::exchange(int a, int b) {
  std::swap(slot(a), slot(b));
}

}  // namespace directory
