// Start-up, the main menu and the program end.
#include "shell/program.h"

#include <new>
#include <optional>

#include "directory/directory_file.h"
#include "directory/entry_table.h"
#include "operations/operations.h"
#include "operations/rebase.h"
#include "output/output.h"
#include "shell/account.h"
#include "shell/failure_ending.h"
#include "trap/failure.h"
#include "trap/trap.h"

namespace shell {
namespace {

using directory::kDirectoryFileName;

struct MenuLine {
  int row;
  std::string_view text;
};

constexpr int kMenuColumn = 21;
constexpr MenuLine kMenuLines[] = {
    {5, "<0> To terminate program"},
    {7, "<1> To move (swap) directory entries within directory"},
    {9, "<2> To list entire directory on printer"},
    {11, "<3> To sort directory alphabetically by NAME field"},
};
constexpr int kSelectionRow = 14;
constexpr std::string_view kSelectionPrompt = "Enter Selection: ";

void write_title_line(console::Screen& screen) {
  screen.move_cursor(2, 15);
  console::write_text(screen, "Program to reorganize the ");
  console::write_text(screen, kDirectoryFileName);
  console::write_text(screen, " Dialing Directory", true);
}

void write_menu_lines(console::Screen& screen) {
  for (const MenuLine& line : kMenuLines) {
    screen.move_cursor(line.row, kMenuColumn);
    console::write_text(screen, line.text, true);
  }
}

std::int16_t read_selection(console::Console& console) {
  console.screen().move_cursor(kSelectionRow, kMenuColumn);
  return console.read_number(kSelectionPrompt, false, true);
}

// The only loop of the program; it ends by throwing trap::ProgramEnd.
[[noreturn]] void run_main_menu(operations::Context& context) {
  console::Console& console = context.console;
  for (;;) {
    context.trap.enter(trap::Label::MainMenu);
    write_menu_lines(console.screen());
    switch (read_selection(console)) {
      case 0:
        context.trap.enter(trap::Label::Exit);
        console.screen().clear();
        throw trap::ProgramEnd{};
      case 1:
        operations::move_entries(context);
        break;
      case 2:
        operations::print_directory(context);
        break;
      case 3:
        operations::sort_directory(context);
        break;
      default:
        break;  // any other number shows the menu again
    }
  }
}

// Every way out of the program comes here.
void program_end(console::Console& console, directory::DirectoryFile& directory,
                 const std::function<void()>& give_back) {
  console::write_line_end(console.screen());
  try {
    directory.close();
  } catch (const trap::Failure&) {
    // The program ends either way; a file still open here was only read.
  }
  console.finish();
  give_back();
}

}  // namespace

Outcome run_program(ProgramSetup setup) {
  console::Console& console = setup.console;
  trap::Trap trap;
  directory::EntryTable entries;
  // Every disk call shows the screen first: the work shows as it happens.
  setup.disk.set_before_slow_step([&console] { console.present(); });
  directory::DirectoryFile directory(setup.disk);
  directory.set_lock_patience(setup.lock_patience);
  operations::Context context{console, directory, entries, trap};
  std::optional<Account> failed;
  try {
    // A failure abandons whatever raised it, wholly; the trap then decides at this top level.
    try {
      console.start_up(setup.width);
      write_title_line(console.screen());
      run_main_menu(context);
    } catch (const trap::Failure& failure) {
      failed = end_through_failure(failure, trap, console, directory);
    } catch (const std::bad_alloc&) {
      failed = end_through_failure(trap::out_of_memory(), trap, console, directory);
    }
  } catch (const trap::ProgramEnd& end) {
    // The way out has been taken; the program end follows.
    if (!end.failure.empty()) failed = Account{trap.step(), end.failure, std::nullopt};
  }
  program_end(console, directory, setup.give_back);
  if (!failed) return {};
  // Nothing was written, over another program's change or beside another instance still
  // reading: the exchanges of the move are lost, and the user is told which, to make them again.
  if (directory.state() == directory::FileState::OtherProgramsVersion ||
      directory.state() == directory::FileState::KeptOut) {
    failed->undone = operations::not_exchanged(context.exchanges);
  }
  return {kStatusFailed, error_line(*failed, directory.state())};
}

}  // namespace shell
