// zv3sim as a job of an interactive shell on a terminal of the test's own:
// started in the background with &, brought to the foreground with fg,
// stopped with Ctrl-Z and sent back with bg, and ended by the terminal's
// closing.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "link/modbus_master.h"
#include "link/serial_line.h"
#include "tests/support/pty_shell.h"
#include "tests/support/stopwatch.h"
#include "tests/support/text_lines.h"

namespace {

constexpr int kWaitMs = 20000;
constexpr unsigned kPollMs = 20;
// What the shell prints for this line, and the simulator would not: it
// would answer it as a control command of its own ("echo ...").
constexpr char kShellLine[] = "echo typed-$((6 * 7))";
constexpr char kShellPrints[] = "typed-42";

bool Exists(const std::string& path) {
  struct stat info;
  return lstat(path.c_str(), &info) == 0;
}

bool WaitForPath(const std::string& path, bool present) {
  Stopwatch clock;
  while (Exists(path) != present) {
    if (clock.ElapsedMs() > kWaitMs) return false;
    PauseMs(kPollMs);
  }
  return true;
}

// The transmitter behind `link` answers an identity request.
bool Answers(const std::string& link) {
  SerialLine serialLine;
  ModbusMaster master{serialLine};
  if (!master.Open(link.c_str()) || !master.Configure(19200, EVENPARITY)) return false;
  uint16_t words[4];
  return master.ReadInputRegisters(1, 0, 4, words);
}

class SimJobTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = std::filesystem::temp_directory_path().string() + "/zv3sim-job-XXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    folder = pattern;
    link = folder + "/zv3";
  }
  void TearDown() override { std::filesystem::remove_all(folder); }

  // The shell ran kShellLine itself.
  static void ExpectShellTakesWhatIsTyped(PtyShell& shell) {
    std::string shown;
    ASSERT_TRUE(shell.RunToPrompt(kShellLine, kWaitMs, &shown)) << shell.Screen();
    EXPECT_TRUE(Contains(shown, kShellPrints)) << shown;
    EXPECT_FALSE(Contains(shown, "error")) << shown;
  }

  std::string folder, link;
};

TEST_F(SimJobTest, InTheBackgroundItServesTheLineAndLeavesTheTerminalToTheShell) {
  PtyShell shell(folder);
  ASSERT_TRUE(shell.ok()) << shell.Screen();
  ASSERT_TRUE(shell.RunToPrompt(std::string(ZV3SIM_PATH) + " --link " + link + " &", kWaitMs));
  ASSERT_TRUE(WaitForPath(link, true)) << shell.Screen();
  EXPECT_TRUE(Answers(link));
  // Whatever it did with its standard input meanwhile, it was not stopped.
  std::string jobs;
  ASSERT_TRUE(shell.RunToPrompt("jobs", kWaitMs, &jobs));
  EXPECT_TRUE(Contains(jobs, "Running")) << jobs;
  ExpectShellTakesWhatIsTyped(shell);
  EXPECT_TRUE(Answers(link));

  // In the foreground it takes commands, answered on the terminal.
  shell.Run("fg");
  shell.Type("temperature 30\n");
  EXPECT_TRUE(shell.Shows("\r\nok\r\n", kWaitMs)) << shell.Screen();
  shell.Type("frobnicate\n");
  EXPECT_TRUE(shell.Shows("\r\nerror ", kWaitMs)) << shell.Screen();

  // Stopped and sent back, it serves again and leaves the terminal alone.
  shell.Type("\x1a");
  EXPECT_TRUE(shell.Shows("Stopped", kWaitMs)) << shell.Screen();
  ASSERT_TRUE(shell.Prompted(kWaitMs)) << shell.Screen();
  ASSERT_TRUE(shell.RunToPrompt("bg", kWaitMs));
  EXPECT_TRUE(Answers(link));
  ExpectShellTakesWhatIsTyped(shell);
  ASSERT_TRUE(shell.RunToPrompt("jobs", kWaitMs, &jobs));
  EXPECT_TRUE(Contains(jobs, "Running")) << jobs;

  // The terminal closed: the hang-up ends it, and its link goes with it.
  shell.Close(kWaitMs);
  EXPECT_TRUE(WaitForPath(link, false));
}

}  // namespace
