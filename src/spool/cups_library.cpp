// Loads libcups with dlopen and looks up the entry points the spool port uses.
#include "spool/cups_library.h"

#include <dlfcn.h>

#include <optional>

namespace platform {

namespace {

constexpr const char* kLibraryName = "libcups.so.2";

// Looks up one entry point; leaves `all_found` false when it is missing.
template <typename Function>
void look_up(void* handle, const char* name, Function& function, bool& all_found) {
  void* address = ::dlsym(handle, name);
  if (address == nullptr) all_found = false;
  // POSIX guarantees that a data pointer from dlsym converts to the function it names.
  function = reinterpret_cast<Function>(address);
}

std::optional<CupsLibrary> load() {
  void* handle = ::dlopen(kLibraryName, RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) return std::nullopt;
  CupsLibrary library{};
  bool all_found = true;
#define KORVENT_CUPS_LOOK_UP(member, function) \
  look_up(handle, #function, library.member, all_found);
  KORVENT_CUPS_ENTRY_POINTS(KORVENT_CUPS_LOOK_UP)
#undef KORVENT_CUPS_LOOK_UP
  // The handle stays open: the library is used until the program ends.
  if (!all_found) return std::nullopt;
  return library;
}

}  // namespace

const CupsLibrary* cups_library() {
  static const std::optional<CupsLibrary> library = load();
  return library ? &*library : nullptr;
}

}  // namespace platform
