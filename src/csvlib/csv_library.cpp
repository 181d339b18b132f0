// Loads libcsv with dlopen and looks up the entry points the CSV reader calls.
#include "csvlib/csv_library.h"

#include <dlfcn.h>

#include <string>

namespace platform {

namespace {

// The loader's words for its last failure.
std::string loader_trouble() {
  const char* words = ::dlerror();
  return words != nullptr ? words : "the dynamic loader gave no reason";
}

// Looks up one entry point; keeps the loader's words of the first that is missing.
template <typename Function>
void look_up(void* handle, const char* name, Function& function, std::string& trouble) {
  ::dlerror();  // a null address is told apart from an error only by dlerror
  void* address = ::dlsym(handle, name);
  if (address == nullptr && trouble.empty()) trouble = loader_trouble();
  // POSIX guarantees that a data pointer from dlsym converts to the function it names.
  function = reinterpret_cast<Function>(address);
}

}  // namespace

shell::CsvLoading load_csv_library(const char* name) {
  void* handle = ::dlopen(name, RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) return {std::nullopt, loader_trouble()};
  shell::CsvLibrary library{};
  std::string trouble;
#define KORVENT_CSV_LOOK_UP(member, function) look_up(handle, #function, library.member, trouble);
  KORVENT_CSV_ENTRY_POINTS(KORVENT_CSV_LOOK_UP)
#undef KORVENT_CSV_LOOK_UP
  if (!trouble.empty()) {
    ::dlclose(handle);
    return {std::nullopt, trouble};
  }
  // The handle stays open: the library is used until the program ends.
  return {library, {}};
}

const shell::CsvLoading& csv_library() {
  static const shell::CsvLoading loading = load_csv_library(kCsvLibraryName);
  return loading;
}

}  // namespace platform
