// The trap state's transitions and the labels that belong to each handler.
#include "shell/trap.h"

namespace shell {

// Ties each handler to its labels and keeps the state of a pending failure. The three lookups
// answer Label::None for Handler::None.
Label opening_step(Handler handler) noexcept {
  switch (handler) {
    case Handler::Move:
      return Label::MoveOpening;
    case Handler::Sort:
      return Label::SortOpening;
    case Handler::None:
      break;
  }
  return Label::None;
}

Label handler_step(Handler handler) noexcept {
  switch (handler) {
    case Handler::Move:
      return Label::MoveHandler;
    case Handler::Sort:
      return Label::SortHandler;
    case Handler::None:
      break;
  }
  return Label::None;
}

Label handler_end_step(Handler handler) noexcept {
  switch (handler) {
    case Handler::Move:
      return Label::MoveHandlerEnd;
    case Handler::Sort:
      return Label::SortHandlerEnd;
    case Handler::None:
      break;
  }
  return Label::None;
}

void Trap::record_pending(int code) noexcept {
  pending_ = true;
  pending_code_ = code;
  // Copied now because resume_at overwrites step_; the copy still tells where the failure struck.
  failure_point_ = step_;
}

void Trap::resume_at(Label step) noexcept {
  // Only the flag is cleared: the code and failure point keep their last values.
  pending_ = false;
  step_ = step;
}

}  // namespace shell
