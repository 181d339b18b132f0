// How a failing check shows the values of the core rooms: "FileState::Written" and
// "Key{Character, 0x41 'A'}" where GoogleTest would print the bytes of the object. Every test of
// the house sees these printers (tests/CMakeLists.txt includes this header in each test file), so
// a value prints the same in every file. A value the lists below do not name yet prints as its
// number: "FileState(7)".
#pragma once

#include <cstdint>
#include <initializer_list>
#include <ostream>
#include <string_view>
#include <type_traits>
#include <utility>

#include "answers/answer_parser.h"
#include "answers/keys.h"
#include "answers/line_editor.h"
#include "directory/directory_file.h"
#include "directory/disk.h"
#include "directory/journal.h"
#include "directory/record.h"
#include "directory/write_back.h"
#include "output/screen.h"
#include "trap/failure.h"
#include "trap/trap.h"

namespace testing_support {

// Turns enums, keys, trap decisions and failure codes into text for failing checks. GoogleTest
// finds a PrintTo overload by argument-dependent lookup, so each stands in the namespace of its
// type, while the shared helpers are in testing_support and are called by their qualified name. An
// enum overload passes its type's name and a list of value and name pairs to print_enum, which
// does the writing. The overloads for structs write the braces and call the overloads of their
// members. Nothing here keeps state; the stream pointer is used without a null check, so the
// caller must pass a real stream.
template <typename Enum>
using EnumNames = std::initializer_list<std::pair<Enum, std::string_view>>;

// "Type::Name" for a value `names` lists, "Type(number)" for one it does not.
template <typename Enum>
void print_enum(std::ostream* out, std::string_view type, Enum value, EnumNames<Enum> names) {
  // A linear search in list order: if two enumerators ever shared one value, the name listed first
  // would be printed for both.
  for (const auto& [named, name] : names) {
    if (named == value) {
      *out << type << "::" << name;
      // Leaving here keeps the numeric form below for values that matched nothing. An enumerator
      // added without a list entry therefore still compiles and prints, for example, "Access(3)"
      // if its value is 3.
      return;
    }
  }
  *out << type << "(" << static_cast<long long>(static_cast<std::underlying_type_t<Enum>>(value))
       << ")";
}

// A byte as its number and, when it is printable ASCII, its character: "0x41 'A'".
inline void print_byte(std::ostream* out, std::uint8_t byte) {
  // Indexing a digit table writes two digits without switching the stream to std::hex, which would
  // stay set for whatever the test prints next. For 0x41 the high half gives '4' and the low half
  // '1'; 0x05 keeps its leading zero.
  static constexpr char kHex[] = "0123456789ABCDEF";
  *out << "0x" << kHex[byte >> 4] << kHex[byte & 0xF];
  // The range runs from the space, 0x20, to '~', 0x7E. Control bytes, 0x7F and everything from
  // 0x80 up show only as a number, so they cannot disturb the report's text.
  if (byte >= 0x20 && byte < 0x7F) *out << " '" << static_cast<char>(byte) << "'";
}

}  // namespace testing_support

