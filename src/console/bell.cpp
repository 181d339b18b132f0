// The console's bell: the Break check, the picture shown, the tone.
#include "console/bell.h"

#include "console/dialogue.h"
#include "console/presenter.h"
#include "console/speaker.h"

namespace console {
namespace {

constexpr int kBellHz = 800;
constexpr int kBellTicks = 4;

}  // namespace

void SpeakerBell::ring() {
  dialogue_.break_check();
  // The picture is brought up to date first, so what the bell rings for is already shown.
  presenter_.present();
  speaker_.tone(kBellHz, kBellTicks);
}

}  // namespace console
