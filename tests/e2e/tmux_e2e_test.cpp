// A second terminal implementation: the real program inside tmux, read back with capture-pane.
// Skipped where tmux is not installed.
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "support/temp_folder.h"

namespace {

using namespace std::chrono_literals;

std::string run_command(const std::string& command) {
  std::string output;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) {
    return output;
  }
  std::array<char, 4096> buffer;
  while (std::fgets(buffer.data(), buffer.size(), pipe) != nullptr) {
    output += buffer.data();
  }
  pclose(pipe);
  return output;
}

std::string quoted(const std::string& text) {
  return "'" + text + "'";
}

class TmuxServer {
 public:
  TmuxServer() : socket_("korvent-e2e-" + std::to_string(getpid())) {}
  ~TmuxServer() { tmux("kill-server"); }
  std::string tmux(const std::string& arguments) const {
    return run_command("tmux -L " + socket_ + " -f /dev/null " + arguments + " 2>&1");
  }
  // Polls a tmux query until `accept` likes its answer (a guard against a hang, not a timing).
  template <typename Accept>
  bool wait_until(const std::string& query, Accept accept) const {
    const auto deadline = std::chrono::steady_clock::now() + 15s;
    while (std::chrono::steady_clock::now() < deadline) {
      if (accept(tmux(query))) {
        return true;
      }
      std::this_thread::sleep_for(20ms);
    }
    return false;
  }

 private:
  std::string socket_;
};

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start <= text.size()) {
    const std::size_t end = text.find('\n', start);
    if (end == std::string::npos) {
      break;
    }
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

TEST(TmuxEndToEnd, StartChooseZeroAndTheShellGoesOnAtRowTwo) {
  if (std::system("command -v tmux > /dev/null 2>&1") != 0) {
    GTEST_SKIP() << "tmux not installed";
  }
  const char* binary = std::getenv("KORVENT_BINARY");
  ASSERT_NE(binary, nullptr);
  const testing_support::TempFolder folder("korvent-tmux");

  TmuxServer server;
  // The shell line after the program shows its status where the program left the cursor. (The
  // pane's own exit status is not used: tmux sometimes fails to notice a pane has ended.)
  const std::string program =
      "LANG=C.UTF-8 LC_ALL=C.UTF-8 " + std::string(binary) + "; echo status=$?; sleep 60";
  server.tmux("new-session -d -s korvent -x 80 -y 25 -c " + quoted(folder.path().string()) + " " +
              quoted(program));
  ASSERT_TRUE(server.wait_until("capture-pane -p -t korvent", [](const std::string& screen) {
    return screen.find("Enter Selection:") != std::string::npos;
  })) << server.tmux("capture-pane -p -t korvent");
  const std::vector<std::string> menu = lines_of(server.tmux("capture-pane -p -t korvent"));
  ASSERT_GE(menu.size(), 14u);
  EXPECT_EQ(menu[1],
            std::string(14, ' ') + "Program to reorganize the KORVENT.DIR Dialing Directory");
  EXPECT_EQ(menu[4], std::string(20, ' ') + "<0> To terminate program");
  EXPECT_EQ(server.tmux("display -p -t korvent '#{cursor_x},#{cursor_y}'"), "37,13\n");

  server.tmux("send-keys -t korvent 0 Enter");
  ASSERT_TRUE(server.wait_until("capture-pane -p -t korvent", [](const std::string& screen) {
    return screen.find("status=") != std::string::npos;
  })) << server.tmux("capture-pane -p -t korvent");
  const std::vector<std::string> after = lines_of(server.tmux("capture-pane -p -t korvent"));
  ASSERT_GE(after.size(), 2u);
  EXPECT_EQ(after[0], "");
  EXPECT_EQ(after[1], "status=0");  // the cleared screen, the shell going on at row 2
  for (std::size_t row = 2; row < after.size(); ++row) {
    EXPECT_EQ(after[row], "") << row;
  }
}

}  // namespace