namespace console {

// Must stay above the Key overload, which calls it for the key's kind.
inline void PrintTo(KeyKind kind, std::ostream* out) {
  testing_support::print_enum(out, "KeyKind", kind,
                              {{KeyKind::Character, "Character"},
                               {KeyKind::Enter, "Enter"},
                               {KeyKind::Escape, "Escape"},
                               {KeyKind::Backspace, "Backspace"},
                               {KeyKind::Delete, "Delete"},
                               {KeyKind::Left, "Left"},
                               {KeyKind::Right, "Right"},
                               {KeyKind::End, "End"},
                               {KeyKind::CtrlEnd, "CtrlEnd"},
                               {KeyKind::Insert, "Insert"},
                               {KeyKind::Tab, "Tab"},
                               {KeyKind::CtrlC, "CtrlC"},
                               {KeyKind::Refused, "Refused"},
                               {KeyKind::Wakeup, "Wakeup"}});
}

// "Key{Character, 0x41 'A'}"; a key of another kind shows its byte only when it is not 0.
inline void PrintTo(const Key& key, std::ostream* out) {
  *out << "Key{";
  // The kind is written with its type's name, so an Enter key whose byte is 0 prints as
  // "Key{KeyKind::Enter}".
  PrintTo(key.kind, out);
  // A Character key shows its byte even when it is 0, as "Key{KeyKind::Character, 0x00}". For
  // another kind a nonzero byte is worth seeing, because two keys of the same kind may differ only
  // there: a Wakeup with byte 1 ends in ", 0x01}".
  if (key.kind == KeyKind::Character || key.ch != 0) {
    *out << ", ";
    // The namespace must be written out: neither a byte nor a standard stream leads
    // argument-dependent lookup to testing_support.
    testing_support::print_byte(out, key.ch);
  }
  *out << "}";
}

// KeyKind has a Refused too; the type prefix tells "EditOutcome::Refused" from "KeyKind::Refused"
// in a report.
inline void PrintTo(EditOutcome outcome, std::ostream* out) {
  testing_support::print_enum(out, "EditOutcome", outcome,
                              {{EditOutcome::Editing, "Editing"},
                               {EditOutcome::Refused, "Refused"},
                               {EditOutcome::Accepted, "Accepted"},
                               {EditOutcome::Break, "Break"}});
}

// Accepted is also an EditOutcome, so here again only the prefix shows which of the two a check
// compared.
inline void PrintTo(AnswerStatus status, std::ostream* out) {
  testing_support::print_enum(out, "AnswerStatus", status,
                              {{AnswerStatus::Accepted, "Accepted"},
                               {AnswerStatus::Redo, "Redo"},
                               {AnswerStatus::Overflow, "Overflow"}});
}

// The list names two shapes; any other value takes the numeric form, such as "CursorShape(5)".
inline void PrintTo(CursorShape shape, std::ostream* out) {
  testing_support::print_enum(
      out, "CursorShape", shape,
      {{CursorShape::Underline, "Underline"}, {CursorShape::HalfBlock, "HalfBlock"}});
}

}  // namespace console

