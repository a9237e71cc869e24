// The real executable under close requests from other programs, with the
// heap checked: while a modal loop runs under the main window (the
// "MODBUS RTU" dialog, the wrong-identity message box) the window refuses
// to close and the tool goes on as before once the loop has returned;
// controls live through WM_CLOSE. Every test ends with the tool closed and
// its exit code 0 (the fixture's TearDown).
#include "config/tests/tool_fixture.h"
#include "config/tests/wine_paths.h"
#include "framework/window_object.h"
#include "resources/resource_ids.h"
#include "tests/support/await.h"

namespace {

using namespace tool;

constexpr DWORD kDriverWaitMs = 40000;

// What other programs send to close the tool; `toDialog`: to the open
// dialog or box instead of the main window.
struct CloseRequest {
  const char* what;
  bool toDialog;
  UINT message;
  WPARAM wParam;
};
const CloseRequest kCloseRequests[] = {
    {"WM_CLOSE to the main window", false, WM_CLOSE, 0},
    {"exit command to the main window", false, WM_COMMAND, ExitCommandId},
    {"exit command to the dialog", true, WM_COMMAND, ExitCommandId},
};

class ToolClosingTest : public ToolTest {
 protected:
  void PostCloseRequests(HWND dialog) {
    for (const CloseRequest& request : kCloseRequests) {
      PostMessageA(request.toDialog ? dialog : main, request.message, request.wParam, 0);
    }
  }
  LRESULT EndOfSession() {
    DWORD_PTR answer = 1;
    SendMessageTimeoutA(main, WM_QUERYENDSESSION, 0, 0, SMTO_BLOCK, UINT(kAwaitMs), &answer);
    return LRESULT(answer);
  }
  HWND OpenSettings() {
    Click(Item(kCommSettingsButton), false);
    return WaitForWindow(kDialogCaption, process.dwProcessId);
  }
  // In the open dialog, the next (or the previous) address, and OK.
  void ChooseAddressAndConfirm(HWND dialog, WPARAM arrow) {
    PressKey(GetDlgItem(dialog, ZV3_COMM_ADDRESS), arrow);
    PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                 LPARAM(GetDlgItem(dialog, IDOK)));
    ASSERT_TRUE(WaitUntilGone(dialog));
    ASSERT_TRUE(Settle());
  }
};

TEST_F(ToolClosingTest, SettingsDialogOpenTheToolRefusesToCloseAndGoesOnAfterwards) {
  Connect();
  HWND dialog = OpenSettings();
  ASSERT_NE(dialog, nullptr);
  PostCloseRequests(dialog);
  ASSERT_TRUE(Settle());
  EXPECT_EQ(EndOfSession(), 0);  // refused
  EXPECT_TRUE(IsWindow(main));
  EXPECT_TRUE(IsWindow(dialog));

  // The user picks another address and confirms: the tool reconnects there.
  const size_t mark = Mark();
  ASSERT_NO_FATAL_FAILURE(ChooseAddressAndConfirm(dialog, VK_DOWN));
  const Strings log = sim.LogLines();
  ASSERT_GT(log.size(), mark);
  EXPECT_EQ(LogField(log[mark], "slave"), "2");
  EXPECT_EQ(EndOfSession(), 1);  // allowed now, and nothing closed
  EXPECT_TRUE(IsWindow(main));

  // Back to address 1, where the transmitter answers.
  dialog = OpenSettings();
  ASSERT_NE(dialog, nullptr);
  ASSERT_NO_FATAL_FAILURE(ChooseAddressAndConfirm(dialog, VK_UP));
  EXPECT_EQ(Shown(kDeviceDisplay), "ZV3");
}

TEST_F(ToolClosingTest, WrongIdentityBoxOpenTheToolRefusesToCloseAndClosesThePortAfterwards) {
  Connect();
  HWND box = ConnectToIdentity("QX7");
  ASSERT_NE(box, nullptr);
  PostCloseRequests(box);
  ASSERT_TRUE(Settle());
  EXPECT_EQ(EndOfSession(), 0);
  EXPECT_TRUE(IsWindow(main));
  EXPECT_TRUE(IsWindow(box));

  PostMessageA(box, WM_COMMAND, IDOK, 0);
  ASSERT_TRUE(WaitUntilGone(box));
  ASSERT_TRUE(Settle());
  EXPECT_EQ(Shown(kDeviceDisplay), "");
  EXPECT_EQ(Shown(kSerialDisplay), "");
  ASSERT_EQ(sim.Command("identity"), "ok");
  Connect();  // the transmitter's own identity again
}

