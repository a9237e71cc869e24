// The main window with named lines from the settings file, built as the
// program builds it: a named line is chosen and connected through exactly
// as a COM port is, a refresh keeps it, and a line behind the network that
// cannot be connected is told by its name, its URL, its host and why.
#include <winsock2.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/config_application.h"
#include "config/main_window.h"
#include "config/tests/sim_control.h"
#include "link/line_address_refusal.h"
#include "tests/support/bound_socket_win32.h"
#include "tests/support/window_shows.h"
#include "texts/ui_texts.h"

namespace {

using namespace main_window;
using Strings = std::vector<std::string>;

constexpr WPARAM kDevNodesChanged = 0x0007;  // DBT_DEVNODES_CHANGED
const Strings kReadBackRequests = {"4:0", "4:4", "4:5", "3:512", "3:772", "3:784", "3:256", "4:32"};
// The names as the file gives them (UTF-8) and as the box shows them
// (Windows-1250, as this file's literals are compiled).
constexpr char kStationUtf8[] = "Stanice";
constexpr char kClosedUtf8[] = "Br\xC3\xA1na";
constexpr char kClosedShown[] = "Brána";

LineEntry Entry(const std::string& name, const std::string& shown, const std::string& url) {
  LineEntry entry;
  entry.name = name;
  entry.shown = shown;
  std::string why;
  EXPECT_TRUE(ParseLineAddress(url, DeviceNaming::kWin32, entry.address, why)) << why;
  return entry;
}

class MainWindowLinesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(sim.connected()) << "the simulated transmitter is not running";
    ASSERT_TRUE(sim.Restore());
    ASSERT_NE(closed.port, 0);
    closedUrl = "tcp://127.0.0.1:" + std::to_string(closed.port);
    application = std::make_unique<ConfigApplication>(
        ui::kApplicationName, std::vector<LineEntry>{Entry(kStationUtf8, kStationUtf8, "COM23"),
                                                     Entry(kClosedUtf8, kClosedShown, closedUrl)});
    main = static_cast<MainWindow*>(application->MainWindow());
    ASSERT_NE(main, nullptr);
  }
  void TearDown() override {
    if (application->MainWindow() != nullptr) application->MainWindow()->Destroy();
    MSG message;
    while (application->PumpOneMessage(message)) {
    }
  }

  HWND Item(int id) const { return GetDlgItem(main->Handle(), id); }
  HWND DeviceDisplay() const {
    HWND child = GetWindow(main->Handle(), GW_CHILD);
    for (int i = 0; i < kDeviceDisplayPlace && child != nullptr; ++i)
      child = GetWindow(child, GW_HWNDNEXT);
    return child;
  }
  std::string Text(HWND window) const {
    char text[128] = {};
    GetWindowTextA(window, text, sizeof text);
    return text;
  }
  // What the user's choice of the row named `name` sends the window.
  void Choose(const char* name) {
    const int row = int(SendMessageA(Item(kPortBox), CB_FINDSTRINGEXACT, WPARAM(-1), LPARAM(name)));
    ASSERT_GE(row, 0) << name << " is not listed";
    SendMessageA(Item(kPortBox), CB_SETCURSEL, WPARAM(row), 0);
    SendMessageA(main->Handle(), WM_COMMAND, MAKEWPARAM(kPortBox, CBN_SELCHANGE),
                 LPARAM(Item(kPortBox)));
  }
  std::string Chosen() const { return Text(Item(kPortBox)); }
  size_t LogMark() const { return sim.LogLines().size(); }
  Strings RequestsFrom(size_t mark) const { return RequestsSince(sim.LogLines(), mark); }

  SimControl sim{ZV3_SIM_PORT_FILE, ZV3_SIM_LOG};
  BoundSocket closed;  // nobody listens at its port
  std::string closedUrl;
  std::unique_ptr<ConfigApplication> application;
  MainWindow* main = nullptr;
};

TEST_F(MainWindowLinesTest, TheNamedLinesAreListedAfterThePorts) {
  const HWND box = Item(kPortBox);
  const int count = int(SendMessageA(box, CB_GETCOUNT, 0, 0));
  ASSERT_GE(count, 2);
  Strings last;
  for (int row = count - 2; row < count; ++row) {
    char text[64] = {};
    SendMessageA(box, CB_GETLBTEXT, WPARAM(row), LPARAM(text));
    last.push_back(text);
  }
  EXPECT_EQ(last, (Strings{kStationUtf8, kClosedShown}));
  EXPECT_LT(SendMessageA(box, CB_GETCURSEL, 0, 0), 0);
}

TEST_F(MainWindowLinesTest, ANamedPortConnectsAsTheComPortItNames) {
  const size_t mark = LogMark();
  EXPECT_EQ(BoxesShownDuring([&] { Choose(kStationUtf8); }), Strings{});
  EXPECT_EQ(Text(DeviceDisplay()), "ZV3");
  EXPECT_EQ(RequestsFrom(mark), kReadBackRequests);
  EXPECT_EQ(Chosen(), kStationUtf8);
}

TEST_F(MainWindowLinesTest, ADeviceChangeKeepsTheNamedLineChosenAndConnected) {
  Choose(kStationUtf8);
  ASSERT_EQ(Text(DeviceDisplay()), "ZV3");
  const size_t mark = LogMark();
  SendMessageA(main->Handle(), WM_DEVICECHANGE, kDevNodesChanged, 0);
  EXPECT_EQ(Chosen(), kStationUtf8);
  EXPECT_TRUE(RequestsFrom(mark).empty());
  EXPECT_EQ(Text(DeviceDisplay()), "ZV3");
}

TEST_F(MainWindowLinesTest, ALineThatCannotBeConnectedIsToldByNameUrlHostAndWhy) {
  Choose(kStationUtf8);
  ASSERT_EQ(Text(DeviceDisplay()), "ZV3");
  const std::vector<ShownMessage> shown = MessagesShownDuring([&] { Choose(kClosedShown); });
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].caption, ui::kApplicationName);
  const std::string port = std::to_string(closed.port);
  EXPECT_EQ(shown[0].text, "Linku „Brána“ (" + closedUrl +
                               ") nelze připojit: hostitel 127.0.0.1 odmítl spojení na port " +
                               port + " (neběží tam server linky?).");
  EXPECT_EQ(Text(DeviceDisplay()), "");
  // The port of before was closed: a request goes nowhere.
  const size_t mark = LogMark();
  main->UpdateMeasurement();
  EXPECT_TRUE(RequestsFrom(mark).empty());
}

}  // namespace
