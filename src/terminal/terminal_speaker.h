// The speaker: real tones on a Linux virtual console, the terminal bell everywhere else. Tones
// are not waited for and queue behind a tone still sounding.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

#include "console/speaker.h"

namespace platform {

using ToneClock = std::chrono::steady_clock;

// When each tone of the queue sounds: right away when nothing sounds, else when the tone before
// it ends. Takes the time as an argument so it can be checked without waiting.
class ToneSchedule {
 public:
  // The moment the tone starts; the speaker is busy until it ends.
  ToneClock::time_point add(ToneClock::time_point now, ToneClock::duration length);
  bool sounding_at(ToneClock::time_point now) const { return now < busy_until_; }
  void clear() { busy_until_ = {}; }

 private:
  ToneClock::time_point busy_until_{};
};

// A tone's length from its ticks of the 18.2 Hz clock, rounded to milliseconds.
std::chrono::milliseconds tone_length(int ticks);

class TerminalSpeaker final : public console::Speaker {
 public:
  // `terminal_fd` is probed for the console tone generator; `ring_bell` sounds the terminal
  // bell where there is none.
  TerminalSpeaker(int terminal_fd, std::function<void()> ring_bell);
  ~TerminalSpeaker() override;
  TerminalSpeaker(const TerminalSpeaker&) = delete;
  TerminalSpeaker& operator=(const TerminalSpeaker&) = delete;

  // A tone asked for now.
  void tone(int frequency_hz, int ticks) override;
  // The same, asked for at `now`: what the queue and the bell decide depends on the time only
  // through this argument.
  void tone_at(int frequency_hz, int ticks, ToneClock::time_point now);
  void silence() override;

  // Stops the tone and drops the queue; async-signal-safe, for the Break notification.
  static void silence_from_signal() noexcept;

 private:
  struct QueuedTone {
    ToneClock::time_point start;
    int frequency_hz;
    std::chrono::milliseconds length;
  };
  void play_queue();
  // Under the lock: forgets the queue when a silence came since it was last looked at.
  void drop_silenced_tones();

  std::function<void()> ring_bell_;
  ToneSchedule schedule_;
  bool console_tones_ = false;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<QueuedTone> queue_;
  bool stopping_ = false;
  unsigned dropped_generation_ = 0;
  std::thread player_;
};

}  // namespace platform
