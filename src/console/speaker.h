// The speaker interface the platform implements.
#pragma once

namespace console {

inline constexpr double kClockTicksPerSecond = 18.2;

class Speaker {
 public:
  virtual ~Speaker() = default;
  // A tone queued behind any tone still sounding; the caller does not wait for it.
  virtual void tone(int frequency_hz, int ticks) = 0;
  // Silences what sounds and what is queued.
  virtual void silence() = 0;
};

}  // namespace console