namespace directory {

// Unknown is a state of its own and prints as "FileState::Unknown". A value missing from the list
// looks different, with its number in parentheses, so the two cannot be confused.
inline void PrintTo(FileState state, std::ostream* out) {
  testing_support::print_enum(out, "FileState", state,
                              {{FileState::AsLoaded, "AsLoaded"},
                               {FileState::Written, "Written"},
                               {FileState::Unknown, "Unknown"},
                               {FileState::PutBackAtStart, "PutBackAtStart"},
                               {FileState::Removed, "Removed"},
                               {FileState::OtherProgramsVersion, "OtherProgramsVersion"},
                               {FileState::WrittenNotSynced, "WrittenNotSynced"},
                               {FileState::KeptOut, "KeptOut"}});
}

// A new access mode needs its pair added here to print by name; the compiler does not ask for it,
// as it might for a switch.
inline void PrintTo(Access access, std::ostream* out) {
  testing_support::print_enum(out, "Access", access,
                              {{Access::ReadOnly, "ReadOnly"},
                               {Access::ReadWrite, "ReadWrite"},
                               {Access::ReadIfPresent, "ReadIfPresent"}});
}

// None is a listed level, so holding no lock prints as "LockLevel::None" and not as a bare number.
inline void PrintTo(LockLevel level, std::ostream* out) {
  testing_support::print_enum(out, "LockLevel", level,
                              {{LockLevel::None, "None"},
                               {LockLevel::Shared, "Shared"},
                               {LockLevel::Intent, "Intent"},
                               {LockLevel::Exclusive, "Exclusive"}});
}

// The type string carries the enclosing struct, giving "LockOutcome::Result::Held"; the local
// alias only shortens the pairs and does not affect the output.
inline void PrintTo(LockOutcome::Result result, std::ostream* out) {
  using Result = LockOutcome::Result;
  testing_support::print_enum(
      out, "LockOutcome::Result", result,
      {{Result::Held, "Held"}, {Result::Busy, "Busy"}, {Result::Unavailable, "Unavailable"}});
}

// Missing and Unreadable are listed beside the real kinds of entry, so a check on either prints a
// name like the others.
inline void PrintTo(EntryKind kind, std::ostream* out) {
  testing_support::print_enum(out, "EntryKind", kind,
                              {{EntryKind::Missing, "Missing"},
                               {EntryKind::Regular, "Regular"},
                               {EntryKind::SymbolicLink, "SymbolicLink"},
                               {EntryKind::Folder, "Folder"},
                               {EntryKind::Fifo, "Fifo"},
                               {EntryKind::Device, "Device"},
                               {EntryKind::Socket, "Socket"},
                               {EntryKind::Unreadable, "Unreadable"}});
}

// Each pair ties an enumerator to a string typed by hand, so a renamed enumerator needs its string
// changed as well or reports go on showing the old name.
inline void PrintTo(JournalForm form, std::ostream* out) {
  testing_support::print_enum(out, "JournalForm", form,
                              {{JournalForm::Whole, "Whole"},
                               {JournalForm::CutShort, "CutShort"},
                               {JournalForm::Foreign, "Foreign"}});
}

// Finished is a Recovery value too; the prefix keeps "Binding::Finished" apart from
// "Recovery::Finished".
inline void PrintTo(Binding binding, std::ostream* out) {
  testing_support::print_enum(out, "Binding", binding,
                              {{Binding::Interrupted, "Interrupted"},
                               {Binding::Finished, "Finished"},
                               {Binding::Other, "Other"}});
}

// Other types have an Action as well, so the text names the enclosing type:
// "JournalVerdict::Action::PlayBack".
inline void PrintTo(JournalVerdict::Action action, std::ostream* out) {
  using Action = JournalVerdict::Action;
  testing_support::print_enum(out, "JournalVerdict::Action", action,
                              {{Action::None, "None"},
                               {Action::Empty, "Empty"},
                               {Action::RemoveTorn, "RemoveTorn"},
                               {Action::PlayBack, "PlayBack"},
                               {Action::LetGo, "LetGo"},
                               {Action::LeaveAlone, "LeaveAlone"}});
}

// PlayedBack here and PlayBack in JournalVerdict::Action differ by two letters; the prefix helps
// when both turn up in one report.
inline void PrintTo(Recovery recovery, std::ostream* out) {
  testing_support::print_enum(out, "Recovery", recovery,
                              {{Recovery::NoJournal, "NoJournal"},
                               {Recovery::PlayedBack, "PlayedBack"},
                               {Recovery::Finished, "Finished"},
                               {Recovery::TornRemoved, "TornRemoved"},
                               {Recovery::LeftAlone, "LeftAlone"},
                               {Recovery::NoLocks, "NoLocks"},
                               {Recovery::InUse, "InUse"},
                               {Recovery::NoDirectory, "NoDirectory"}});
}

// Pairs are matched by value and not by position, so a stage can be added anywhere in the list
// without changing how the others print.
inline void PrintTo(WriteBack::Stage stage, std::ostream* out) {
  using Stage = WriteBack::Stage;
  testing_support::print_enum(out, "WriteBack::Stage", stage,
                              {{Stage::Loaded, "Loaded"},
                               {Stage::JournalWritten, "JournalWritten"},
                               {Stage::RecordsInPlace, "RecordsInPlace"},
                               {Stage::Synced, "Synced"},
                               {Stage::JournalRemoved, "JournalRemoved"},
                               {Stage::Refused, "Refused"},
                               {Stage::Undone, "Undone"},
                               {Stage::LeftToJournal, "LeftToJournal"},
                               {Stage::Unsynced, "Unsynced"},
                               {Stage::Unsettled, "Unsettled"}});
}

// Taken by value like the other enums; the pairs decide the text, so "Baud300" is printed from the
// string and not worked out from a number.
inline void PrintTo(BlankTemplate blank, std::ostream* out) {
  testing_support::print_enum(
      out, "BlankTemplate", blank,
      {{BlankTemplate::Baud1200, "Baud1200"}, {BlankTemplate::Baud300, "Baud300"}});
}

}  // namespace directory

