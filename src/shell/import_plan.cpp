// The import's comparison, entry by entry, with the file as loaded.
#include "shell/import_plan.h"

#include <algorithm>
#include <cstddef>

#include "shell/entry_columns.h"

namespace shell {
namespace {

using directory::Record;

// problem_lines shows at most this many problems and then one counting line, so its result has at
// most eleven lines.
constexpr std::size_t kProblemsTold = 10;

// The byte range of a column in the record; empty for the columns that are no field.
struct Span {
  std::size_t offset = 0;
  std::size_t width = 0;
};

// The columns left to the default are no bytes of the record. Their width of 0 is what makes
// changed_fields pass over them.
Span span_of(const EntryColumn& column) {
  switch (column.kind) {
    case ColumnKind::Text:
      return {column.text.offset, column.text.width};
    case ColumnKind::Number:
      // A number field is a 16-bit integer, so its span is two bytes.
      return {column.number.offset, 2};
    case ColumnKind::Trailing:
      return {directory::kImageSize, directory::kRecordSize - directory::kImageSize};
    default:
      return {};
  }
}

// The span has to lie inside the record, since nothing here checks it. An empty span compares
// equal.
bool same_span(const Record& a, const Record& b, Span span) {
  const auto first = static_cast<std::ptrdiff_t>(span.offset);
  const auto last = static_cast<std::ptrdiff_t>(span.offset + span.width);
  return std::equal(a.begin() + first, a.begin() + last, b.begin() + first);
}

// The record with the edit's bytes over `base`; the phone's length follows a phone that changes,
// unless the input gives a length of its own that differs from the file's.
Record applied(const EntryEdit& edit, const Record& base) {
  // Bytes the input did not give keep the value the file holds, so a row with only a few columns
  // leaves the rest of the entry alone.
  Record record = base;
  for (std::size_t i = 0; i < record.size(); ++i) {
    if (edit.given.test(i)) record[i] = edit.bytes[i];
  }
  namespace field = directory::field;
  const bool phone_changes =
      edit.phone_given && !same_span(record, base, {field::kPhone.offset, field::kPhone.width});
  // A whole exported row carries the length column too, so a given length equal to the file's
  // counts as untouched. With a phone of 8 characters and length 8 in the file, a row giving a
  // phone of 9 and length 8 ends with length 9. A row giving length 7 keeps the 7.
  const bool length_kept =
      !edit.phone_length_given || directory::read_int(record, field::kPhoneLength) ==
                                      directory::read_int(base, field::kPhoneLength);
  if (phone_changes && length_kept) {
    directory::assign_int(record, field::kPhoneLength, edit.phone_text_length);
  }
  return record;
}

std::vector<std::string_view> changed_fields(const Record& before, const Record& after) {
  std::vector<std::string_view> fields;
  for (const EntryColumn& column : entry_columns()) {
    const Span span = span_of(column);
    if (span.width > 0 && !same_span(before, after, span)) fields.push_back(column.name);
  }
  return fields;
}

}  // namespace

ImportPlan plan_import(const std::vector<EntryEdit>& edits, const directory::EntryRecords& loaded) {
  ImportPlan plan;
  plan.records = loaded;
  for (const EntryEdit& edit : edits) {
    // Entries count from 1 and slots from 0. The reader lets through only numbers from 1 to
    // kEntryCount, which keeps this subscript in range.
    const auto slot = static_cast<std::size_t>(edit.entry - 1);
    const Record& now = loaded[slot];
    // A whole exported row whose content still has its digest was not edited.
    if (edit.digest && entry_digest(edit.bytes) == *edit.digest) continue;
    const Record record = applied(edit, now);
    // Blankness is read from the merged record, so a row that gives `blank` without the name is
    // judged by the name in the file.
    const bool blank =
        directory::is_blank_entry(directory::read_text(record, directory::field::kPrefix));
    if (edit.blank && *edit.blank != blank) {
      plan.problems.push_back(edit.blank_where + ": " + (*edit.blank ? "true" : "false") +
                              ", but the name " + (blank ? "begins" : "does not begin") +
                              " with \"-----\", which makes a blank entry");
      continue;
    }
    // This comes before the digest test below: when the file already holds the edited content, a
    // changed digest is no conflict.
    if (record == now) continue;
    // The file's entry no longer has the digest it was exported with, so it changed meanwhile, and
    // writing the edit would overwrite that change.
    if (edit.digest && entry_digest(now) != *edit.digest) {
      plan.conflicts.push_back(edit.entry);
      continue;
    }
    plan.records[slot] = record;
  }
  // The changes are found by comparing every slot, which gives them by entry number whatever the
  // order of the input's rows.
  for (int entry = 1; entry <= directory::kEntryCount; ++entry) {
    const auto slot = static_cast<std::size_t>(entry - 1);
    if (plan.records[slot] != loaded[slot]) {
      plan.changes.push_back({entry, changed_fields(loaded[slot], plan.records[slot])});
    }
  }
  // Conflicts were gathered in the order of the input's rows.
  std::sort(plan.conflicts.begin(), plan.conflicts.end());
  return plan;
}

std::string change_line(const EntryChange& change) {
  std::string line = "entry " + std::to_string(change.entry) + ":";
  std::string_view separator = " ";
  for (const std::string_view field : change.fields) {
    line += separator;
    line += field;
    separator = ", ";
  }
  return line;
}

// The last number is joined with "and", the earlier ones with commas: 3, 7 and 12 give "entries 3,
// 7 and 12 were edited in the input".
std::string conflict_line(const std::vector<int>& entries) {
  std::string list;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (i > 0) list += i + 1 == entries.size() ? " and " : ", ";
    list += std::to_string(entries[i]);
  }
  const bool one = entries.size() == 1;
  return std::string(one ? "entry " : "entries ") + list + (one ? " was" : " were") +
         " edited in the input and changed in KORVENT.DIR since the export; nothing was written: "
         "export again and make the edit there";
}

std::vector<std::string> problem_lines(const std::vector<std::string>& problems) {
  std::vector<std::string> lines(
      problems.begin(),
      problems.begin() + static_cast<std::ptrdiff_t>(std::min(problems.size(), kProblemsTold)));
  // Twelve problems give ten lines and "and 2 more problems"; eleven end with "and 1 more
  // problem"; ten or fewer get no extra line.
  if (problems.size() > kProblemsTold) {
    const std::size_t more = problems.size() - kProblemsTold;
    lines.push_back("and " + std::to_string(more) +
                    (more == 1 ? " more problem" : " more problems"));
  }
  return lines;
}

}  // namespace shell
