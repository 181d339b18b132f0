// The import's comparison of what the input gives with the directory as loaded: which entries
// change and in which fields, the records to write, and the entries edited on both sides since
// the export. Pure: the write is the operations' (operations/work.h).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "directory/rebase_seam.h"
#include "shell/import_text.h"

namespace shell {

struct EntryChange {
  int entry = 0;
  std::vector<std::string_view> fields;  // the columns whose bytes change, in the record's order
};

struct ImportPlan {
  // The entry records to write: the loaded ones, each changed entry in its place.
  directory::EntryRecords records{};
  std::vector<EntryChange> changes;  // by entry number
  // Entries edited in the input and changed in the file since the export the input was made from.
  std::vector<int> conflicts;
  std::vector<std::string> problems;  // a blank that disagrees with the name
};

// Each edit over its loaded entry: the given bytes in their places, the phone's length following
// a phone that changes (unless the input changes the length too), and its `blank` checked against
// the name. An edit that carries its export's digest is left out when its content still has that
// digest (it was not edited); an edited one applies when the file's entry still has the digest or
// already holds the content, and is a conflict otherwise.
ImportPlan plan_import(const std::vector<EntryEdit>& edits, const directory::EntryRecords& loaded);

// "entry 7: phone, phone_length", as --dry-run tells a change.
std::string change_line(const EntryChange& change);
// The one line that names every entry of a conflict.
std::string conflict_line(const std::vector<int>& entries);
// The problems as lines: the first ten, then how many more.
std::vector<std::string> problem_lines(const std::vector<std::string>& problems);

}  // namespace shell