// A close request and the end of the session while the sensor's writes go
// out: every handler of the tool runs to its end before the next message,
// so the range, table and code all follow their unlock, and only then does
// the tool close. The replies come late, so the change takes a while.
TEST_F(ToolClosingTest, CloseRequestsDuringTheSensorChangeWaitForItsLastWrite) {
  // The change lasts only its four late replies: a test held up longer
  // than that finds it over, sets it back and tries again.
  constexpr int kTries = 5;
  constexpr size_t kSensorWrites = 4;
  Connect();
  ASSERT_EQ(sim.Command("delay 80"), "ok");
  size_t mark = 0;
  for (int attempt = 1;; ++attempt) {
    mark = Mark();
    PostKey(Item(kSensorBox), VK_DOWN);  // to "Ni 100 (5000)"
    ASSERT_TRUE(Await(
        "the sensor change's first write", [&] { return !Writes(mark).empty(); },
        [] { Sleep(1); }));
    if (Writes(mark).size() < kSensorWrites) break;  // under way
    ASSERT_LT(attempt, kTries) << "the sensor change was over each time before the close request";
    PressKey(Item(kSensorBox), VK_UP);  // handled, writes and all, before it returns
  }
  PostMessageA(main, WM_CLOSE, 0, 0);
  EXPECT_EQ(EndOfSession(), 1);
  EXPECT_EQ(Writes(mark), (Strings{"16:1028", "16:768", "16:784", "6:772"}));
  ASSERT_EQ(sim.Command("delay 0"), "ok");
  ExpectEndsWithZero();

  // The transmitter's own sensor back, for the other tests.
  Start();
  Connect();
  EXPECT_EQ(Row(kSensorBox), 1);
  PressKey(Item(kSensorBox), VK_UP);
}

// zv3drive, as the scripts run it: each command a program of its own.
DWORD Drive(const char* command) {
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION driver = {};
  std::string commandLine = "\"" + WindowsPath(ZV3DRIVE_EXE) + "\" " + command;
  if (!CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                      &startup, &driver)) {
    return ~0u;
  }
  DWORD exitCode = ~0u;
  if (WaitForSingleObject(driver.hProcess, kDriverWaitMs) == WAIT_OBJECT_0) {
    GetExitCodeProcess(driver.hProcess, &exitCode);
  } else {
    TerminateProcess(driver.hProcess, exitCode);
  }
  CloseHandle(driver.hThread);
  CloseHandle(driver.hProcess);
  return exitCode;
}

TEST_F(ToolClosingTest, DriverQuitWhileTheSettingsDialogIsOpenIsRefusedAndClosesTheToolAfterwards) {
  Connect();
  ASSERT_EQ(Drive("settings"), 0u);
  HWND dialog = WaitForWindow(kDialogCaption, process.dwProcessId);
  ASSERT_NE(dialog, nullptr);
  ASSERT_EQ(Drive("quit"), 0u);
  ASSERT_TRUE(Settle());
  EXPECT_TRUE(IsWindow(main));
  EXPECT_TRUE(IsWindow(dialog));
  ASSERT_EQ(Drive("close-dialog"), 0u);
  EXPECT_TRUE(WaitUntilGone(dialog));
  ASSERT_EQ(Drive("quit"), 0u);
  ExpectEndsWithZero();
}

TEST_F(ToolClosingTest, ExitCommandWithNothingModalOpenClosesTheTool) {
  Connect();
  PostMessageA(main, WM_COMMAND, ExitCommandId, 0);
  ExpectEndsWithZero();
  EXPECT_FALSE(IsWindow(main));
}

TEST_F(ToolClosingTest, ControlsLiveThroughWmCloseAndTheToolWorksOnWithThem) {
  const struct {
    const char* kind;
    HWND control;
  } controls[] = {
      {"port box", Item(kPortBox)},     {"wiring box", Item(kWiringBox)},
      {"button", Item(kRestartButton)}, {"check box", Item(kReadCheck)},
      {"label", NthControl(main, 0)},   {"value field", NthControl(main, kTemperatureDisplay)},
  };
  for (const auto& c : controls)
    PostMessageA(c.control, WM_CLOSE, 0, 0);
  ASSERT_TRUE(Settle());
  for (const auto& c : controls)
    EXPECT_TRUE(IsWindow(c.control)) << c.kind;

  size_t mark = Mark();
  Connect();  // through the port box
  EXPECT_EQ(Count(Requests(mark), "4:32"), 1);
  mark = Mark();
  PressKey(Item(kWiringBox), VK_DOWN);
  EXPECT_EQ(WritesOnce(mark, 3), (Strings{"16:1028", "6:773", "6:1040"}));
  ASSERT_TRUE(AnswersAgain());
  mark = Mark();
  Click(Item(kReadCheck));
  EXPECT_EQ(Count(Requests(mark), "4:32"), 1);
  EXPECT_NEAR(Number(kTemperatureDisplay), 21.5, 0.1);
  Click(Item(kReadCheck));
  PressKey(Item(kWiringBox), VK_UP);
  EXPECT_TRUE(AnswersAgain());
}

}  // namespace
