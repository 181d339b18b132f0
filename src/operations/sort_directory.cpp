// Sort directory: after a yes-or-no question, the entries that are not blank entries in
// ascending order of their record images, blank entries from the 300-baud template after them.
// The work on the directory (sort_entries) is shared with the command line's sort; the question
// and the progress line are the dialogue's.
#include <algorithm>
#include <optional>
#include <string>
#include <string_view>

#include "directory/record.h"
#include "operations/entry_records.h"
#include "operations/opening.h"
#include "operations/operations.h"
#include "operations/rebase.h"
#include "operations/screen_telling.h"
#include "operations/work.h"
#include "output/output.h"

namespace operations {
namespace {

// Character codes compared as 0 to 255, whatever the signedness of char; a text that is the
// beginning of the other is the smaller.
bool is_greater(std::string_view a, std::string_view b) {
  return std::lexicographical_compare(b.begin(), b.end(), a.begin(), a.end(), [](char x, char y) {
    return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
  });
}

// Two line ends, the question, and the answer; only "Y" or "y" goes on. Any other answer is
// reported as declined.
bool confirmed(Context& context) {
  console::Screen& screen = context.console.screen();
  console::write_line_end(screen);
  console::write_line_end(screen);
  console::write_text(screen, "Are you sure you want to sort ");
  console::write_text(screen, directory::kDirectoryFileName);
  console::write_text(screen, " (Y/N)");
  const std::string answer = context.console.read_text("", true, true);
  if (answer == "Y" || answer == "y") {
    return true;
  }
  console::write_text(screen, directory::kDirectoryFileName);
  console::write_text(screen, " not sorted", true);
  return false;
}

// Neighbours among slots 1 to count exchanged wherever the first is the greater. Returns
// whether the pass exchanged anything.
bool exchange_neighbours(directory::EntryTable& entries, int count) {
  bool exchanged = false;
  for (int i = 1; i < count; ++i) {
    if (is_greater(entries.slot(i), entries.slot(i + 1))) {
      entries.exchange(i, i + 1);
      exchanged = true;
    }
  }
  return exchanged;
}

// The pass told (a dot on the screen), then its exchanges.
bool sorting_pass(Work& work, Telling& telling, int count) {
  work.trap.enter(trap::Label::SortPassStart);
  telling.sorting_pass();
  work.trap.enter(trap::Label::SortPassAndWriteBack);
  return exchange_neighbours(work.entries, count);
}

// The sorted entries close up from entry 1; 300-baud blank entries fill the rest up to 60, all
// sixty in one write-back, in the step the last pass shares with it.
void write_back(Work& work, int count) {
  work.trap.enter(trap::Label::SortPassAndWriteBack);
  work.directory.write_back(
      sort_records(work.entries, count, work.directory.loaded_records().back()));
  work.directory.close();
}

}  // namespace

// The same passes as the sort's own, untold: the screen has shown the sort's dots already.
std::optional<directory::EntryRecords> sort_again(const directory::DirectoryImage& now) {
  if (!directory::has_marker(now.header)) return std::nullopt;
  directory::EntryTable entries;
  int count = 0;
  for (const directory::Record& record : now.entries) {
    if (directory::is_blank_entry(directory::read_text(record, directory::field::kPrefix))) {
      continue;
    }
    ++count;
    entries.slot(count) = directory::read_text(record, directory::field::kImage);
  }
  while (exchange_neighbours(entries, count)) {
  }
  // The buffer holds the last record read, which is record 64 as the file holds it now.
  return sort_records(entries, count, now.entries.back());
}

void sort_entries(Work& work, Telling& telling) {
  work.trap.enter(trap::Label::SortOpening);
  work.trap.make_in_force(trap::Handler::Sort);
  open_and_check(work, trap::Label::SortNotInitialised, telling);

  work.trap.enter(trap::Label::SortCollecting);
  const int count = work.directory.load_non_blank_entries(work.entries);

  while (sorting_pass(work, telling, count)) {
  }

  // A file changed since it was loaded is sorted again as it is then: the result depends only on
  // the entries, so nothing of either side is lost.
  work.directory.set_rebase([](const directory::LoadedEntries&,
                               const directory::DirectoryImage& now) { return sort_again(now); });
  write_back(work, count);
}

void sort_directory(Context& context) {
  context.trap.enter(trap::Label::SortQuestion);
  if (!confirmed(context)) {
    return;
  }
  console::Screen& screen = context.console.screen();
  console::write_line_end(screen);
  console::write_text(screen, "Sorting ");
  console::write_text(screen, directory::kDirectoryFileName);

  Work work = context.work();
  ScreenTelling telling(context.console);
  sort_entries(work, telling);
  // The bell makes the Break check: a Break given since the question ends the program here,
  // with the directory already written and closed.
  context.console.sound_bell();
  console::write_text(screen, " done !", true);
}

}  // namespace operations
