// Loads libcups with dlopen and looks up the entry points the spool port uses.
#include "platform/cups_library.h"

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
  look_up(handle, "cupsServer", library.server, all_found);
  look_up(handle, "ippPort", library.port, all_found);
  look_up(handle, "cupsEncryption", library.encryption, all_found);
  look_up(handle, "httpConnect2", library.connect, all_found);
  look_up(handle, "httpSetTimeout", library.set_timeout, all_found);
  look_up(handle, "httpClose", library.close, all_found);
  look_up(handle, "httpAssembleURIf", library.assemble_uri, all_found);
  look_up(handle, "ippNewRequest", library.new_request, all_found);
  look_up(handle, "ippAddString", library.add_string, all_found);
  look_up(handle, "ippAddStrings", library.add_strings, all_found);
  look_up(handle, "cupsDoRequest", library.do_request, all_found);
  look_up(handle, "cupsLastError", library.last_error, all_found);
  look_up(handle, "ippFindAttribute", library.find_attribute, all_found);
  look_up(handle, "ippGetCount", library.get_count, all_found);
  look_up(handle, "ippGetString", library.get_string, all_found);
  look_up(handle, "ippGetBoolean", library.get_boolean, all_found);
  look_up(handle, "ippDelete", library.delete_ipp, all_found);
  look_up(handle, "cupsCreateJob", library.create_job, all_found);
  look_up(handle, "cupsStartDocument", library.start_document, all_found);
  look_up(handle, "cupsWriteRequestData", library.write_request_data, all_found);
  look_up(handle, "cupsFinishDocument", library.finish_document, all_found);
  look_up(handle, "cupsCancelJob2", library.cancel_job, all_found);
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
