// Names outside a test's temporary folders: one the test hopes the code under test never makes
// (a device under /dev), or one it makes there itself. Whatever appears under such a name while
// its guard stands is taken away when the guard goes, however the test ends, so a program that
// gets it wrong fails the test once and leaves nothing behind for the runs after it. And the
// current folder, entered for a test and left again however the test ends.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>
#include <utility>

namespace testing_support {

class RemovedAtEnd {
 public:
  // Placed before the code under test runs. A name that is there already is not the test's and
  // is left alone.
  explicit RemovedAtEnd(std::filesystem::path path)
      : path_(std::move(path)), there_before_(present()) {}
  ~RemovedAtEnd() {
    if (there_before_) return;
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  RemovedAtEnd(const RemovedAtEnd&) = delete;
  RemovedAtEnd& operator=(const RemovedAtEnd&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::string string() const { return path_.string(); }
  // Something stands under the name now that was not there when the guard was placed.
  bool appeared() const { return !there_before_ && present(); }

 private:
  bool present() const {
    std::error_code ignored;
    return std::filesystem::symlink_status(path_, ignored).type() !=
           std::filesystem::file_type::not_found;
  }

  std::filesystem::path path_;
  bool there_before_;
};

// A name of this run's own in `folder`: `stem` and the process number, so that nothing an
// earlier run left can be taken for this run's.
inline std::filesystem::path name_of_this_run(const std::filesystem::path& folder,
                                              const std::string& stem) {
  return folder / (stem + "-" + std::to_string(::getpid()));
}

// The current folder is `folder` while this stands, and the one before again afterwards.
class InFolder {
 public:
  explicit InFolder(const std::filesystem::path& folder)
      : before_(std::filesystem::current_path()) {
    std::filesystem::current_path(folder);
  }
  ~InFolder() {
    std::error_code ignored;
    std::filesystem::current_path(before_, ignored);
  }
  InFolder(const InFolder&) = delete;
  InFolder& operator=(const InFolder&) = delete;

 private:
  std::filesystem::path before_;
};

}  // namespace testing_support
