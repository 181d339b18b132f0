// The speaker. On a Linux virtual console a player thread starts each queued tone when the one
// before it has ended, and the kernel times the tone; elsewhere the terminal bell rings once for
// every run of tones that starts while nothing sounds.
#include "terminal/terminal_speaker.h"

#include <linux/kd.h>
#include <sys/ioctl.h>

#include <algorithm>
#include <atomic>

namespace platform {
namespace {

constexpr long kTimerClockHz = 1193182;  // the PC timer that drives the speaker

std::atomic<int> g_tone_fd{-1};
// Counts silences; a queued tone from before the latest one is dropped.
std::atomic<unsigned> g_silence_generation{0};

int tone_argument(int frequency_hz, std::chrono::milliseconds length) {
  if (frequency_hz <= 0 || length.count() <= 0) {
    return 0;
  }
  const long period = kTimerClockHz / frequency_hz;
  const long millis = std::min<long>(length.count(), 0xFFFF);
  return static_cast<int>((millis << 16) | (period & 0xFFFF));
}

// Whether the terminal is a console whose tone generator we may use: the silent request fails
// with ENOTTY on a pseudo-terminal and EPERM without the right.
bool has_console_tones(int fd) {
  return fd >= 0 && ioctl(fd, KDMKTONE, 0) == 0;
}

}  // namespace

ToneClock::time_point ToneSchedule::add(ToneClock::time_point now, ToneClock::duration length) {
  const ToneClock::time_point start = now < busy_until_ ? busy_until_ : now;
  busy_until_ = start + length;
  return start;
}

std::chrono::milliseconds tone_length(int ticks) {
  // Rounded by the duration's own arithmetic: nothing of the maths library is needed for it.
  return std::chrono::round<std::chrono::milliseconds>(
      std::chrono::duration<double, std::milli>(ticks * 1000.0 / console::kClockTicksPerSecond));
}

TerminalSpeaker::TerminalSpeaker(int terminal_fd, std::function<void()> ring_bell)
    : ring_bell_(std::move(ring_bell)), console_tones_(has_console_tones(terminal_fd)) {
  if (!console_tones_) {
    return;
  }
  g_tone_fd.store(terminal_fd);
  player_ = std::thread([this] { play_queue(); });
}

TerminalSpeaker::~TerminalSpeaker() {
  if (!console_tones_) {
    return;
  }
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  player_.join();
  silence_from_signal();
  g_tone_fd.store(-1);
}

void TerminalSpeaker::tone(int frequency_hz, int ticks) {
  tone_at(frequency_hz, ticks, ToneClock::now());
}

void TerminalSpeaker::tone_at(int frequency_hz, int ticks, ToneClock::time_point now) {
  const std::chrono::milliseconds length = tone_length(ticks);
  if (!console_tones_) {
    // The bell cannot be queued or given a pitch: one ring stands for the tones that follow it.
    const bool quiet = !schedule_.sounding_at(now);
    schedule_.add(now, length);
    if (quiet && ring_bell_) {
      ring_bell_();
    }
    return;
  }
  {
    std::lock_guard lock(mutex_);
    drop_silenced_tones();
    queue_.push_back({schedule_.add(now, length), frequency_hz, length});
  }
  wake_.notify_all();
}

void TerminalSpeaker::silence() {
  {
    std::lock_guard lock(mutex_);
    queue_.clear();
    schedule_.clear();
  }
  silence_from_signal();
}

void TerminalSpeaker::silence_from_signal() noexcept {
  g_silence_generation.fetch_add(1);
  const int fd = g_tone_fd.load();
  if (fd >= 0) {
    ioctl(fd, KDMKTONE, 0);
  }
}

void TerminalSpeaker::drop_silenced_tones() {
  const unsigned generation = g_silence_generation.load();
  if (generation == dropped_generation_) {
    return;
  }
  queue_.clear();
  schedule_.clear();
  dropped_generation_ = generation;
}

// A silence from the signal handler cannot notify the thread; it is noticed at the latest when
// the next tone is due, and that tone is dropped with the rest.
void TerminalSpeaker::play_queue() {
  std::unique_lock lock(mutex_);
  while (!stopping_) {
    drop_silenced_tones();
    if (queue_.empty()) {
      wake_.wait(lock);
      continue;
    }
    const ToneClock::time_point start = queue_.front().start;
    if (ToneClock::now() < start) {
      wake_.wait_until(lock, start);
      continue;
    }
    const QueuedTone next = queue_.front();
    queue_.pop_front();
    ioctl(g_tone_fd.load(), KDMKTONE, tone_argument(next.frequency_hz, next.length));
  }
}

}  // namespace platform