namespace trap {

// "Label::Listing (6000)": the step's name and the number the untrapped report shows.
inline void PrintTo(Label label, std::ostream* out) {
  // Writes only the name part. The number in parentheses after it comes from label_number and not
  // from the enumerator's underlying value; a label missing from the list would show its
  // underlying value first and label_number's result after it.
  testing_support::print_enum(out, "Label", label,
                              {{Label::None, "None"},
                               {Label::MainMenu, "MainMenu"},
                               {Label::MoveOpening, "MoveOpening"},
                               {Label::MoveLoading, "MoveLoading"},
                               {Label::MoveDialogue, "MoveDialogue"},
                               {Label::MoveWriteBack, "MoveWriteBack"},
                               {Label::MoveNotInitialised, "MoveNotInitialised"},
                               {Label::MoveHandler, "MoveHandler"},
                               {Label::MoveHandlerEnd, "MoveHandlerEnd"},
                               {Label::MoveBlankTemplate, "MoveBlankTemplate"},
                               {Label::Listing, "Listing"},
                               {Label::SortQuestion, "SortQuestion"},
                               {Label::SortOpening, "SortOpening"},
                               {Label::SortCollecting, "SortCollecting"},
                               {Label::SortPassStart, "SortPassStart"},
                               {Label::SortPassAndWriteBack, "SortPassAndWriteBack"},
                               {Label::SortNotInitialised, "SortNotInitialised"},
                               {Label::SortHandler, "SortHandler"},
                               {Label::SortHandlerEnd, "SortHandlerEnd"},
                               {Label::ImportOpening, "ImportOpening"},
                               {Label::ImportLoading, "ImportLoading"},
                               {Label::ImportWriteBack, "ImportWriteBack"},
                               {Label::ImportNotInitialised, "ImportNotInitialised"},
                               {Label::ImportHandler, "ImportHandler"},
                               {Label::ImportHandlerEnd, "ImportHandlerEnd"},
                               {Label::Exit, "Exit"}});
  *out << " (" << label_number(label) << ")";
}

// None is listed, so a state without a handler reads "Handler::None", distinct from "Label::None".
inline void PrintTo(Handler handler, std::ostream* out) {
  testing_support::print_enum(out, "Handler", handler,
                              {{Handler::None, "None"},
                               {Handler::Move, "Move"},
                               {Handler::Sort, "Sort"},
                               {Handler::Import, "Import"}});
}

// Also used by the Decision overload below, so it must be declared before it.
inline void PrintTo(Response response, std::ostream* out) {
  testing_support::print_enum(out, "Response", response,
                              {{Response::Report, "Report"},
                               {Response::NotFound, "NotFound"},
                               {Response::Silent, "Silent"}});
}

// Prints both members in one line, so a failed comparison of two decisions shows which member
// differs.
inline void PrintTo(const Decision& decision, std::ostream* out) {
  *out << "Decision{";
  // Gives the full enum form, so the text starts, for example, "Decision{Response::Silent, ".
  PrintTo(decision.response, out);
  *out << ", ";
  // The type of point selects the overload. This function is not a template, so lookup sees only
  // declarations above it: the overload for that type has to stay earlier in the file.
  PrintTo(decision.point, out);
  *out << "}";
}

// "FailureCode 72 (Disk media error)": the code and its text.
inline void PrintTo(FailureCode code, std::ostream* out) {
  // No name list is used: the number itself goes to failure_text, so a new code needs no change
  // here. The conversion to int also makes the stream print the code as a number.
  const int number = static_cast<int>(code);
  *out << "FailureCode " << number << " (" << failure_text(number) << ")";
}

}  // namespace trap
