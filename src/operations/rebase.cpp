// The move's exchanges carried over onto a directory file that another program changed while
// the grid was shown, and the words for the exchanges when they cannot be.
#include "operations/rebase.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cstddef>
#include <numeric>

#include "operations/entry_records.h"

namespace operations {
namespace {

using directory::DirectoryImage;
using directory::EntryRecords;
using directory::kEntryCount;
using directory::LoadedEntries;

std::size_t index_of(int entry) {
  assert(entry >= 1 && entry <= kEntryCount);
  return static_cast<std::size_t>(entry - 1);
}

// Where each entry's record comes from after the exchanges: position p holds the record loaded
// at source[p]. An exchange of an entry with itself moves nothing.
std::array<std::size_t, kEntryCount> sources_after(std::span<const Exchange> exchanges) {
  std::array<std::size_t, kEntryCount> source{};
  std::iota(source.begin(), source.end(), std::size_t{0});
  for (const Exchange& exchange : exchanges) {
    std::swap(source[index_of(exchange.first)], source[index_of(exchange.second)]);
  }
  return source;
}

// The length that counts: bytes after record 64 are never read or written.
std::uint64_t directory_length(std::uint64_t size) {
  return std::min(size, directory::kDirectorySize);
}

}  // namespace

// The records are compared whole, trailing bytes included: a moved entry that differs in any
// byte has been changed by the other program, and moving it would put that change elsewhere.
std::optional<EntryRecords> rebase_exchanges(const LoadedEntries& loaded, const DirectoryImage& now,
                                             std::span<const Exchange> exchanges) {
  if (!directory::has_marker(now.header)) return std::nullopt;
  if (directory_length(now.size) < directory_length(loaded.size)) return std::nullopt;
  const std::array<std::size_t, kEntryCount> source = sources_after(exchanges);
  for (std::size_t p = 0; p < source.size(); ++p) {
    if (source[p] != p && now.entries[p] != loaded.entries[p]) return std::nullopt;
  }
  directory::EntryTable rebased;
  for (std::size_t p = 0; p < source.size(); ++p) {
    rebased.slot(static_cast<int>(p) + 1) =
        directory::read_text(now.entries[source[p]], directory::field::kImage);
  }
  // The buffer holds the last record read, which is record 64 as the file holds it now.
  return move_records(rebased, now.entries.back());
}

bool accounts_for(std::span<const Exchange> exchanges, const LoadedEntries& loaded,
                  const directory::EntryTable& entries) {
  const std::array<std::size_t, kEntryCount> source = sources_after(exchanges);
  for (std::size_t p = 0; p < source.size(); ++p) {
    if (entries.slot(static_cast<int>(p) + 1) !=
        directory::read_text(loaded.entries[source[p]], directory::field::kImage)) {
      return false;
    }
  }
  return true;
}

std::string not_exchanged(std::span<const Exchange> exchanges) {
  std::string pairs;
  for (const Exchange& exchange : exchanges) {
    if (exchange.first == exchange.second) continue;
    if (!pairs.empty()) pairs += ", ";
    pairs += std::to_string(exchange.first) + " and " + std::to_string(exchange.second);
  }
  if (pairs.empty()) return pairs;
  return "entries " + pairs + " were not exchanged";
}

}  // namespace operations
