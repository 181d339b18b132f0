// The console's bell: what code 7 written to the screen sets off.
#pragma once

#include "output/screen.h"

namespace console {

class Dialogue;
class Presenter;
class Speaker;

// The Break check first, then the picture brought up to date, then an 800 Hz tone of 4 ticks
// that is not waited for.
class SpeakerBell final : public Bell {
 public:
  SpeakerBell(Dialogue& dialogue, Presenter& presenter, Speaker& speaker)
      : dialogue_(dialogue), presenter_(presenter), speaker_(speaker) {}

  void ring() override;

 private:
  Dialogue& dialogue_;
  Presenter& presenter_;
  Speaker& speaker_;
};

}  // namespace console
