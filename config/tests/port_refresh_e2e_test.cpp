// The port list read again while the tool runs, under Wine: a port
// registered under SERIALCOMM after the start is listed, in its place, once
// the list drops down or Windows tells of a device change; the chosen port
// stays chosen by its name, and a port that has gone is no selection. The
// list dropped down touches no connection; a device change gives up a
// connected port that has gone and connects it again once it is back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/tests/tool_fixture.h"

namespace {

using namespace tool;

constexpr wchar_t kSerialCommKey[] = L"HARDWARE\\DEVICEMAP\\SERIALCOMM";
constexpr wchar_t kSimValue[] = L"\\Device\\ZV3Sim";  // the fixture's COM23
constexpr wchar_t kPluggedValue[] = L"\\Device\\ZV3Plugged";
constexpr WPARAM kDevNodesChanged = 0x0007;  // DBT_DEVNODES_CHANGED

// What the fixture registered, with COM2 plugged in, and with COM23 gone.
const std::vector<std::string> kListed = {"COM1",  "COM3",  "COM4",  "COM5",   "com5",
                                          "CNCB0", "COM10", "COM23", "COM1234"};
const std::vector<std::string> kListedWithCom2 = {"COM1", "COM2",  "COM3",  "COM4",  "COM5",
                                                  "com5", "CNCB0", "COM10", "COM23", "COM1234"};
// What choosing a port asks the transmitter, in this order.
const std::vector<std::string> kReadBackRequests = {"4:0",   "4:4",   "4:5",   "3:512",
                                                    "3:772", "3:784", "3:256", "4:32"};
// "ZV3 config – COM23 odpojen", the dash in Windows-1250.
constexpr char kSimPortGoneCaption[] = "ZV3 config \x96 COM23 odpojen";
const std::vector<std::string> kListedWithoutCom23 = {"COM1", "COM3",  "COM4",  "COM5",
                                                      "com5", "CNCB0", "COM10", "COM1234"};

void SetPortValue(const wchar_t* name, const wchar_t* port) {
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, kSerialCommKey, 0, KEY_SET_VALUE, &key),
            ERROR_SUCCESS);
  const DWORD bytes = DWORD((wcslen(port) + 1) * sizeof(wchar_t));
  EXPECT_EQ(RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(port), bytes),
            ERROR_SUCCESS);
  RegCloseKey(key);
}

void DeletePortValue(const wchar_t* name) {
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, kSerialCommKey, 0, KEY_SET_VALUE, &key),
            ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteValueW(key, name), ERROR_SUCCESS);
  RegCloseKey(key);
}

// A port registered while it lives: an adapter plugged in.
struct PluggedPort {
  PluggedPort(const wchar_t* name, const wchar_t* port) : name(name) { SetPortValue(name, port); }
  ~PluggedPort() { DeletePortValue(name); }
  const wchar_t* name;
};

// A fixture port taken away while it lives: an adapter pulled out.
struct PulledPort {
  PulledPort(const wchar_t* name, const wchar_t* port) : name(name), port(port) {
    DeletePortValue(name);
  }
  ~PulledPort() { SetPortValue(name, port); }
  const wchar_t* name;
  const wchar_t* port;
};

struct Trigger {
  const char* what;
  void (*refresh)(HWND main);
};

// The list dropped down and closed again, as a click on the box and one
// beside it do (CBN_DROPDOWN, then CBN_SELENDCANCEL and CBN_CLOSEUP).
void DropDown(HWND main) {
  const HWND box = ControlById(main, kPortBox);
  SendMessageA(box, CB_SHOWDROPDOWN, TRUE, 0);
  SendMessageA(box, CB_SHOWDROPDOWN, FALSE, 0);
}

void DeviceChange(HWND main) { SendMessageA(main, WM_DEVICECHANGE, kDevNodesChanged, 0); }

const Trigger kTriggers[] = {{"drop-down", DropDown}, {"device change", DeviceChange}};

