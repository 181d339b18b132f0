// Words for the account of a failure ending: one phrase per step that can fail (the listing's
// says how far printing got) and one per state of the directory file, put together in one form.
#include "shell/account.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace shell {
namespace {

using trap::Label;

std::string_view step_words(Label point) {
  switch (point) {
    case Label::MoveOpening:
    case Label::MoveNotInitialised:
      return "the move did not start";
    case Label::MoveLoading:
      return "the move stopped while reading the directory";
    case Label::MoveWriteBack:
    case Label::MoveBlankTemplate:
      return "saving the move failed";
    case Label::SortOpening:
    case Label::SortNotInitialised:
      return "the sort did not start";
    case Label::SortCollecting:
      return "the sort stopped while reading the directory";
    case Label::SortPassStart:
    case Label::SortPassAndWriteBack:
      return "saving the sort failed";
    case Label::Listing:
      return "printing the directory stopped";
    case Label::ImportOpening:
    case Label::ImportNotInitialised:
      return "the import did not start";
    case Label::ImportLoading:
      return "the import stopped while reading the directory";
    case Label::ImportWriteBack:
      return "saving the import failed";
    case Label::MoveHandler:
    case Label::SortHandler:
    case Label::ImportHandler:
      return "closing the directory failed";
    default:
      return "the program stopped";
  }
}

// How far the listing got: its completed lines, when the printer's progress is known.
std::string listing_progress(std::optional<int> lines) {
  if (!lines) return std::string(step_words(Label::Listing));
  if (*lines == 0) return "nothing was printed";
  return "printing stopped after " + std::to_string(*lines) + (*lines == 1 ? " line" : " lines");
}

std::string what_failed(const Account& account) {
  if (!account.what.empty()) return account.what;
  if (account.point == Label::Listing) return listing_progress(account.lines_printed);
  return std::string(step_words(account.point));
}

std::string_view state_words(directory::FileState state) {
  switch (state) {
    case directory::FileState::AsLoaded:
    case directory::FileState::KeptOut:
      return "KORVENT.DIR is as it was";
    case directory::FileState::Written:
      return "KORVENT.DIR holds all the changes";
    case directory::FileState::Unknown:
      return "KORVENT.DIR may hold only part of the changes: the next start puts it back as it "
             "was, or keeps them all";
    case directory::FileState::PutBackAtStart:
      return "KORVENT.DIR is put back as it was at the next start";
    case directory::FileState::OtherProgramsVersion:
      return "nothing was written over it";
    case directory::FileState::Removed:
      return "none is left behind";
    case directory::FileState::WrittenNotSynced:
      return "KORVENT.DIR holds all the changes, not known to be on the disk: the next start "
             "keeps them, or puts it back as it was";
  }
  return "the state of KORVENT.DIR is not known";
}

// The end both lines share: what was not done, where the failure left something undone.
std::string with_undone(std::string line, const Account& account) {
  if (!account.undone.empty()) {
    line += "; ";
    line += account.undone;
  }
  return line;
}

// The state of the file, then what was not done.
std::string with_state(std::string line, const Account& account, directory::FileState state) {
  line += "; ";
  line += state_words(state);
  return with_undone(std::move(line), account);
}

}  // namespace

std::string error_line(const Account& account, directory::FileState state) {
  std::string line = what_failed(account);
  line += ": ";
  line += account.why;
  // The listing only reads the directory: that it is as it was, or that the empty one it had to
  // make is gone again, goes without saying there.
  const bool only_read =
      account.point == Label::Listing &&
      (state == directory::FileState::AsLoaded || state == directory::FileState::Removed);
  return only_read ? with_undone(std::move(line), account)
                   : with_state(std::move(line), account, state);
}

std::string action_error_line(const Account& account, directory::FileState state) {
  std::string line = account.why;
  line += "; ";
  line += what_failed(account);
  return with_state(std::move(line), account, state);
}

}  // namespace shell
