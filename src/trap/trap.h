// The state of the one failure trap: which handler is in force, the step under way, and the
// failure a running handler has been handed; and the trap's decisions, as plain data that the
// program end carries out.
#pragma once

namespace trap {

// Location labels: every step from the main menu on carries one. A label reaches the screen only
// in the untrapped failure report.
enum class Label : int {
  None = 0,  // start-up, before the main menu: no failure arises there
  MainMenu = 200,
  MoveOpening = 1000,
  MoveLoading = 1060,
  MoveDialogue = 1080,
  MoveWriteBack = 1200,
  MoveNotInitialised = 1250,
  MoveHandler = 1260,
  MoveHandlerEnd = 1270,
  MoveBlankTemplate = 1280,
  Listing = 6000,
  SortQuestion = 7000,
  SortOpening = 7070,
  SortCollecting = 7100,
  SortPassStart = 7120,
  SortPassAndWriteBack = 7130,
  SortNotInitialised = 7180,
  SortHandler = 7190,
  SortHandlerEnd = 7200,
  Exit = 7210,
  // The import of the command line, which the menu does not have: numbers of its own.
  ImportOpening = 8000,
  ImportLoading = 8010,
  ImportWriteBack = 8020,
  ImportNotInitialised = 8030,
  ImportHandler = 8040,
  ImportHandlerEnd = 8050,
};

constexpr int label_number(Label label) noexcept {
  return static_cast<int>(label);
}

enum class Handler { None, Move, Sort, Import };

// The step whose failures a handler answers with "not found", the handler's own step, and the
// step of the program end that follows it.
Label opening_step(Handler handler) noexcept;
Label handler_step(Handler handler) noexcept;
Label handler_end_step(Handler handler) noexcept;

// What follows a failure.
enum class Response {
  Report,    // the untrapped failure report: the failure text, " in line ", the failure point
  NotFound,  // the handler closes every open file, then "KORVENT.DIR not found."
  Silent,    // the handler closes every open file and writes nothing
};

struct Decision {
  Response response;
  Label point;  // the failure point: the step under way when the failure was raised
};

class Trap {
 public:
  // Makes a handler the one in force; nothing removes it again.
  void make_in_force(Handler handler) noexcept { in_force_ = handler; }
  Handler in_force() const noexcept { return in_force_; }

  // The step under way; a failure raised now has this step as its failure point.
  void enter(Label step) noexcept { step_ = step; }
  Label step() const noexcept { return step_; }

  // Decides for a failure raised now. With a handler in force and none running, the failure
  // becomes the pending one and the handler's own step is entered: the handler runs, and its
  // response depends on the failure point. Otherwise (no handler, or a failure while one
  // runs) the untrapped report at the step under way.
  Decision decide() noexcept;
  // The running handler has closed every open file: it resumes at the program end after it.
  void finish_handler() noexcept;

  // A failure handed to the running handler, until the handler resumes at a step.
  bool pending() const noexcept { return pending_; }
  Label failure_point() const noexcept { return failure_point_; }

 private:
  Handler in_force_ = Handler::None;
  Label step_ = Label::None;
  bool pending_ = false;
  Label failure_point_ = Label::None;
};

}  // namespace trap
