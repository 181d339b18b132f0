// The state of the one failure trap: which handler is in force, the step under way, and the
// failure a running handler has been handed. The decisions built on it live in failure_trap.h.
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
};

constexpr int label_number(Label label) noexcept {
  return static_cast<int>(label);
}

enum class Handler { None, Move, Sort };

// The step whose failures a handler answers with "not found", the handler's own step, and the
// step of the program end that follows it.
Label opening_step(Handler handler) noexcept;
Label handler_step(Handler handler) noexcept;
Label handler_end_step(Handler handler) noexcept;

class Trap {
 public:
  // Makes a handler the one in force; nothing removes it again.
  void make_in_force(Handler handler) noexcept { in_force_ = handler; }
  Handler in_force() const noexcept { return in_force_; }

  // The step under way; a failure raised now has this step as its failure point.
  void enter(Label step) noexcept { step_ = step; }
  Label step() const noexcept { return step_; }

  // A failure handed to the running handler, until the handler resumes at a step.
  bool pending() const noexcept { return pending_; }
  void record_pending(int code) noexcept;
  int pending_code() const noexcept { return pending_code_; }
  Label failure_point() const noexcept { return failure_point_; }
  void resume_at(Label step) noexcept;

 private:
  Handler in_force_ = Handler::None;
  Label step_ = Label::None;
  bool pending_ = false;
  int pending_code_ = 0;
  Label failure_point_ = Label::None;
};

}  // namespace trap
