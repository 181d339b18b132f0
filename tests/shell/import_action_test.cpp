// The import as the command line runs it, on a fake disk: an export imported back writes nothing
// at all (no journal, no write), whatever bytes its fields hold; another program's change made
// between the export and the import is kept, or, where the input edits the same entry, nothing is
// written; every refusal is its line and status with the file untouched, and bad input never
// even opens the directory.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "csvlib/csv_library.h"
#include "shell/actions.h"
#include "shell/program.h"
#include "support/fake_disk.h"
#include "support/fakes.h"

namespace {

using shell::Action;
using shell::ActionKind;
using testing_support::DiskStep;
using testing_support::FakeDisk;
using testing_support::FakePrinterPort;

constexpr std::size_t kRecord = 128;

std::size_t entry_offset(int entry) {
  return static_cast<std::size_t>(entry + 3) * kRecord;
}

// Records 1 to 4 with the marker, then sixty entries whose text fields, across the five fixtures,
// hold every byte value at every position.
std::string every_byte_file(int fixture) {
  std::string file(64 * kRecord, '\0');
  for (std::size_t i = 0; i < 4 * kRecord; ++i) file[i] = static_cast<char>(i * 5 + 1);
  file.replace(0, 10, "INITIALIII");
  for (int entry = 1; entry <= 60; ++entry) {
    for (std::size_t i = 0; i < kRecord; ++i) {
      file[entry_offset(entry) + i] =
          static_cast<char>((fixture * 60 + entry - 1 + static_cast<int>(i) * 37) & 0xFF);
    }
  }
  return file + "bytes after record 64";
}

// A plain directory: entry n named "Entry n" with a phone; every fourth entry blank.
std::string plain_file() {
  std::string file(64 * kRecord, '\0');
  file.replace(0, 10, "INITIALIII");
  for (int entry = 1; entry <= 60; ++entry) {
    std::string name =
        entry % 4 == 0 ? "------------------------" : "Entry " + std::to_string(entry);
    name.resize(24, ' ');
    file.replace(entry_offset(entry), 24, name);
    file.replace(entry_offset(entry) + 24, 36,
                 std::string(28, ' ') + "555-01" + std::to_string(entry + 10));
    file[entry_offset(entry) + 60] = 8;
    file.replace(entry_offset(entry) + 62, 9, "1200N81NN");
    file.replace(entry_offset(entry) + 104, 24,
                 std::string(24, static_cast<char>('a' + entry % 26)));
  }
  return file;
}

struct Ran {
  shell::Outcome outcome;
  std::string output;
  std::optional<std::string> file;
  int writes = 0;    // records written in place
  int journals = 0;  // journals made
  std::size_t openings = 0;
};

using CsvLoader = const shell::CsvLoading& (*)();

// The CSV reader's library is the program's, loaded as the program loads it.
Ran run(const std::optional<std::string>& file, const Action& action,
        void (*set_up)(FakeDisk&) = nullptr, CsvLoader csv_library = platform::csv_library) {
  FakeDisk disk;
  disk.contents = file;
  if (set_up != nullptr) set_up(disk);
  FakePrinterPort printer;
  Ran ran;
  const auto write_output = [&ran](std::string_view text) {
    ran.output += text;
    return shell::OutputWritten{};
  };
  ran.outcome = shell::run_action(action, {disk, printer, write_output, csv_library});
  ran.file = disk.contents;
  ran.writes = disk.count(DiskStep::Write);
  ran.journals = disk.count(DiskStep::FileWrite);
  ran.openings = disk.accesses.size();
  return ran;
}

std::string export_of(const std::string& file, ActionKind kind) {
  const Ran exported = run(file, Action{kind});
  EXPECT_EQ(exported.outcome.status, shell::kStatusDone) << exported.outcome.error_line;
  return exported.output;
}

Action import_of(ActionKind kind, std::string input, bool dry_run = false) {
  Action action{kind};
  action.input = std::move(input);
  action.dry_run = dry_run;
  return action;
}

struct Form {
  std::string_view name;
  ActionKind exporting;
  ActionKind importing;
};
constexpr Form kForms[] = {{"Csv", ActionKind::ExportCsv, ActionKind::ImportCsv},
                           {"Json", ActionKind::ExportJson, ActionKind::ImportJson}};

TEST(ImportAction, AnExportImportedBackWritesNothingAtAll) {
  for (const Form& form : kForms) {
    for (int fixture = 0; fixture < 5; ++fixture) {
      const std::string file = every_byte_file(fixture);
      const Ran imported = run(file, import_of(form.importing, export_of(file, form.exporting)));
      const std::string context = std::string(form.name) + " fixture " + std::to_string(fixture);
      EXPECT_EQ(imported.outcome.status, shell::kStatusDone) << context;
      EXPECT_EQ(imported.outcome.error_line, "") << context;
      EXPECT_EQ(imported.output, "") << context;
      EXPECT_EQ(imported.file, file) << context;
      EXPECT_EQ(imported.writes, 0) << context;
      EXPECT_EQ(imported.journals, 0) << context;
    }
  }
}

TEST(ImportAction, WritesEachChangedEntryExactlyAsImportedAndNoOther) {
  // Entry 4 is blank; the import makes it a named entry with trailing bytes of its own, and
  // neither the blank template nor record 64's trailing bytes touch any record.
  const std::string file = plain_file();
  const std::string hex(48, 'f');
  const Ran imported =
      run(file, import_of(ActionKind::ImportCsv,
                          "entry,name,blank,trailing\n4,\"Four\",false,\"" + hex + "\"\n"));
  EXPECT_EQ(imported.outcome.status, shell::kStatusDone) << imported.outcome.error_line;
  std::string expected = file;
  expected.replace(entry_offset(4), 24, "Four" + std::string(20, ' '));
  expected.replace(entry_offset(4) + 104, 24, std::string(24, '\xFF'));
  EXPECT_EQ(imported.file, expected);
  EXPECT_EQ(imported.journals, 1);
}

// Another program's doing between the export and the import.
void edit_entry(std::string& file, int entry, std::string_view name) {
  std::string padded(name);
  padded.resize(24, ' ');
  file.replace(entry_offset(entry), 24, padded);
}

std::string with_replaced(std::string text, std::string_view from, std::string_view to) {
  text.replace(text.find(from), from.size(), to);
  return text;
}

TEST(ImportAction, TheDigestKeepsAnotherProgramsChangeAndStopsAnEditOnBothSides) {
  for (const Form& form : kForms) {
    const std::string at_export = plain_file();
    const std::string exported = export_of(at_export, form.exporting);
    // The user edits entry 3 and entry 9; another program meanwhile changes entry 5 and entry 9.
    const std::string input = with_replaced(with_replaced(exported, "\"Entry 3\"", "\"Entry C\""),
                                            "\"Entry 9\"", "\"Entry I\"");
    std::string now = at_export;
    edit_entry(now, 5, "Other 5");

    // Not edited (5) and edited (3, 9): the other program's entry 5 stays, 3 and 9 are written.
    const Ran applied = run(now, import_of(form.importing, input));
    EXPECT_EQ(applied.outcome.status, shell::kStatusDone) << form.name;
    std::string expected = now;
    edit_entry(expected, 3, "Entry C");
    edit_entry(expected, 9, "Entry I");
    EXPECT_EQ(applied.file, expected) << form.name;

    // Edited on both sides (9): nothing at all is written, and the line names the entry.
    edit_entry(now, 9, "Other 9");
    for (const bool dry_run : {false, true}) {
      const Ran conflict = run(now, import_of(form.importing, input, dry_run));
      EXPECT_EQ(conflict.outcome.status, shell::kStatusFailed) << form.name;
      EXPECT_EQ(conflict.outcome.error_line,
                "entry 9 was edited in the input and changed in KORVENT.DIR since the export; "
                "nothing was written: export again and make the edit there")
          << form.name;
      EXPECT_EQ(conflict.file, now) << form.name;
      EXPECT_EQ(conflict.writes + conflict.journals, 0) << form.name;
      EXPECT_EQ(conflict.output, "") << form.name;
    }
  }
}

TEST(ImportAction, AnotherProgramsChangeAfterTheLoadIsComparedAgain) {
  // The change lands while the import holds the file, before its write-back: the comparison runs
  // again over the file as it is then, so the other program's entry 5 stays beside entry 3's edit.
  const std::string file = plain_file();
  const Ran imported = run(file, import_of(ActionKind::ImportCsv, "entry,name\n3,\"Entry C\"\n"),
                           [](FakeDisk& disk) {
                             disk.before_step = [&disk](DiskStep step) {
                               if (step != DiskStep::StillNamed || !disk.contents) return;
                               if (disk.contents->compare(entry_offset(5), 5, "Other") == 0) return;
                               edit_entry(*disk.contents, 5, "Other 5");
                             };
                           });
  EXPECT_EQ(imported.outcome.status, shell::kStatusDone) << imported.outcome.error_line;
  std::string expected = file;
  edit_entry(expected, 5, "Other 5");
  edit_entry(expected, 3, "Entry C");
  EXPECT_EQ(imported.file, expected);
}

TEST(ImportAction, ADryRunTellsEachChangeAndWritesNothing) {
  const std::string file = plain_file();
  const Ran dry = run(
      file, import_of(ActionKind::ImportCsv, "entry,baud,phone\n9,300,\n2,1200,555-0112\n", true));
  EXPECT_EQ(dry.outcome.status, shell::kStatusDone) << dry.outcome.error_line;
  EXPECT_EQ(dry.output, "entry 9: phone, phone_length, baud\n");
  EXPECT_EQ(dry.file, file);
  EXPECT_EQ(dry.writes + dry.journals, 0);
}

// ---------------------------------------------------------------------------------------------
// Refusals: the line, the status, the file untouched

void missing(FakeDisk& disk) {
  disk.contents.reset();
}
void uninitialised(FakeDisk& disk) {
  disk.contents = std::string(8192, '\0');
}
void in_use(FakeDisk& disk) {
  disk.other_lock = directory::LockLevel::Exclusive;
}
void disk_full(FakeDisk& disk) {
  disk.fail_at(DiskStep::Write, 1, trap::FailureCode::DiskFull,
               "KORVENT.DIR: No space left on device");
}

struct Refusal {
  std::string_view name;
  ActionKind kind;
  std::string input;
  void (*set_up)(FakeDisk&);
  std::string line;  // the error line, whole; or its beginning when `beginning`
  bool beginning;
  bool opened;  // whether the directory was opened at all
};

TEST(ImportAction, EveryRefusalIsItsLineAndStatusWithTheFileUntouched) {
  std::string many = "entry,strip\n";
  for (int entry = 1; entry <= 12; ++entry) many += std::to_string(entry) + ",x\n";
  const Refusal refusals[] = {
      {"BadCell", ActionKind::ImportCsv, "entry,strip\n7,x\n", nullptr,
       "standard input: line 2, column strip: \"x\" is not a whole number", false, false},
      {"ManyProblems", ActionKind::ImportCsv, many, nullptr,
       "standard input: line 2, column strip: \"x\" is not a whole number\n", true, false},
      {"BadJson", ActionKind::ImportJson, "{", nullptr,
       "standard input: not JSON: parse error at line 1", true, false},
      {"TooLarge", ActionKind::ImportCsv, std::string((1 << 20) + 1, '\n'), nullptr,
       "standard input: the input is larger than 1 MiB", true, false},
      {"BlankDisagrees", ActionKind::ImportCsv, "entry,blank\n4,false\n", nullptr,
       "standard input: line 2, column blank: false, but the name begins with \"-----\", which "
       "makes a blank "
       "entry",
       false, true},
      {"MissingFile", ActionKind::ImportCsv, "entry,phone\n7,1\n", missing,
       "KORVENT.DIR: No such file or directory; the import did not start; none is left behind",
       false, true},
      {"NotInitialised", ActionKind::ImportJson, R"({"entries": []})", uninitialised,
       "KORVENT.DIR: not initialized (its first record lacks the marker \"INITIALIII\"); the "
       "import did not start; KORVENT.DIR is as it was",
       false, true},
      {"InUse", ActionKind::ImportCsv, "entry,phone\n7,1\n", in_use, "KORVENT.DIR", true, true},
      // A failure of the write-back itself: the file is given back as it was loaded.
      {"DiskFull", ActionKind::ImportCsv, "entry,phone\n7,1\n", disk_full,
       "KORVENT.DIR: No space left on device; saving the import failed; KORVENT.DIR is as it was",
       false, true},
  };
  for (const Refusal& refusal : refusals) {
    FakeDisk probe;
    probe.contents = plain_file();
    if (refusal.set_up != nullptr) refusal.set_up(probe);
    const std::optional<std::string> before = probe.contents;
    const Ran refused = run(plain_file(), import_of(refusal.kind, refusal.input), refusal.set_up);
    EXPECT_EQ(refused.outcome.status, shell::kStatusFailed) << refusal.name;
    if (refusal.beginning) {
      EXPECT_TRUE(refused.outcome.error_line.starts_with(refusal.line))
          << refusal.name << ": " << refused.outcome.error_line;
    } else {
      EXPECT_EQ(refused.outcome.error_line, refusal.line) << refusal.name;
    }
    EXPECT_EQ(refused.file, before) << refusal.name;
    // Only the write-back that failed got as far as the disk, and was undone.
    if (refusal.set_up != disk_full) {
      EXPECT_EQ(refused.writes + refused.journals, 0) << refusal.name;
    }
    EXPECT_EQ(refused.openings > 0, refusal.opened) << refusal.name;
    EXPECT_EQ(refused.output, "") << refusal.name;
  }
  const Ran told = run(plain_file(), import_of(ActionKind::ImportCsv, many));
  EXPECT_EQ(std::count(told.outcome.error_line.begin(), told.outcome.error_line.end(), '\n'), 10)
      << told.outcome.error_line;
  EXPECT_TRUE(told.outcome.error_line.ends_with("\nstandard input: and 2 more problems"));
}

// Without its library a CSV import reads nothing and opens nothing: one line whose cause is the
// library, in the loader's own words. No other action asks for the library at all.
TEST(ImportAction, WithoutTheCsvLibraryACsvImportDoesNotStart) {
  static int asked = 0;
  const CsvLoader missing = []() -> const shell::CsvLoading& {
    ++asked;
    static const shell::CsvLoading loading = platform::load_csv_library("libcsv.so.0.missing");
    return loading;
  };
  const Ran refused =
      run(plain_file(), import_of(ActionKind::ImportCsv, "entry,phone\n7,1\n"), nullptr, missing);
  const std::string& trouble = missing().trouble;
  EXPECT_NE(trouble.find("libcsv.so.0.missing"), std::string::npos) << trouble;
  EXPECT_EQ(refused.outcome.status, shell::kStatusFailed);
  EXPECT_EQ(refused.outcome.error_line,
            "the CSV library cannot be loaded (" + trouble +
                "); the import did not start; KORVENT.DIR is as it was");
  EXPECT_EQ(refused.file, plain_file());
  EXPECT_EQ(refused.openings, 0U);
  EXPECT_EQ(refused.output, "");

  asked = 0;
  const Action json =
      import_of(ActionKind::ImportJson, R"({"entries": [{"entry": 7, "phone": "1"}]})");
  for (const Action& action : {json, Action{ActionKind::List}, Action{ActionKind::Print},
                               Action{ActionKind::Sort}, Action{ActionKind::Swap, {{1, 2}}},
                               Action{ActionKind::ExportCsv}, Action{ActionKind::ExportJson}}) {
    const Ran ran = run(plain_file(), action, nullptr, missing);
    EXPECT_EQ(ran.outcome.status, shell::kStatusDone) << ran.outcome.error_line;
  }
  EXPECT_EQ(asked, 0);
}

}  // namespace
