// The real executable with named lines in the settings file beside it,
// under Wine: an entry it cannot use is told at start and the others are
// listed after the COM ports; a transmitter behind a Modbus TCP gateway and
// one behind a serial device server in raw mode are reached by choosing
// their names, and show their identity and readings.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "config/tests/sim_control.h"
#include "config/tests/tool_copy.h"
#include "config/tests/tool_fixture.h"
#include "config/tests/wine_paths.h"
#include "tests/support/await.h"
#include "tests/support/tool_driver.h"

namespace {

using namespace tool;
using Strings = std::vector<std::string>;

constexpr DWORD kExitWaitMs = 20000;
constexpr DWORD kLookEveryMs = 20;
constexpr int kMessageTextId = 0xFFFF;  // the static text of a message box
// The names as the box shows them, in Windows-1250 bytes (this file is
// compiled as UTF-8, as the settings file is written).
constexpr char kGatewayShown[] = "Br\xE1na";
constexpr char kServerShown[] = "Rozvad\xEC\xE8 2";
constexpr char kRemoteShown[] = "Kotelna";
// What choosing a line asks the transmitter, in this order.
const Strings kReadBackRequests = {"4:0", "4:4", "4:5", "3:512", "3:772", "3:784", "3:256", "4:32"};

// The TCP port a host fixture took, once its file holds it.
int PortIn(const char* unixPath) {
  int port = 0;
  Await(
      std::string("the port in ") + unixPath,
      [&] { return bool(std::ifstream(WindowsPath(unixPath)) >> port) && port > 0; },
      [] { Sleep(kLookEveryMs); });
  return port;
}

class NamedLinesTest : public ToolCopyTest {
 protected:
  void SetUp() override { MakeCopy(L"zv3 linky"); }
  void TearDown() override {
    if (process.hProcess != nullptr) {
      if (IsWindow(main)) PostMessageA(main, WM_CLOSE, 0, 0);
      const bool ended = WaitForSingleObject(process.hProcess, kExitWaitMs) == WAIT_OBJECT_0;
      EXPECT_TRUE(ended) << "the tool did not end";
      if (!ended) TerminateProcess(process.hProcess, 1);
      DWORD code = 1;
      GetExitCodeProcess(process.hProcess, &code);
      EXPECT_EQ(code, 0u) << "the tool's exit code";
      CloseHandle(process.hThread);
      CloseHandle(process.hProcess);
      process = PROCESS_INFORMATION();
    }
    RemoveCopy();
  }

  // The first window of the tool captioned as it is: a message box before
  // the main window, or the main window.
  HWND FirstWindow() const { return WaitForWindow(kMainCaption, process.dwProcessId); }
  static bool IsMessageBox(HWND window) {
    char className[16] = {};
    GetClassNameA(window, className, sizeof className);
    return std::string(className) == "#32770";
  }
  void StartToMainWindow() {
    Start();
    main = FirstWindow();
    ASSERT_NE(main, nullptr);
    ASSERT_FALSE(IsMessageBox(main))
        << "a message at start: " << TextOf(GetDlgItem(main, kMessageTextId));
  }

