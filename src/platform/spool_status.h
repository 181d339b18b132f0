// How the print spool's view of a queue becomes the PC BIOS printer status bits: its
// printer-state-reasons keywords, and whether it takes jobs at all.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// What the scheduler says about one queue.
struct QueueState {
  bool accepting_jobs = true;
  std::vector<std::string> reasons;  // printer-state-reasons keywords, "none" when all is well
};

// The status bits for the queue's reasons. Keywords are matched by prefix, since they carry a
// severity suffix: a reason that is only a warning or a report raises nothing; paper, off-line
// and connection troubles count with an -error suffix or none; any other reason only as -error.
std::uint8_t status_from_state_reasons(const std::vector<std::string>& reasons);

// The status a new job meets: a queue that refuses jobs is an I/O error, else its reasons.
std::uint8_t status_at_job_start(const QueueState& state);

}  // namespace platform
