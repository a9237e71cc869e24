/*
 * Runs the real tool as a child process for each test and stops it again. SetUp restores the
 * simulated transmitter and starts the tool, and Start keeps the process handles and main window
 * that the other methods work through. Tests act on the tool's windows, then check their text or
 * the transmitter's log, polling where either may lag. TearDown closes the window and requires
 * exit code 0.
 */
#include "config/tests/tool_fixture.h"

#include <cstdlib>

#include "config/tests/wine_paths.h"
#include "tests/support/await.h"

namespace {

constexpr DWORD kExitWaitMs = 20000;
constexpr UINT kAnswerWaitMs = UINT(kAwaitMs);
constexpr DWORD kLookEveryMs = 20;
// Wine's heap checks for the tool: freed blocks are filled, so that a use
// after free faults at once rather than by chance.
constexpr char kDebugVariable[] = "WINEDEBUG";
constexpr char kHeapChecks[] = "-all,warn+heap";

}  // namespace

void ToolTest::SetUp() {
  ASSERT_TRUE(sim.connected()) << "the simulated transmitter is not running";
  // Restored before the tool starts, so that nothing an earlier test changed is there when it
  // connects.
  ASSERT_TRUE(sim.Restore());
  Start();
}

void ToolTest::TearDown() {
  // Null when SetUp failed before the start, or when the test has already ended the tool itself.
  if (process.hProcess == nullptr) return;
  if (IsWindow(main)) PostMessageA(main, WM_CLOSE, 0, 0);
  ExpectEndsWithZero();
}

bool StartProgram(const char* exe, const std::string& arguments, PROCESS_INFORMATION& process) {
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  std::string commandLine = "\"" + WindowsPath(exe) + "\"";
  if (!arguments.empty()) commandLine += " " + arguments;
  SetEnvironmentVariableA(kDebugVariable, kHeapChecks);  // for the tool, which inherits it
  return CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process);
}

void ToolTest::Start() {
  ASSERT_TRUE(StartProgram(ZV3CONFIG_EXE, "", process));
  main = WaitForWindow(tool::kMainCaption, process.dwProcessId);
  ASSERT_NE(main, nullptr);
}

void ToolTest::ExpectEndsWithZero() {
  const bool ended = WaitForSingleObject(process.hProcess, kExitWaitMs) == WAIT_OBJECT_0;
  EXPECT_TRUE(ended) << "the tool did not end";
  // Killed with 1, so a tool that hangs fails the exit code check too and does not outlive its
  // test.
  if (!ended) TerminateProcess(process.hProcess, 1);
  DWORD exitCode = 1;
  GetExitCodeProcess(process.hProcess, &exitCode);
  EXPECT_EQ(exitCode, 0u) << "the tool's exit code";
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  // Cleared so that TearDown does not wait on closed handles, and a test may call Start again.
  process = {};
}

void ToolTest::Connect() {
  ChoosePort(tool::kSimPort);
  ASSERT_EQ(Shown(tool::kDeviceDisplay), "ZV3");
}

HWND ToolTest::ConnectToIdentity(const char* identity) {
  if (sim.Command(std::string("identity ") + identity) != "ok") return nullptr;
  if (!ChooseText(main, tool::kPortBox, tool::kSimPort, false)) return nullptr;
  return WaitForWindow(identity, process.dwProcessId);
}

bool ToolTest::Settle() const {
  // A sent message overtakes posted ones, so a single reply would not show that those were taken
  // up.
  for (int round = 0; round < 2; ++round) {
    DWORD_PTR answer = 0;
    if (!SendMessageTimeoutA(main, WM_NULL, 0, 0, SMTO_BLOCK, kAnswerWaitMs, &answer)) return false;
  }
  return true;
}

int ToolTest::Count(const Strings& requests, const std::string& what) const {
  int n = 0;
  for (const std::string& request : requests)
    n += request == what;
  return n;
}

// Text that does not begin with a number gives 0.
double ToolTest::Number(int nth) const { return std::atof(Shown(nth).c_str()); }

::testing::AssertionResult ToolTest::Awaits(const std::string& what,
                                            const std::function<bool()>& holds) const {
  return Await(what, holds, [] { Sleep(kLookEveryMs); });
}

ToolTest::Strings ToolTest::WritesOnce(size_t mark, size_t count) const {
  // Not fatal: after a timeout the writes logged so far are still returned, for the caller's
  // comparison to show.
  EXPECT_TRUE(Awaits(std::to_string(count) + " writes in the transmitter's log",
                     [&] { return Writes(mark).size() >= count; }));
  return Writes(mark);
}

::testing::AssertionResult ToolTest::AnswersAgain() const {
  const HWND readCheck = Item(tool::kReadCheck);
  return AwaitAnswering(
      sim,
      [readCheck] {
        Click(readCheck);  // one reading at once
        Click(readCheck);  // and no more
      },
      [] { Sleep(kLookEveryMs); });
}
