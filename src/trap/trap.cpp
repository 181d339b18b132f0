// The trap state's transitions, its decisions, and the labels that belong to each handler.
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
    case Handler::Import:
      return {Label::ImportOpening, Label::ImportHandler, Label::ImportHandlerEnd};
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

Decision Trap::decide() noexcept {
  if (pending_ || in_force_ == Handler::None) return {Response::Report, step_};
  pending_ = true;
  failure_point_ = step_;
  step_ = handler_step(in_force_);
  const Response response =
      failure_point_ == opening_step(in_force_) ? Response::NotFound : Response::Silent;
  return {response, failure_point_};
}

void Trap::finish_handler() noexcept {
  pending_ = false;
  step_ = handler_end_step(in_force_);
}

}  // namespace trap