class PortRefreshTest : public ToolTest {
 protected:
  // Through the wide message: the box's texts cross to this process as
  // UTF-16 (WINE-NOTES).
  std::vector<std::string> Listed() const {
    std::vector<std::string> names;
    const HWND box = Item(kPortBox);
    const int count = int(SendMessageW(box, CB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
      wchar_t text[32] = {};
      SendMessageW(box, CB_GETLBTEXT, WPARAM(i), LPARAM(text));
      names.emplace_back(text, text + wcslen(text));
    }
    return names;
  }
  std::string Chosen() const { return TextOf(Item(kPortBox)); }
  std::string Caption() const { return TextOf(main); }
  void Refresh(const Trigger& trigger) {
    trigger.refresh(main);
    ASSERT_TRUE(Settle());
  }
  // Refreshed with the fixture's ports as they were: the list as at the
  // start, COM23 chosen, and since `mark` nothing sent and nothing
  // reconnected. The identity stays, and the next change goes out on the
  // connection as it was, without reading the transmitter again.
  void ExpectBackAsConnected(const Trigger& trigger, size_t mark) {
    Refresh(trigger);
    EXPECT_EQ(Listed(), kListed);
    EXPECT_EQ(Chosen(), kSimPort);
    EXPECT_TRUE(Requests(mark).empty());
    EXPECT_EQ(Shown(kDeviceDisplay), "ZV3");
    const size_t change = Mark();
    PressKey(Item(kFilterBox), VK_DOWN);
    EXPECT_EQ(Requests(change), (Strings{"6:256"}));
  }
};

TEST_F(PortRefreshTest, APortPluggedInLaterIsListedInItsPlaceAndTheChoiceStays) {
  Connect();
  ASSERT_EQ(Listed(), kListed);
  for (const Trigger& trigger : kTriggers) {
    SCOPED_TRACE(trigger.what);
    const size_t mark = Mark();
    {
      PluggedPort plugged(kPluggedValue, L"COM2");
      Refresh(trigger);
      EXPECT_EQ(Listed(), kListedWithCom2);
      EXPECT_EQ(Chosen(), kSimPort);
      EXPECT_EQ(Row(kPortBox), 8);  // by its name, not its row
    }
    ExpectBackAsConnected(trigger, mark);
  }
}

TEST_F(PortRefreshTest, APortThatHasGoneFromTheDroppedDownListIsNoSelectionUntilItIsBack) {
  Connect();
  const Trigger& trigger = kTriggers[0];
  const size_t mark = Mark();
  {
    PulledPort pulled(kSimValue, L"COM23");
    Refresh(trigger);
    EXPECT_EQ(Listed(), kListedWithoutCom23);
    EXPECT_LT(Row(kPortBox), 0);
    EXPECT_EQ(Chosen(), "");
    EXPECT_EQ(Caption(), kMainCaption);
  }
  ExpectBackAsConnected(trigger, mark);
}

// Windows tells of the device change when an adapter is pulled out: the
// port is given up (no dead handle kept) and the caption says so, until
// the port is listed again and a notification connects it again.
TEST_F(PortRefreshTest, APortThatLeavesTheListAtADeviceChangeIsConnectedAgainOnceListed) {
  Connect();
  const Trigger& trigger = kTriggers[1];
  {
    PulledPort pulled(kSimValue, L"COM23");
    Refresh(trigger);
    EXPECT_EQ(Listed(), kListedWithoutCom23);
    EXPECT_LT(Row(kPortBox), 0);
    EXPECT_EQ(Caption(), kSimPortGoneCaption);
    EXPECT_EQ(Shown(kDeviceDisplay), "");
    EXPECT_EQ(Shown(kTemperatureDisplay), "");
    // Closed: a change reaches nobody.
    const size_t mark = Mark();
    PressKey(Item(kFilterBox), VK_DOWN);
    EXPECT_TRUE(Requests(mark).empty());
  }
  const size_t mark = Mark();
  Refresh(trigger);
  EXPECT_EQ(Listed(), kListed);
  EXPECT_EQ(Chosen(), kSimPort);
  EXPECT_EQ(Caption(), kMainCaption);
  EXPECT_EQ(Shown(kDeviceDisplay), "ZV3");
  EXPECT_EQ(Requests(mark), kReadBackRequests);
}

}  // namespace