  // The port box's rows, through the wide message: the box's texts cross
  // to this process as UTF-16 (WINE-NOTES), here as Windows-1250 bytes.
  Strings Listed() const {
    Strings rows;
    const HWND box = ControlById(main, kPortBox);
    const int count = int(SendMessageW(box, CB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
      wchar_t text[64] = {};
      SendMessageW(box, CB_GETLBTEXT, WPARAM(i), LPARAM(text));
      char bytes[128] = {};
      WideCharToMultiByte(1250, 0, text, -1, bytes, sizeof bytes, nullptr, nullptr);
      rows.push_back(bytes);
    }
    return rows;
  }
  std::string Shown(int nth) const { return TextOf(NthControl(main, nth)); }
  // A message box the tool shows over its main window, if there is one.
  HWND MessageBoxOfTool() const {
    const HWND found = FindWindowA("#32770", kMainCaption);
    DWORD owner = 0;
    GetWindowThreadProcessId(found, &owner);
    return found != nullptr && owner == process.dwProcessId && IsWindowVisible(found) ? found
                                                                                      : nullptr;
  }
  // Once the tool has dealt with what was sent before.
  bool Settle() const {
    DWORD_PTR answer = 0;
    return SendMessageTimeoutA(main, WM_NULL, 0, 0, SMTO_BLOCK, kExitWaitMs, &answer) != 0;
  }
  ::testing::AssertionResult Awaits(const std::string& what, const std::function<bool()>& holds) {
    return Await(what, holds, [] { Sleep(kLookEveryMs); });
  }
  // Chooses the line: the transmitter behind it is read back (its
  // identity, serial number and temperature), and a reading through
  // "Číst" shows the temperature it has now.
  void ExpectReachedThrough(const char* shownName, SimControl& sim, const char* serial,
                            double temperature) {
    SCOPED_TRACE(shownName);
    ASSERT_TRUE(sim.connected()) << "the transmitter behind the line is not running";
    ASSERT_EQ(sim.Command("temperature " + std::to_string(temperature)), "ok");
    const size_t mark = sim.LogLines().size();
    // Not waited for: a line that does not connect says so in a message
    // box, which is told here and closed.
    SendMessageA(NthControl(main, kDeviceDisplay), WM_SETTEXT, 0, LPARAM(""));
    ASSERT_TRUE(ChooseText(main, kPortBox, shownName, false));
    HWND box = nullptr;
    ASSERT_TRUE(Awaits("the identity, or a message", [&] {
      box = MessageBoxOfTool();
      return box != nullptr || Shown(kDeviceDisplay) == "ZV3";
    }));
    if (box != nullptr) {
      const std::string message = TextOf(GetDlgItem(box, kMessageTextId));
      PostMessageA(box, WM_COMMAND, IDOK, 0);
      FAIL() << message;
    }
    ASSERT_TRUE(Settle());
    EXPECT_EQ(TextOf(ControlById(main, kPortBox)), shownName);
    EXPECT_EQ(Shown(kSerialDisplay), serial);
    EXPECT_NEAR(std::atof(Shown(kTemperatureDisplay).c_str()), temperature, 0.1);
    EXPECT_EQ(RequestsSince(sim.LogLines(), mark), kReadBackRequests);

    const double later = temperature + 5;
    ASSERT_EQ(sim.Command("temperature " + std::to_string(later)), "ok");
    Click(ControlById(main, kReadCheck));  // one reading at once
    EXPECT_NEAR(std::atof(Shown(kTemperatureDisplay).c_str()), later, 0.1);
    Click(ControlById(main, kReadCheck));  // and no more
  }

  HWND main = nullptr;
};

TEST_F(NamedLinesTest, AnEntryLeftOutIsToldAtStartAndTheOthersAreListedAfterThePorts) {
  WriteIni(
      "[firmware]\r\nrestart_command = 0x5253\r\n[lines]\r\n"
      "Brána = modbus-tcp://127.0.0.1:1502\r\n"
      "Hala = tcp://10.0.0.8\r\n"
      "Rozvaděč 2 = tcp://127.0.0.1:4001\r\n"
      "brána = tcp://127.0.0.1:4002\r\n");
  Start();
  const HWND box = FirstWindow();
  ASSERT_NE(box, nullptr);
  ASSERT_TRUE(IsMessageBox(box));
  const std::wstring message = WideTextOf(GetDlgItem(box, kMessageTextId));
  EXPECT_NE(message.find(ini), std::wstring::npos) << "the file's path, as it is";
  EXPECT_NE(message.find(Wide("Řádek 5: Adresa linky „Hala“ není použitelná: tcp:// potřebuje "
                              "port; zadejte tcp://HOST:PORT.",
                              CP_UTF8)),
            std::wstring::npos);
  EXPECT_NE(
      message.find(Wide("Řádek 7: Linka „brána“ je uvedena podruhé (poprvé na řádku 4)", CP_UTF8)),
      std::wstring::npos);
  PostMessageA(box, WM_COMMAND, IDOK, 0);

  ASSERT_TRUE(WaitUntilGone(box));
  main = FirstWindow();
  ASSERT_NE(main, nullptr);
  ASSERT_FALSE(IsMessageBox(main));
  const Strings listed = Listed();
  ASSERT_GE(listed.size(), 3u);
  EXPECT_EQ(listed[listed.size() - 3], "COM1234") << "the registry's last port";
  EXPECT_EQ(Strings(listed.end() - 2, listed.end()), (Strings{kGatewayShown, kServerShown}));
}

TEST_F(NamedLinesTest, ATransmitterBehindAGatewayOrADeviceServerIsReachedByItsName) {
  const int gateway = PortIn(ZV3_GATEWAY_PORT_FILE);
  const int server = PortIn(ZV3_SERVER_PORT_FILE);
  ASSERT_GT(gateway, 0);
  ASSERT_GT(server, 0);
  SimControl behindGateway(ZV3_GATEWAY_CONTROL_FILE, ZV3_GATEWAY_LOG);
  SimControl behindServer(ZV3_SERVER_CONTROL_FILE, ZV3_SERVER_LOG);
  const int remote = PortIn(ZV3_REMOTE_PORT_FILE);
  ASSERT_GT(remote, 0);
  SimControl behindRemote(ZV3_REMOTE_CONTROL_FILE, ZV3_REMOTE_LOG);
  WriteIni("[lines]\nBrána = modbus-tcp://127.0.0.1:" + std::to_string(gateway) +
           "\nRozvaděč 2 = tcp://127.0.0.1:" + std::to_string(server) +
           "\nKotelna = rfc2217://127.0.0.1:" + std::to_string(remote) + "\n");
  StartToMainWindow();
  ExpectReachedThrough(kGatewayShown, behindGateway, "23050031", 30.5);
  // The connection of before is closed; the other line is opened.
  ExpectReachedThrough(kServerShown, behindServer, "23050032", 40.25);
  // The tool sets the rate and parity of the server's port by telnet.
  ExpectReachedThrough(kRemoteShown, behindRemote, "23050033", 50.75);
  ExpectReachedThrough(kGatewayShown, behindGateway, "23050031", 31.5);
}

}  // namespace
