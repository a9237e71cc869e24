// The real executable with a firmware file beside it, under Wine. Its copy
// lives in a folder whose name Windows-1250 cannot spell, so that the file
// is found only through the wide path. A malformed file stops the tool with
// a message box before its window; a good one gives the unlock and restart
// requests its values (the simulated transmitter logs them, and refuses
// them, having the build's).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/tests/sim_control.h"
#include "config/tests/tool_copy.h"
#include "config/tests/wine_paths.h"
#include "tests/support/tool_driver.h"
#include "transmitter/firmware_codes.h"

namespace {

using namespace tool;

constexpr char kSimPort[] = "COM23";
constexpr DWORD kExitWaitMs = 20000;
constexpr DWORD kExitFirmwareFile = 1;
constexpr int kMessageTextId = 0xFFFF;  // the static text of a message box

class FirmwareFileTest : public ToolCopyTest {
 protected:
  // Cyrillic and Greek: outside the ANSI code page of a Czech Windows.
  void SetUp() override { MakeCopy(L"zv3 \u0437\u0432\u0435\u0437\u0434\u0430 \u03a9"); }
  void TearDown() override { RemoveCopy(); }
  DWORD ExitCode() {
    EXPECT_EQ(WaitForSingleObject(process.hProcess, kExitWaitMs), WAIT_OBJECT_0);
    DWORD code = STILL_ACTIVE;
    GetExitCodeProcess(process.hProcess, &code);
    return code;
  }
  // The main window of the started tool, if it has one.
  HWND MainWindowOfTool() const {
    HWND found = FindWindowA("FrameworkWindow", kMainCaption);
    DWORD owner = 0;
    GetWindowThreadProcessId(found, &owner);
    return owner == process.dwProcessId ? found : nullptr;
  }

  // The values of each write to `reg` the transmitter received since log
  // line `mark`.
  std::vector<std::string> ValuesWritten(size_t mark, int reg) const {
    const std::vector<std::string> log = sim.LogLines();
    std::vector<std::string> values;
    for (size_t i = mark; i < log.size(); ++i) {
      if (LogField(log[i], "dir") == "rx" && LogField(log[i], "first") == std::to_string(reg)) {
        values.push_back(LogField(log[i], "values"));
      }
    }
    return values;
  }

  SimControl sim{ZV3_SIM_PORT_FILE, ZV3_SIM_LOG};
};

TEST_F(FirmwareFileTest, AMalformedFileStopsTheToolWithAMessageBeforeItsWindow) {
  WriteIni("[firmware]\r\nunlock_word_1 = 0x5A56\r\nunlock_word_2 = 0x12345\r\n");
  Start();
  const HWND box = WaitForWindow(kMainCaption, process.dwProcessId);
  ASSERT_NE(box, nullptr);
  char className[16] = {};
  GetClassNameA(box, className, sizeof className);
  EXPECT_STREQ(className, "#32770");
  EXPECT_EQ(MainWindowOfTool(), nullptr);
  const std::wstring message = WideTextOf(GetDlgItem(box, kMessageTextId));
  EXPECT_NE(message.find(ini), std::wstring::npos) << "the file's path, as it is";
  EXPECT_NE(message.find(L"\u0158\u00e1dek 3: "), std::wstring::npos) << "the line";
  EXPECT_NE(message.find(L"\u201e0x12345\u201c nastaven\u00ed unlock_word_2"), std::wstring::npos);

  PostMessageA(box, WM_COMMAND, IDOK, 0);
  EXPECT_EQ(ExitCode(), kExitFirmwareFile);
  EXPECT_EQ(MainWindowOfTool(), nullptr);
}

TEST_F(FirmwareFileTest, TheFilesValuesGoToTheUnlockAndRestartRequests) {
  ASSERT_TRUE(sim.connected()) << "the simulated transmitter is not running";
  ASSERT_TRUE(sim.Restore());
  // The restart command keeps the build's value.
  WriteIni("; for firmware 2.x\n[firmware]\nunlock_word_1=0x1234\nunlock_word_2=43981\n");
  Start();
  const HWND main = WaitForWindow(kMainCaption, process.dwProcessId);
  ASSERT_NE(main, nullptr);
  ASSERT_EQ(main, MainWindowOfTool());
  ASSERT_TRUE(ChooseText(main, kPortBox, kSimPort));
  ASSERT_EQ(TextOf(NthControl(main, kDeviceDisplay)), "ZV3");

  const size_t mark = sim.LogLines().size();
  PressKey(ControlById(main, kWiringBox), VK_DOWN);
  EXPECT_EQ(ValuesWritten(mark, 1028), std::vector<std::string>{"[4660,43981]"});
  const size_t restartMark = sim.LogLines().size();
  Click(ControlById(main, kRestartButton));
  EXPECT_EQ(ValuesWritten(restartMark, 1040),
            std::vector<std::string>{"[" + std::to_string(kBuiltFirmwareCodes.restart) + "]"});

  PostMessageA(main, WM_CLOSE, 0, 0);
  EXPECT_EQ(ExitCode(), 0u);
}

}  // namespace
