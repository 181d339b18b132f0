// The failure codes' texts: every code the program raises has its own, any other the text of
// an unprintable error.
#include "trap/failure.h"

#include <gtest/gtest.h>

namespace {

TEST(FailureText, EveryCodeOfTheProgramHasItsText) {
  struct Row {
    int code;
    const char* text;
  };
  const Row rows[] = {
      {5, "Illegal function call"},
      {7, "Out of memory"},
      {13, "Type mismatch"},
      {24, "Device Timeout"},
      {25, "Device Fault"},
      {27, "Out of Paper"},
      {61, "Disk full"},
      {67, "Too many files"},
      {68, "Device Unavailable"},
      {70, "Disk Write Protect"},
      {71, "Disk not Ready"},
      {72, "Disk Media Error"},
      {1, "Unprintable error"},
      {255, "Unprintable error"},
  };
  for (const Row& row : rows) EXPECT_EQ(trap::failure_text(row.code), row.text) << row.code;
}

}  // namespace
