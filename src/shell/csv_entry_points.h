// The entry points of libcsv that the import's CSV reader calls, handed to it by whoever loaded
// the library: the reader stays plain code, tested without the system, and a program that reads
// no CSV never loads the library.
#pragma once

#include <csv.h>

#include <optional>
#include <string>

namespace shell {

// Each entry point named once: its member name and the library's own function, whose type is
// taken from the library's header.
#define KORVENT_CSV_ENTRY_POINTS(X)     \
  X(init, csv_init)                     \
  X(set_space_func, csv_set_space_func) \
  X(parse, csv_parse)                   \
  X(error, csv_error)                   \
  X(fini, csv_fini)                     \
  X(free, csv_free)

struct CsvLibrary {
// The argument is the member's name, which cannot stand in parentheses.
// NOLINTNEXTLINE(bugprone-macro-parentheses)
#define KORVENT_CSV_MEMBER(member, function) decltype(&::function) member;
  KORVENT_CSV_ENTRY_POINTS(KORVENT_CSV_MEMBER)
#undef KORVENT_CSV_MEMBER
};

// What loading the library came to: its entry points, or the loader's own words for why it
// could not be used (not installed, an entry point missing).
struct CsvLoading {
  std::optional<CsvLibrary> library;
  std::string trouble;
};

}  // namespace shell
