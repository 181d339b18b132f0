// Move entries: the grid of the sixty names, exchanges of two entries by number, and the whole
// directory written back with blank entries renewed from the 1200-baud template. The work on the
// directory (move_directory) is shared with the command line's swaps; the grid and the questions
// are the dialogue's.
#include <cstdint>
#include <functional>
#include <optional>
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

constexpr int kGridLines = 15;
constexpr int kGridColumns = 4;
constexpr std::string_view kFirstCell = "## \\              \\";
constexpr std::string_view kOtherCell = " ## \\              \\";
constexpr std::string_view kFirstQuestion =
    "Enter number (1-60) of entry to be moved, or <C/R> to end ";
constexpr std::string_view kSecondQuestion =
    "Enter number (1-60) of entry to be swapped with entry ";

// Grid line r shows the entries r, r + 15, r + 30 and r + 45: number, blank, 16 name characters.
void write_grid(Context& context) {
  console::Screen& screen = context.console.screen();
  screen.clear();
  for (int line = 1; line <= kGridLines; ++line) {
    for (int column = 0; column < kGridColumns; ++column) {
      const int entry = line + column * kGridLines;
      console::write_template(
          screen, column == 0 ? kFirstCell : kOtherCell,
          {static_cast<std::int16_t>(entry), std::string_view(context.entries.slot(entry))});
    }
    console::write_line_end(screen);
  }
}

// The number asked for after the entry to be moved; the cursor stays after the typed answer.
std::int16_t ask_partner(Context& context, std::int16_t first) {
  console::write_text(context.console.screen(), kSecondQuestion);
  console::write_number(context.console.screen(), first);
  return context.console.read_number("", true, false);
}

// One round of the dialogue: the grid, the questions, the exchange. Returns false once the
// user ends the questions with 0 (or an empty answer). Numbers outside 1-60 never reach the
// table: a first one is ignored at once, a second one ignores the pair.
bool exchange_round(Context& context) {
  write_grid(context);
  const std::int16_t first = context.console.read_number(kFirstQuestion, true, true);
  if (first == 0) {
    return false;
  }
  if (!is_entry_number(first)) {
    return true;
  }
  const std::int16_t second = ask_partner(context, first);
  if (is_entry_number(second)) {
    Work work = context.work();
    exchange_entries(work, first, second);
  }
  return true;
}

// Every slot goes back to its record, a slot that begins with five dashes renewed as a 1200-baud
// blank entry, all sixty in one write-back.
void write_back(Work& work) {
  work.trap.enter(trap::Label::MoveWriteBack);
  work.directory.write_back(move_records(work.entries, work.directory.loaded_records().back()));
  work.directory.close();
}

}  // namespace

bool is_entry_number(int number) {
  return number >= 1 && number <= directory::kEntryCount;
}

void exchange_entries(Work& work, int first, int second) {
  work.entries.exchange(first, second);
  work.exchanges.push_back({first, second});
}

void move_directory(Work& work, Telling& telling, const std::function<void()>& rearrange) {
  work.exchanges.clear();
  work.trap.enter(trap::Label::MoveOpening);
  work.trap.make_in_force(trap::Handler::Move);
  open_and_check(work, trap::Label::MoveNotInitialised, telling);

  work.trap.enter(trap::Label::MoveLoading);
  work.directory.load_all_entries(work.entries);

  work.trap.enter(trap::Label::MoveDialogue);
  rearrange();

  // A table that the list of exchanges does not account for is never rebased: what the list
  // would carry over is not what the user saw.
  work.directory.set_rebase(
      [&work](const directory::LoadedEntries& loaded,
              const directory::DirectoryImage& now) -> std::optional<directory::EntryRecords> {
        if (!accounts_for(work.exchanges, loaded, work.entries)) return std::nullopt;
        return rebase_exchanges(loaded, now, work.exchanges);
      });
  write_back(work);
  work.exchanges.clear();
}

void move_entries(Context& context) {
  Work work = context.work();
  ScreenTelling telling(context.console);
  move_directory(work, telling, [&context] {
    while (exchange_round(context)) {
    }
  });
  context.console.screen().clear();
}

}  // namespace operations
