// The entry table: sixty empty slots that hold copies and are exchanged in place.
#include "directory/entry_table.h"

#include <gtest/gtest.h>

namespace directory {
namespace {

TEST(EntryTable, StartsWithSixtyEmptySlots) {
  EntryTable table;
  for (int n = 1; n <= kEntryCount; ++n) EXPECT_TRUE(table.slot(n).empty()) << n;
}

// The swap involves only slots 1 and 60, so the final loop from 2 to 59 also covers slot 7, which
// must keep its text when exchanged with itself.
TEST(EntryTable, ExchangeSwapsTwoSlotsAndLeavesTheRest) {
  EntryTable table;
  for (int n = 1; n <= kEntryCount; ++n) table.slot(n) = "entry " + std::to_string(n);
  table.exchange(1, 60);
  table.exchange(7, 7);
  EXPECT_EQ(table.slot(1), "entry 60");
  EXPECT_EQ(table.slot(60), "entry 1");
  EXPECT_EQ(table.slot(7), "entry 7");
  for (int n = 2; n < kEntryCount; ++n) EXPECT_EQ(table.slot(n), "entry " + std::to_string(n));
}

// Changing the source string after the assignment must not reach the slot.
TEST(EntryTable, SlotsHoldCopies) {
  EntryTable table;
  std::string image(104, 'a');
  table.slot(3) = image;
  image[0] = 'b';
  EXPECT_EQ(table.slot(3)[0], 'a');
}

#ifndef NDEBUG
// Built only without NDEBUG, since assertions vanish otherwise. In the last call only the second
// index is out of range, so it has to be checked too.
TEST(EntryTableDeathTest, SlotOutsideOneToSixtyIsAnAssertion) {
  EntryTable table;
  EXPECT_DEATH(table.slot(0), "");
  EXPECT_DEATH(table.slot(61), "");
  EXPECT_DEATH(table.exchange(1, 61), "");
}
#endif

}  // namespace
}  // namespace directory
