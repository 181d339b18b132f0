// Sort directory: the question, the order of the entries and the dots of the passes, the file
// after the write-back, and the Break that waits for the bell.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "operations/directory_bytes.h"
#include "operations/operation_rig.h"
#include "operations/operations.h"
#include "support/case_names.h"
#include "support/same_directory.h"
#include "trap/failure.h"

using testing_support::same_directory;

namespace operations_test {
namespace {

// The fixture's screen starts cleared, so the question stands on row 3 and the progress on row 5.
constexpr int kQuestionRow = 3;
// A Yes leaves the row between the two empty. A decline puts its message there, and a Break at the
// question puts "*Break*" there.
constexpr int kProgressRow = 5;

// GoogleTest builds a new fixture for each test, so no screen, disk or handler in force carries
// over. A second run within one test goes on with the same rig.
class SortDirectory : public ::testing::Test {
 protected:
  // The keys are typed ahead, so the answer is already waiting when the question is put. Nothing
  // is caught here: the tests that expect an exception type the keys themselves and call the sort
  // inside EXPECT_THROW.
  void run(const std::string& keys) {
    rig.type(keys);
    operations::sort_directory(rig.context);
  }
  OperationRig rig;
};

struct OrderCase {
  const char* what;
  std::vector<std::string> images;  // entries 1, 2, ...; the rest are blank entries
  // Blank entries given in images do not appear here. The test takes its count from this list's
  // length and wants a 300 baud blank in every entry after it.
  std::vector<std::string> sorted;  // what entries 1 to count hold afterwards
  // One dot for each pass, the last one included, which finds nothing to exchange. Two entries the
  // wrong way round give 2, and a directory already in order gives 1.
  int dots;
};

class SortOrder : public SortDirectory, public ::testing::WithParamInterface<OrderCase> {};

// Compares the bytes of the whole file, not just the names, so a sort that moved entries correctly
// but disturbed the records around them would still fail.
TEST_P(SortOrder, ClosesUpAndFillsWith300BaudBlanks) {
  const OrderCase& c = GetParam();
  const std::string original = directory_with(c.images);
  rig.disk.contents = original;
  run("Y\r");

  const std::string& file = rig.file();
  // An ASSERT, because the checks below cut pieces out of the file at positions that only a file
  // of full length is sure to have.
  ASSERT_EQ(file.size(), kFullSize);
  // Records 1 to 4 hold no entries: entry 1 is in record 5 and entry 60 in record 64. The sort
  // must leave these four byte for byte as they were.
  EXPECT_EQ(file.substr(0, 4 * kRecord), original.substr(0, 4 * kRecord));
  const int count = static_cast<int>(c.sorted.size());
  for (int n = 1; n <= count; ++n) {
    EXPECT_EQ(image_in(file, n), c.sorted[n - 1]) << "entry " << n;
  }
  for (int n = count + 1; n <= 60; ++n) {
    EXPECT_EQ(image_in(file, n), blank_300()) << "entry " << n;
  }
  // The bytes that follow the image in a record do not travel with the entry. After the write-back
  // every entry record ends in those of record 64, the last one, whatever stood there before.
  for (int record = 5; record <= 64; ++record) {
    EXPECT_EQ(trailing_in(file, record), trailing_of_record(64)) << "record " << record;
  }
  EXPECT_EQ(rig.row(kProgressRow), "Sorting KORVENT.DIR" + std::string(c.dots, '.') + " done !");
  EXPECT_EQ(rig.bells(), 1);
  EXPECT_EQ(rig.disk.open_files, 0);
}

// Two images made here with the same name differ only in the phone field, so their order shows
// that the comparison goes on past the name.
std::string with_phone(const char* name, const char* phone) {
  return image_of({.name = name, .phone = phone});
}
// An image of zeros is not a blank entry: it is kept, counted and sorted like a name, and comes
// first because zero is the lowest byte.
const std::string kZeros(kImage, '\0');

// The dots can be followed by exchanging neighbours. "Ann Lee", "Ann", "9 Lives" becomes "Ann", "9
// Lives", "Ann Lee" in the first pass and is in order after the second; the third exchanges
// nothing, so 3 dots. Blank entries are closed up without a pass, hence 1 dot where only they
// stood in the way. Five dashes at the very start make an entry blank, whatever follows them.
// Bytes compare as unsigned: with signed characters "\x80rne" would come before "Zed".
INSTANTIATE_TEST_SUITE_P(
    Cases, SortOrder,
    ::testing::Values(OrderCase{"upper case before lower case",
                                {named("bob"), named("Alice"), named("alice"), named("Bob")},
                                {named("Alice"), named("Bob"), named("alice"), named("bob")},
                                3},
                      OrderCase{"digits before letters, a name before a longer one",
                                {named("Ann Lee"), named("Ann"), named("9 Lives")},
                                {named("9 Lives"), named("Ann"), named("Ann Lee")},
                                3},
                      OrderCase{"equal names ordered by the phone field",
                                {with_phone("Same", "555-2"), with_phone("Same", "555-1")},
                                {with_phone("Same", "555-1"), with_phone("Same", "555-2")},
                                2},
                      OrderCase{"a zero image before every printable name",
                                {named("Bob"), kZeros, named("Al")},
                                {kZeros, named("Al"), named("Bob")},
                                2},
                      OrderCase{"codes above 127 after all the others",
                                {named("\x80rne"), named("Zed"), named("\xFF"), named("abc")},
                                {named("Zed"), named("abc"), named("\x80rne"), named("\xFF")},
                                3},
                      OrderCase{
                          "already in order with blank entries among them",
                          {named("Al"), blank_1200(), named("Bo"), named("-----Cy"), named("Di")},
                          {named("Al"), named("Bo"), named("Di")},
                          1},
                      OrderCase{"four dashes or a blank before five: no blank entry",
                                {named("----x"), named("-----q"), named(" -----")},
                                {named(" -----"), named("----x")},
                                2},
                      OrderCase{"nothing but blank entries", {}, {}, 1},
                      OrderCase{"equal images are never exchanged",
                                {named("Twin"), named("Twin")},
                                {named("Twin"), named("Twin")},
                                1}),
    testing_support::NamedBy<&OrderCase::what>{});

TEST_F(SortDirectory, SingleEntryInSlot17BecomesEntry1WithItsImageUnchanged) {
  // Sixteen blanks take entries 1 to 16, so the image pushed next lands in entry 17. They are 1200
  // baud blanks, which lets the loop below tell blanks written by the sort from those that were
  // there.
  std::vector<std::string> images(16, blank_1200());
  const std::string lone = image_of({.name = "Lone", .strip = -3, .pace = 7});
  images.push_back(lone);
  rig.disk.contents = directory_with(images);
  run("y\r");

  EXPECT_EQ(image_in(rig.file(), 1), lone);
  for (int n = 2; n <= 60; ++n) {
    EXPECT_EQ(image_in(rig.file(), n), blank_300()) << "entry " << n;
  }
  // One dot although the entry moved sixteen places: closing up is not a pass.
  EXPECT_EQ(rig.row(kProgressRow), "Sorting KORVENT.DIR. done !");
}

// The heading "Sorting KORVENT.DIR" takes 19 columns and " done !" takes 7. With 54 dots that
// makes 19 + 54 + 7 = 80, which still fits on the row; with 55 it would be 81, and the whole "
// done !" goes to the next row.
struct DescendingCase {
  int entries;
  bool done_on_next_row;
};

class SortDescending : public SortDirectory,
                       public ::testing::WithParamInterface<DescendingCase> {};

// Entries in strictly descending order take one pass each; " done !" fits after 54 dots.
TEST_P(SortDescending, OneDotPerEntryAndDoneWhereItFits) {
  const int count = GetParam().entries;
  std::vector<std::string> images;
  // Adding 100 keeps every number at three digits, so the order of the bytes is the order of the
  // numbers. Without it "Name 10" would sort before "Name 9".
  for (int n = count; n >= 1; --n) {
    images.push_back(named("Name " + std::to_string(100 + n)));
  }
  rig.disk.contents = directory_with(images);
  run("Y\r");

  for (int n = 1; n <= count; ++n) {
    EXPECT_EQ(image_in(rig.file(), n), named("Name " + std::to_string(100 + n)));
  }
  const std::string progress = "Sorting KORVENT.DIR" + std::string(count, '.');
  if (GetParam().done_on_next_row) {
    EXPECT_EQ(rig.row(kProgressRow), progress);
    EXPECT_EQ(rig.row(kProgressRow + 1), " done !");
  } else {
    EXPECT_EQ(rig.row(kProgressRow), progress + " done !");
  }
}

INSTANTIATE_TEST_SUITE_P(Lengths, SortDescending,
                         ::testing::Values(DescendingCase{54, false}, DescendingCase{55, true},
                                           DescendingCase{60, true}),
                         [](const ::testing::TestParamInfo<DescendingCase>& param_info) {
                           // GoogleTest accepts only letters, digits and underscores in these
                           // names, and each must be different; the entry count alone tells the
                           // cases apart.
                           return std::to_string(param_info.param.entries) + "Entries";
                         });

TEST_F(SortDirectory, ZeroRecordsOfAShortFileSortFirstAndTheFileGrows) {
  std::string file = directory_of_names({"Bo", "Al"});
  // Cutting the file where entry 3 would start leaves entries 3 to 60 without bytes. They count as
  // zero images, not as blanks, so these 58 sort to the front and push "Al" and "Bo" to entries 59
  // and 60.
  file.resize(entry_offset(3));  // the header, the reserved records, entries 1 and 2
  rig.disk.contents = file;
  run("Y\r");

  ASSERT_EQ(rig.file().size(), kFullSize);
  for (int n = 1; n <= 58; ++n) {
    EXPECT_EQ(image_in(rig.file(), n), kZeros) << "entry " << n;
  }
  EXPECT_EQ(image_in(rig.file(), 59), named("Al"));
  EXPECT_EQ(image_in(rig.file(), 60), named("Bo"));
  // Record 64 was not in the short file, so the trailing bytes that every entry record takes from
  // it are zeros here.
  EXPECT_EQ(trailing_in(rig.file(), 5), std::string(kTrailing, '\0'));
}

TEST_F(SortDirectory, QuestionAndProgressStandOnTheirRows) {
  rig.disk.contents = directory_of_names({"Al"});
  run("Y\r");

  // Stops the test if the sort never waited for a key, since front() on an empty list is
  // undefined.
  ASSERT_FALSE(rig.keys.waits.empty());
  const Wait& asked = rig.keys.waits.front();
  // The rows of a recorded wait count from 0 and the screen's from 1, hence the minus 1. The
  // question is 49 characters with its closing blank, which puts the cursor in column 50.
  EXPECT_EQ(asked.rows[kQuestionRow - 1].substr(0, 49),
            "Are you sure you want to sort KORVENT.DIR (Y/N)? ");
  EXPECT_EQ(asked.cursor_row, kQuestionRow);
  EXPECT_EQ(asked.cursor_column, 50);
  EXPECT_EQ(rig.row(kQuestionRow + 1), "");
  EXPECT_EQ(rig.row(kProgressRow), "Sorting KORVENT.DIR. done !");
  EXPECT_EQ(rig.console.screen().cursor_row(), kProgressRow + 1);
  EXPECT_EQ(rig.console.screen().cursor_column(), 1);
  // The sort does not take its handler out of force when it finishes.
  EXPECT_EQ(rig.trap.in_force(), trap::Handler::Sort);
}

struct AnswerCase {
  const char* keys;
  bool sorts;
};

class SortAnswer : public SortDirectory, public ::testing::WithParamInterface<AnswerCase> {};

TEST_P(SortAnswer, OnlyYesInOneLetterSorts) {
  const std::string original = directory_of_names({"Bo", "Al"});
  rig.disk.contents = original;
  run(GetParam().keys);

  // The checks after this block hold only for a decline, which must leave the file unopened, the
  // bell silent and no handler in force.
  if (GetParam().sorts) {
    EXPECT_EQ(image_in(rig.file(), 1), named("Al"));
    EXPECT_EQ(rig.trap.in_force(), trap::Handler::Sort);
    return;
  }
  EXPECT_TRUE(same_directory(rig.file(), original));
  EXPECT_EQ(rig.disk.count(testing_support::DiskStep::Open), 0);
  EXPECT_EQ(rig.trap.in_force(), trap::Handler::None);
  EXPECT_EQ(rig.row(kQuestionRow + 1), "KORVENT.DIR not sorted");
  EXPECT_EQ(rig.console.screen().cursor_row(), kQuestionRow + 2);
  EXPECT_EQ(rig.console.screen().cursor_column(), 1);
  EXPECT_EQ(rig.bells(), 0);
}

// Blanks around the answer are dropped, and so are quotes around it, but a blank inside the quotes
// counts: "\"Y\"" sorts and "\" Y\"" does not. Anything longer than one letter is a decline, even
// "YES".
INSTANTIATE_TEST_SUITE_P(Answers, SortAnswer,
                         ::testing::Values(AnswerCase{"Y\r", true}, AnswerCase{"y\r", true},
                                           AnswerCase{" y \r", true}, AnswerCase{"\"Y\"\r", true},
                                           AnswerCase{"N\r", false}, AnswerCase{"n\r", false},
                                           AnswerCase{"yes\r", false}, AnswerCase{"YES\r", false},
                                           AnswerCase{"\r", false}, AnswerCase{"YY\r", false},
                                           AnswerCase{"\" Y\"\r", false}),
                         testing_support::SpeltOutBy<&AnswerCase::keys>{});

// Starting with another handler in force shows that a decline leaves it alone. In the answer cases
// None is there from the start, so a decline that reset the handler would go unnoticed.
TEST_F(SortDirectory, DeclineLeavesTheHandlerInForceAsItWas) {
  rig.trap.make_in_force(trap::Handler::Move);
  rig.disk.contents = directory_of_names({"Al"});
  run("N\r");
  EXPECT_EQ(rig.trap.in_force(), trap::Handler::Move);
}

TEST_F(SortDirectory, SortingTwiceMakesOnePassTheSecondTime) {
  // The blank is closed up first, leaving Cy, Al, Bo. The first pass carries Cy to the end, and
  // the second finds nothing to exchange: two dots.
  rig.disk.contents = directory_of_names({"Cy", "-----", "Al", "Bo"});
  run("Y\r");
  const std::string once = rig.file();
  EXPECT_EQ(rig.row(kProgressRow), "Sorting KORVENT.DIR.. done !");

  run("Y\r");
  EXPECT_TRUE(same_directory(rig.file(), once));
  // The first run leaves the cursor on row 6, not row 1, so everything in the second stands five
  // rows lower and its progress is on row 10.
  EXPECT_EQ(rig.row(kProgressRow + 5), "Sorting KORVENT.DIR. done !");
}

struct QuestionBreakCase {
  const char* typed_first;  // what stands after the question when the Break comes
  bool ctrl_c;              // Ctrl+C typed, or Ctrl+Break pressed
};

class SortBreakAtTheQuestion : public SortDirectory,
                               public ::testing::WithParamInterface<QuestionBreakCase> {};

// Even a "y" already typed does not count: the program ends before the file is opened and
// before the sort's handler is in force.
TEST_P(SortBreakAtTheQuestion, EndsTheProgramWithNothingOpened) {
  const std::string original = directory_of_names({"Bo", "Al"});
  rig.disk.contents = original;
  // No Enter follows, so the answer is still unfinished when the Break comes.
  rig.type(GetParam().typed_first);
  // Ctrl+C arrives as a character among the typed keys, Ctrl+Break as an event of its own in the
  // script. Both must end the program in the same way.
  if (GetParam().ctrl_c) {
    rig.type("\x03");
  } else {
    rig.keys.script.press_break();
  }

  EXPECT_THROW(operations::sort_directory(rig.context), trap::ProgramEnd);
  EXPECT_EQ(rig.disk.count(testing_support::DiskStep::Open), 0);
  EXPECT_TRUE(same_directory(rig.file(), original));
  EXPECT_EQ(rig.trap.in_force(), trap::Handler::None);
  EXPECT_EQ(rig.row(kQuestionRow + 1), "*Break*");
  EXPECT_EQ(rig.bells(), 0);
}

INSTANTIATE_TEST_SUITE_P(Keys, SortBreakAtTheQuestion,
                         ::testing::Values(QuestionBreakCase{"", false},
                                           QuestionBreakCase{"y", false},
                                           QuestionBreakCase{"", true},
                                           QuestionBreakCase{"Y", true}),
                         [](const ::testing::TestParamInfo<QuestionBreakCase>& param_info) {
                           return (param_info.param.ctrl_c ? "CtrlCAfter" : "CtrlBreakAfter") +
                                  testing_support::spelt_out(param_info.param.typed_first);
                         });

TEST_F(SortDirectory, BreakDuringTheWritingTakesEffectAtTheBellAfterTheFileIsWritten) {
  rig.disk.contents = directory_of_names({"Bo", "Al"});
  // Sets the request from inside the first write, when the sort is past the question and its
  // passes. The request only marks that a Break is wanted; nothing is interrupted at that moment.
  rig.tapped_disk.on_write = [this](int write) {
    if (write == 1) {
      rig.break_request.set();
    }
  };
  rig.type("Y\r");

  EXPECT_THROW(operations::sort_directory(rig.context), trap::ProgramEnd);
  // All the entries go out in a single write, so the Break cannot leave some of them sorted and
  // others not.
  EXPECT_EQ(rig.disk.count(testing_support::DiskStep::Write), 1);
  EXPECT_EQ(rig.disk.open_files, 0);
  EXPECT_EQ(image_in(rig.file(), 1), named("Al"));
  EXPECT_EQ(image_in(rig.file(), 60), blank_300());
  // Both dots are there but " done !" is not: the Break is taken at the bell, before those words
  // are printed.
  EXPECT_EQ(rig.row(kProgressRow), "Sorting KORVENT.DIR..");
  EXPECT_EQ(rig.row(kProgressRow + 1), "*Break*");
}

// Another program changes the file between the sort's load and its write-back (here: as the
// write-back begins, before it reads the file again). The entries as they are then are sorted;
// a file that is no longer an initialised directory is not written.
TEST_F(SortDirectory, AFileChangedBeforeTheWriteBackIsSortedAsItIsThen) {
  rig.disk.contents = directory_of_names({"Cy", "Al"});
  std::string theirs = *rig.disk.contents;
  // Entry 30 lies well beyond the two entries the sort loaded, so "Bo" can reach entry 2 only if
  // the file is read again, closed up and sorted anew.
  put_image(theirs, 30, named("Bo"));
  // The hook holds theirs by reference and swaps the file at the StillNamed step, after the load
  // and the passes on the screen.
  rig.disk.before_step = [&](testing_support::DiskStep step) {
    if (step == testing_support::DiskStep::StillNamed) rig.disk.contents = theirs;
  };
  run("Y\r");
  EXPECT_EQ(image_in(rig.file(), 1), named("Al"));
  EXPECT_EQ(image_in(rig.file(), 2), named("Bo"));
  EXPECT_EQ(image_in(rig.file(), 3), named("Cy"));
  for (int n = 4; n <= 60; ++n) EXPECT_EQ(image_in(rig.file(), n), blank_300()) << n;
  // Sorting the changed entries adds no second progress line and no more dots: the two are from
  // the passes over Cy and Al.
  EXPECT_EQ(rig.row(kProgressRow), "Sorting KORVENT.DIR.. done !");
}

TEST_F(SortDirectory, AFileNoLongerInitialisedBeforeTheWriteBackIsNotWritten) {
  rig.disk.contents = directory_of_names({"Cy", "Al"});
  std::string theirs = *rig.disk.contents;
  // Ten bytes replace ten, so the file keeps its length and its entries, and only the start of the
  // header tells that it is no longer an initialised directory.
  theirs.replace(0, 10, "UNMARKED  ");
  rig.disk.before_step = [&](testing_support::DiskStep step) {
    if (step == testing_support::DiskStep::StillNamed) rig.disk.contents = theirs;
  };
  rig.type("Y\r");
  // This is a Failure, which goes on to a handler, and not the ProgramEnd of a Break.
  EXPECT_THROW(operations::sort_directory(rig.context), trap::Failure);
  EXPECT_EQ(rig.disk.count(testing_support::DiskStep::Write), 0);
  EXPECT_TRUE(same_directory(rig.file(), theirs));
  // The state must name the other program's version, so that the file is not reported as the one
  // loaded or the one written.
  EXPECT_EQ(rig.directory.state(), directory::FileState::OtherProgramsVersion);
}

}  // namespace
}  // namespace operations_test
