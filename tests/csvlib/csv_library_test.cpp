// The CSV library as the program loads it: libcsv.so.3 with every entry point the reader calls,
// loaded once; a library that is not installed, or lacks an entry point, is no library, and the
// loader's words say which.
#include "csvlib/csv_library.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(CsvLibrary, TheProgramsLibraryHasEveryEntryPointAndIsLoadedOnce) {
  const shell::CsvLoading& loading = platform::csv_library();
  ASSERT_TRUE(loading.library) << loading.trouble;
  EXPECT_EQ(loading.trouble, "");
#define KORVENT_EXPECT_FOUND(member, function) \
  EXPECT_NE(loading.library->member, nullptr) << #function;
  KORVENT_CSV_ENTRY_POINTS(KORVENT_EXPECT_FOUND)
#undef KORVENT_EXPECT_FOUND
  EXPECT_EQ(&platform::csv_library(), &loading);
}

TEST(CsvLibrary, AMissingLibraryOrEntryPointIsNoLibraryAndToldWhy) {
  struct Case {
    const char* library;
    std::string told;  // a part of the loader's words
  };
  // The maths library is always there, and has none of the CSV reader's entry points.
  const Case cases[] = {{"libcsv.so.0.missing", "libcsv.so.0.missing"}, {"libm.so.6", "csv_init"}};
  for (const Case& case_ : cases) {
    const shell::CsvLoading loading = platform::load_csv_library(case_.library);
    EXPECT_FALSE(loading.library) << case_.library;
    EXPECT_NE(loading.trouble.find(case_.told), std::string::npos)
        << case_.library << ": " << loading.trouble;
  }
}

}  // namespace
