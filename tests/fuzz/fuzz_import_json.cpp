// Fuzzes the import's JSON reader (import_reading.h says what must hold).
#include "fuzz/import_reading.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return fuzzing::fuzz_import(data, size, testing_support::ImportFormat::Json);
}
