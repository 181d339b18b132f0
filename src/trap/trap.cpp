// The trap state's transitions and the labels that belong to each handler.
#include "trap/trap.h"

namespace trap {
namespace {

struct HandlerSteps {
  Label opening;  // failures here are answered with "not found"
  Label handler;
  Label end;  // the program end that follows the handler
};

constexpr HandlerSteps steps_of(Handler handler) noexcept {
  switch (handler) {
    case Handler::Move:
      return {Label::MoveOpening, Label::MoveHandler, Label::MoveHandlerEnd};
    case Handler::Sort:
      return {Label::SortOpening, Label::SortHandler, Label::SortHandlerEnd};
    case Handler::None:
      break;
  }
  return {Label::None, Label::None, Label::None};
}

}  // namespace

Label opening_step(Handler handler) noexcept {
  return steps_of(handler).opening;
}
Label handler_step(Handler handler) noexcept {
  return steps_of(handler).handler;
}
Label handler_end_step(Handler handler) noexcept {
  return steps_of(handler).end;
}

void Trap::record_pending(int code) noexcept {
  pending_ = true;
  pending_code_ = code;
  failure_point_ = step_;
}

void Trap::resume_at(Label step) noexcept {
  pending_ = false;
  step_ = step;
}

}  // namespace trap
