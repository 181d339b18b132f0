// A private print spool scheduler for the tests: its own folders, its own socket and capture
// backends, so the machine's spool is neither needed nor disturbed. Every wait is bounded.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "support/temp_folder.h"

namespace spool_test {

using namespace std::chrono_literals;

struct CommandResult {
  int status = -1;     // the exit status, -1 when it did not end in time or could not start
  std::string output;  // standard output and standard error together
};

// Runs a program with `arguments` (no shell), waiting at most `patience` for it.
CommandResult run_command(const std::vector<std::string>& arguments,
                          std::chrono::milliseconds patience = 5s);

// The backends a queue can print through.
enum class Backend {
  Capture,     // keeps each job as a file of the queue's capture folder
  NoPaper,     // keeps the job too, then tells the scheduler the printer has run out of paper
  Failing,     // keeps nothing and reports that it could not print
  Aborting,    // the same, on a queue whose policy aborts a job that could not be printed
  Cancelling,  // keeps nothing and tells the scheduler to cancel the job
};

// What the queue's printer speaks.
enum class Driver {
  None,           // a raw queue: the scheduler hands the job's bytes to the backend
  GenericPdf,     // the text filters' Generic PDF printer: the backend receives a PDF
  FailingFilter,  // the same printer, whose filter for text gives up on every job
  TextOnly,       // the text filters' Generic Text-Only printer: the backend receives text
};

// Why queues with `driver` cannot be made on this machine (a package is missing); empty when
// they can.
std::string driver_missing(Driver driver);

class Scheduler {
 public:
  Scheduler();
  ~Scheduler();  // stops the scheduler and removes its folder
  Scheduler(const Scheduler&) = delete;
  Scheduler& operator=(const Scheduler&) = delete;

  // Starts the scheduler and waits until it answers; an explanation when it does not.
  std::string start();
  void stop();
  bool running() const { return pid_ > 0; }

  // The address the client library is told through CUPS_SERVER.
  std::string socket() const { return (folder_ / "cups.sock").string(); }

  // A queue through `backend`, raw or with a driver; an explanation when the scheduler refused
  // it.
  std::string add_queue(const std::string& name, Backend backend = Backend::Capture,
                        Driver driver = Driver::None);
  std::string make_default(const std::string& name);
  // Removes the default queue, if there is one, so that the scheduler has none.
  std::string remove_default_queue();
  std::string reject_jobs(const std::string& name);
  // Stops the queue: it keeps taking jobs, which wait until it is started again.
  std::string stop_queue(const std::string& name);

  // The jobs a queue's backend has received so far, in the order of their ids.
  std::vector<std::string> jobs(const std::string& queue) const;
  // The documents handed to the scheduler for the jobs the queue's backend has received, as
  // they were submitted (kept by the scheduler), in the order of the jobs' ids.
  std::vector<std::string> submitted_documents(const std::string& queue) const;
  // The file the queue's backend kept for its `index`th job, counted from 0.
  std::filesystem::path job_file(const std::string& queue, std::size_t index) const;
  // Waits until the queue's backend has received `count` jobs.
  bool wait_for_jobs(const std::string& queue, std::size_t count,
                     std::chrono::milliseconds patience = 5s) const;
  // Waits until the queue's printer-state-reasons, as the scheduler tells them, hold `reason`.
  bool wait_for_reason(const std::string& queue, const std::string& reason,
                       std::chrono::milliseconds patience = 5s) const;
  // What the scheduler reports about the queue's jobs, for failure messages.
  std::string job_report(const std::string& queue) const;
  // The queue's jobs that are neither printed nor cancelled, one line each.
  std::string unfinished_jobs(const std::string& queue) const;
  // The ids of those jobs, in the order the scheduler lists them.
  std::vector<int> unfinished_job_ids(const std::string& queue) const;
  std::string log_tail() const;

 private:
  std::filesystem::path capture_folder(const std::string& queue) const;
  CommandResult client(const std::vector<std::string>& arguments) const;
  void write_configuration();
  void write_backends();
  std::vector<std::pair<int, std::filesystem::path>> job_files(const std::string& queue) const;

  testing_support::TempFolder folder_{"korvent-spool"};
  pid_t pid_ = -1;
};

}  // namespace spool_test
