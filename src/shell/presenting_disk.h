// A disk that shows the screen before every call, so that what the program wrote before a slow
// disk step (the sort's progress line, a move's cleared screen) is on the display while the
// disk works.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "console/console.h"
#include "directory/disk.h"

namespace shell {

class PresentingDisk final : public directory::Disk {
 public:
  PresentingDisk(directory::Disk& disk, console::Console& console)
      : disk_(disk), console_(console) {}

  directory::OpenedFile open(std::string_view name, directory::Access access) override;
  std::string name_in_use(std::string_view name) override;
  std::optional<std::string> read_file(std::string_view name) override;
  void write_file_durably(std::string_view name, std::span<const std::uint8_t> bytes) override;
  void remove_file(std::string_view name) override;
  void sync_folder(std::string_view name) override;

 private:
  directory::Disk& disk_;
  console::Console& console_;
};

}  // namespace shell
