// The tool's main window, end to end: built as the program builds it and
// driven as a user would, against the simulated transmitter on COM23. What
// the window does when chosen from, read into and shown is checked here
// alone; what needs the whole program (its own message loop, another start)
// is in tool_e2e_test.cpp.
#include "config/main_window.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "config/config_application.h"
#include "config/tests/dialog_script.h"
#include "config/tests/label_text.h"
#include "config/tests/screen_picture.h"
#include "config/tests/sim_control.h"
#include "resource_ids.h"
#include "tests/support/await.h"
#include "texts/ui_texts.h"

namespace {

using namespace main_window;
using Strings = std::vector<std::string>;

constexpr char kSimPort[] = "COM23";
constexpr DWORD kLookEveryMs = 10;
// What choosing the port asks the transmitter, in this order.
const Strings kReadBackRequests = {"4:0", "4:4", "4:5", "3:512", "3:772", "3:784", "3:256", "4:32"};

class MainWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(sim.connected()) << "the simulated transmitter is not running";
    ASSERT_TRUE(sim.Restore());
    main = static_cast<MainWindow*>(application.MainWindow());
    ASSERT_NE(main, nullptr);
  }
  void TearDown() override {
    if (application.MainWindow() != nullptr) application.MainWindow()->Destroy();
    PumpPending();  // the quit message of the main window's end
  }

  HWND Item(int id) const { return GetDlgItem(main->Handle(), id); }
  // The controls in creation order.
  std::vector<HWND> Controls() const {
    // GetWindow follows the Z order of the siblings, and the places in main_window_ids.h count
    // along this walk from 0. A control moved in the Z order would make the display accessors
    // below return other windows.
    std::vector<HWND> controls;
    for (HWND child = GetWindow(main->Handle(), GW_CHILD); child != nullptr;
         child = GetWindow(child, GW_HWNDNEXT)) {
      controls.push_back(child);
    }
    return controls;
  }
  std::string Text(HWND window) const {
    char text[128] = {};
    GetWindowTextA(window, text, sizeof text);
    return text;
  }
  HWND DeviceDisplay() const { return Controls()[kDeviceDisplayPlace]; }
  HWND FirmwareDisplay() const { return Controls()[kFirmwareDisplayPlace]; }
  HWND SerialDisplay() const { return Controls()[kSerialDisplayPlace]; }
  HWND ResistanceDisplay() const { return Controls()[kResistanceDisplayPlace]; }
  HWND TemperatureDisplay() const { return Controls()[kTemperatureDisplayPlace]; }
  int Selected(int id) const { return int(SendMessageA(Item(id), CB_GETCURSEL, 0, 0)); }

  // What the user's choice of a row sends the window.
  void Choose(int id, int row) {
    // CB_SETCURSEL does not notify the parent, so the notification is sent by hand. Row -1 clears
    // the selection, which gives a notification with nothing selected.
    SendMessageA(Item(id), CB_SETCURSEL, WPARAM(row), 0);
    SendMessageA(main->Handle(), WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), LPARAM(Item(id)));
  }
  void ChoosePort(const char* name) {
    // Selects the first row that begins with the name, searching from the top. COM1 would match
    // COM10 too, but the list puts shorter names first. When no row matches, the selection stays
    // as it was.
    SendMessageA(Item(kPortBox), CB_SELECTSTRING, WPARAM(-1), LPARAM(name));
    SendMessageA(main->Handle(), WM_COMMAND, MAKEWPARAM(kPortBox, CBN_SELCHANGE),
                 LPARAM(Item(kPortBox)));
  }
  // BM_CLICK makes the button notify its parent itself, so nothing more is sent here. On the check
  // box a second click takes the first one back.
  void Click(int id) { SendMessageA(Item(id), BM_CLICK, 0, 0); }
  void Connect() {
    ChoosePort(kSimPort);
    // A failed ASSERT leaves this helper alone; the test that called it goes on.
    ASSERT_EQ(Text(DeviceDisplay()), "ZV3");
  }

  // What the program's message loop would have dealt with by now.
  void PumpPending() {
    MSG message;
    while (application.PumpOneMessage(message)) {
    }
  }
  // Polls `holds` while the message loop runs, as the program's would
  // meanwhile (painting, the reading timer).
  ::testing::AssertionResult Awaits(const std::string& what, const std::function<bool()>& holds) {
    return Await(what, holds, [&] {
      PumpPending();
      Sleep(kLookEveryMs);
    });
  }
  // Runs the message loop through a reading period and a half: until a
  // timer of this thread, set now for that long, comes due. A reading
  // timer still running is due before it, and reads first.
  ::testing::AssertionResult PumpThroughAReadingPeriod() {
    const UINT_PTR marker = SetTimer(nullptr, 0, kPollPeriodMs * 3 / 2, nullptr);
    bool due = false;
    const ::testing::AssertionResult passed = Await(
        "a reading period and a half to pass",
        [&] {
          MSG message;
          while (!due && application.PumpOneMessage(message)) {
            due =
                message.message == WM_TIMER && message.hwnd == nullptr && message.wParam == marker;
          }
          return due;
        },
        [] { Sleep(kLookEveryMs); });
    KillTimer(nullptr, marker);
    return passed;
  }
  // Once the transmitter answers again after a restart.
  ::testing::AssertionResult AnswersAgain() {
    return AwaitAnswering(
        sim, [&] { main->UpdateMeasurement(); }, [] { Sleep(kLookEveryMs); });
  }
  // The writes since `mark` once there are `count`: the last one may be a
  // restart, which goes unanswered, so the window is done with it before
  // the transmitter has logged it.
  Strings WritesOnce(size_t mark, size_t count) {
    EXPECT_TRUE(Awaits(std::to_string(count) + " writes in the transmitter's log",
                       [&] { return WritesFrom(mark).size() >= count; }));
    return WritesFrom(mark);
  }
  // That the open port is closed: a reading through the check box reaches
  // nobody. The port chosen again afterwards puts its requests behind
  // anything the reading might have sent, so that nothing but the read-back
  // is in the log since then.
  void ExpectNoPortOpen() {
    const size_t mark = LogMark();
    Click(kReadCheck);
    Click(kReadCheck);
    Connect();
    EXPECT_EQ(RequestsFrom(mark), kReadBackRequests);
  }

  // The ids Tab reaches from the port box, once around.
  std::vector<int> TabOrder() const {
    std::vector<int> ids;
    HWND at = Item(kPortBox);
    // Eleven steps record the ten controls that Tab stops at and then the port box again, which
    // shows that the order closes on itself.
    for (int i = 0; i < 11; ++i) {
      ids.push_back(GetDlgCtrlID(at));
      at = GetNextDlgTabItem(main->Handle(), at, FALSE);
    }
    return ids;
  }
  const std::vector<int> kTabOrder = {101, 102, 105, 106, 107, 108, 109, 110, 111, 112, 101};

  // The number of log lines so far; what is logged from this index on was caused by the steps that
  // follow. Taken after Connect, it leaves out the requests of connecting.
  size_t LogMark() const { return sim.LogLines().size(); }
  // A request reads as its Modbus function and first register: 4:32 reads input registers from 32,
  // 3:512 holding registers from 512, 6:512 writes register 512 alone and 16:1028 writes a block
  // from 1028.
  Strings RequestsFrom(size_t mark) const { return RequestsSince(sim.LogLines(), mark); }
  Strings WritesFrom(size_t mark) const { return WritesSince(sim.LogLines(), mark); }
  int Count(const Strings& requests, const std::string& what) const {
    int n = 0;
    for (const std::string& request : requests)
      n += request == what;
    return n;
  }

  // Declared before the application, so it is constructed first and outlives the window that talks
  // to the transmitter.
  SimControl sim{ZV3_SIM_PORT_FILE, ZV3_SIM_LOG};
  ConfigApplication application{ui::kApplicationName};
  MainWindow* main = nullptr;
};

// Windows-1250 bytes, written out so as not to depend on how this file is compiled.
struct Row {
  const char* className;
  // 0 for the labels, value fields and group frames, which have no id.
  int id;
  const char* text;
  int x, y, width, height;  // height 0: a combo box, whose list height is not its window's
};
// In creation order, so the places in main_window_ids.h index this table as well: row 4 is the
// empty field beside the fourth row's label, rows 26 and 28 are the two measured values. A literal
// is split where the letter after a hex escape would be read as one more hex digit, as the e after
// \xF8.
const Row kLayout[] = {
    {"Static", 0, "Port:", 463, 14, 35, 18},
    {"ComboBox", 101, "", 508, 10, 80, 0},
    {"Button", 102, "...", 598, 10, 32, 24},
    {"Static", 0,
     "P\xF8"
     "evodn\xEDk:",
     10, 12, 90, 18},
    {"Static", 0, "", 110, 10, 100, 20},
    {"Static", 0, "Firmware:", 10, 37, 90, 18},
    {"Static", 0, "", 110, 35, 100, 20},
    {"Static", 0, "V\xFDrobn\xED \xE8\xEDslo:", 10, 62, 90, 18},
    {"Static", 0, "", 110, 60, 100, 20},
    {"Button", 0, "Komunikace:", 10, 90, 170, 150},
    {"Static", 0, "Adresa:", 20, 117, 65, 20},
    {"ComboBox", 105, "", 95, 115, 75, 0},
    {"Static", 0, "Rychlost:", 20, 147, 65, 20},
    {"ComboBox", 106, "", 95, 145, 75, 0},
    {"Static", 0, "Parita:", 20, 177, 65, 20},
    {"ComboBox", 107, "", 95, 175, 75, 0},
    {"Button", 108, "Restart", 20, 208, 150, 22},
    {"Button", 0, "Vstup:", 190, 90, 230, 150},
    {"Static", 0, "Zapojen\xED:", 200, 117, 70, 20},
    {"ComboBox", 109, "", 280, 115, 130, 0},
    {"Static", 0, "\xC8idlo:", 200, 147, 70, 20},
    {"ComboBox", 110, "", 280, 145, 130, 0},
    {"Static", 0, "Filtr [s]:", 200, 177, 70, 20},
    {"ComboBox", 111, "", 280, 175, 80, 0},
    {"Button", 0, "Hodnoty:", 430, 90, 200, 150},
    {"Static", 0, "Odpor [Ohm]:", 440, 117, 90, 18},
    {"Static", 0, "", 540, 115, 80, 20},
    {"Static", 0,
     "Teplota [\xB0"
     "C]:",
     440, 142, 90, 18},
    {"Static", 0, "", 540, 140, 80, 20},
    {"Button", 112, "\xC8\xEDst", 440, 210, 70, 20},
};

TEST_F(MainWindowTest, ThirtyControlsInTheirPlacesAndOrder) {
  const std::vector<HWND> controls = Controls();
  // This has to end the test on a mismatch: the loop runs over the window's controls, and one more
  // than the table has would index past its end.
  ASSERT_EQ(controls.size(), std::size(kLayout));
  for (size_t i = 0; i < controls.size(); ++i) {
    const Row& row = kLayout[i];
    SCOPED_TRACE(i + 1);
    char className[32] = {};
    GetClassNameA(controls[i], className, sizeof className);
    EXPECT_STRCASEEQ(className, row.className);
    EXPECT_EQ(GetDlgCtrlID(controls[i]), row.id);
    EXPECT_EQ(Text(controls[i]), row.text);
    RECT bounds;
    GetWindowRect(controls[i], &bounds);
    // GetWindowRect answers in screen coordinates, while the table counts from the client area's
    // corner. The sizes are differences and need no conversion.
    POINT corner = {bounds.left, bounds.top};
    ScreenToClient(main->Handle(), &corner);
    EXPECT_EQ(corner.x, row.x);
    EXPECT_EQ(corner.y, row.y);
    EXPECT_EQ(bounds.right - bounds.left, row.width);
    if (row.height != 0) {
      EXPECT_EQ(bounds.bottom - bounds.top, row.height);
    }
  }
}

TEST_F(MainWindowTest, EveryLabelShowsItsWholeTextOnOneLine) {
  // Counted from the table so that a label the search misses cannot go unmeasured: of the 17
  // statics 5 are empty value fields, which leaves 12 labels.
  size_t labelsInLayout = 0;
  for (const Row& row : kLayout)
    labelsInLayout += std::string(row.className) == "Static" && row.text[0] != '\0';
  const std::vector<HWND> labels = LabelsOf(main->Handle());
  ASSERT_EQ(labels.size(), labelsInLayout);
  for (HWND label : labels) {
    const LabelFit fit = MeasureLabel(label);
    EXPECT_TRUE(fit.Fits()) << fit.text << ": " << fit.extent.cx << " x " << fit.extent.cy << " in "
                            << fit.client.right << " x " << fit.client.bottom;
  }
}

TEST_F(MainWindowTest, FixedSizeWindowCaptionedZv3Config) {
  EXPECT_EQ(Text(main->Handle()), "ZV3 config");
  RECT bounds;
  GetWindowRect(main->Handle(), &bounds);
  // The outer size, with caption and borders, unlike the layout table, which is measured within
  // the client area.
  EXPECT_EQ(bounds.right - bounds.left, 646);
  EXPECT_EQ(bounds.bottom - bounds.top, 278);
  // Without WS_THICKFRAME the border cannot be dragged, and without WS_MAXIMIZEBOX there is no
  // button to enlarge the window.
  const LONG style = GetWindowLongA(main->Handle(), GWL_STYLE);
  EXPECT_EQ(style & (WS_MAXIMIZEBOX | WS_THICKFRAME), 0);
  EXPECT_NE(style & WS_MINIMIZEBOX, 0);
  EXPECT_TRUE(IsWindowVisible(main->Handle()));
}

TEST_F(MainWindowTest, ListsAreFilledAndNothingIsChosenAtStart) {
  auto rows = [&](int id) {
    Strings texts;
    const int count = int(SendMessageA(Item(id), CB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
      // CB_GETLBTEXT is not told the buffer's size, so the buffer must be longer than the longest
      // row of the lists read here.
      char text[32] = {};
      SendMessageA(Item(id), CB_GETLBTEXT, i, LPARAM(text));
      texts.push_back(text);
    }
    return texts;
  };
  Strings seconds;
  for (int s = 0; s <= 30; ++s)
    seconds.push_back(std::to_string(s));
  EXPECT_EQ(rows(kFilterBox), seconds);
  EXPECT_EQ(rows(kWiringBox), (Strings{"Dvoudr\xE1t",
                                       "T\xF8\xED"
                                       "dr\xE1t",
                                       "\xC8ty\xF8"
                                       "dr\xE1t"}));
  EXPECT_EQ(rows(kSensorBox), (Strings{"Pt 100 (3850)", "Ni 100 (5000)", "Ni 100 (6180)",
                                       "Pt 1000 (3850)", "Ni 1000 (5000)", "Ni 1000 (6180)"}));
  // One row for each address from 1 to 247, so row n stands for address n + 1.
  EXPECT_EQ(rows(kAddressBox).size(), 247u);
  EXPECT_EQ(rows(kBaudBox).size(), 8u);
  EXPECT_EQ(rows(kParityBox), (Strings{"None", "Odd", "Even", "Mark"}));
  // A box without a selection answers CB_ERR, which is negative.
  for (int id : {kPortBox, kAddressBox, kBaudBox, kParityBox, kWiringBox, kSensorBox, kFilterBox}) {
    EXPECT_LT(Selected(id), 0) << id;
  }
  for (HWND display : {DeviceDisplay(), FirmwareDisplay(), SerialDisplay(), ResistanceDisplay(),
                       TemperatureDisplay()}) {
    EXPECT_EQ(Text(display), "");
  }
  EXPECT_EQ(SendMessageA(Item(kReadCheck), BM_GETCHECK, 0, 0), BST_UNCHECKED);
}

TEST_F(MainWindowTest, TabMovesThroughTheChoicesInOrder) { EXPECT_EQ(TabOrder(), kTabOrder); }

TEST_F(MainWindowTest, ChoosingThePortReadsEverythingBackAndWritesNothing) {
  const size_t mark = LogMark();
  Connect();
  EXPECT_EQ(Text(FirmwareDisplay()), "1.05");
  EXPECT_EQ(Text(SerialDisplay()), "23050017");
  EXPECT_EQ(Selected(kAddressBox), 0);
  EXPECT_EQ(Selected(kBaudBox), 4);
  EXPECT_EQ(Selected(kParityBox), 2);
  EXPECT_EQ(Selected(kWiringBox), 1);
  EXPECT_EQ(Selected(kSensorBox), 0);
  EXPECT_EQ(Selected(kFilterBox), 2);
  EXPECT_NEAR(std::atof(Text(TemperatureDisplay()).c_str()), 21.5, 0.1);
  EXPECT_NEAR(std::atof(Text(ResistanceDisplay()).c_str()), 108.4, 0.1);
  EXPECT_EQ(RequestsFrom(mark), kReadBackRequests);
  EXPECT_TRUE(WritesFrom(mark).empty());
}

// A register value outside its box's list, and the box it leaves empty.
struct OutsideTheList {
  const char* command;
  int box;
};

TEST_F(MainWindowTest, ValuesOutsideTheListsLeaveTheirBoxesEmpty) {
  const OutsideTheList values[] = {
      {"set 512 0", kAddressBox},  // below the first address
      {"set 513 8", kBaudBox},     // past the rates
      {"set 773 3", kWiringBox},   // past the wirings
      {"set 256 31", kFilterBox},  // past 30 s
  };
  for (const OutsideTheList& value : values)
    ASSERT_EQ(sim.Command(value.command), "ok");
  Connect();
  for (const OutsideTheList& value : values)
    EXPECT_LT(Selected(value.box), 0) << value.command;
  EXPECT_EQ(Selected(kParityBox), 2);  // in its list
  EXPECT_EQ(Selected(kSensorBox), 0);
}

TEST_F(MainWindowTest, ReconnectingToValuesOutsideTheListsClearsTheSelectionsOfBefore) {
  const OutsideTheList values[] = {
      {"set 512 248", kAddressBox},                             // past the last address
      {"set 513 8", kBaudBox},      {"set 514 4", kParityBox},  // past the parities
      {"set 773 3", kWiringBox},    {"set 256 31", kFilterBox},
  };
  Connect();  // every value in its list
  for (const OutsideTheList& value : values)
    ASSERT_GE(Selected(value.box), 0) << value.box;
  for (const OutsideTheList& value : values)
    ASSERT_EQ(sim.Command(value.command), "ok");
  Connect();
  for (const OutsideTheList& value : values)
    EXPECT_LT(Selected(value.box), 0) << value.command;
}

TEST_F(MainWindowTest, AnotherIdentityIsShownInAMessageBoxThenTheFieldsAreClearedAndThePortClosed) {
  Connect();
  ASSERT_EQ(sim.Command("identity ZV3X"), "ok");
  std::string message;
  WhenWindowShows("ZV3X", [&](HWND box) {
    for (HWND child = GetWindow(box, GW_CHILD); child != nullptr;
         child = GetWindow(child, GW_HWNDNEXT)) {
      char text[128] = {};
      GetWindowTextA(child, text, sizeof text);
      if (std::string(text).size() > message.size()) message = text;
    }
    PostMessageA(box, WM_COMMAND, IDOK, 0);
  });
  ChoosePort(kSimPort);
  EXPECT_EQ(message,
            "P\xF8"
            "evodn\xEDk nen\xED kompatibiln\xED s t\xEDmto n\xE1strojem.");
  EXPECT_EQ(Text(DeviceDisplay()), "");
  EXPECT_EQ(Text(FirmwareDisplay()), "");
  EXPECT_EQ(Text(SerialDisplay()), "");
  ASSERT_EQ(sim.Command("identity"), "ok");  // for the port chosen again
  ExpectNoPortOpen();
}

TEST_F(MainWindowTest, SilentTransmitterClearsTheIdentityWithoutAMessage) {
  Connect();
  ASSERT_EQ(sim.Command("silence on"), "ok");
  EXPECT_EQ(BoxesShownDuring([&] { ChoosePort(kSimPort); }), Strings{});
  EXPECT_EQ(Text(DeviceDisplay()), "");
  EXPECT_EQ(Text(FirmwareDisplay()), "");
  EXPECT_EQ(Text(SerialDisplay()), "");
}

TEST_F(MainWindowTest, AnotherPortClosesTheFirstAndAFailedOpenLeavesNoneOpenWithoutAMessage) {
  Connect();
  // Registered, but no device behind it.
  EXPECT_EQ(BoxesShownDuring([&] { ChoosePort("COM1"); }), Strings{});
  EXPECT_EQ(Text(DeviceDisplay()), "");
  EXPECT_EQ(Text(FirmwareDisplay()), "");
  EXPECT_EQ(Text(SerialDisplay()), "");
  ExpectNoPortOpen();
}

TEST_F(MainWindowTest, WiringChangeUnlocksWritesAndRestarts) {
  Connect();
  size_t mark = LogMark();
  Choose(kWiringBox, 2);
  EXPECT_EQ(WritesOnce(mark, 3), (Strings{"16:1028", "6:773", "6:1040"}));
  ASSERT_TRUE(AnswersAgain());

  ASSERT_EQ(sim.Command("exception 4 1028"), "ok");
  mark = LogMark();
  Choose(kWiringBox, 0);
  EXPECT_EQ(WritesFrom(mark), Strings{"16:1028"});  // the unlock refused: nothing more
}

TEST_F(MainWindowTest, SensorChangeWritesRangeTableAndCodeAfterTheUnlock) {
  Connect();
  size_t mark = LogMark();
  Choose(kSensorBox, 3);  // "Pt 1000 (3850)"
  // The sensor's code in 772 goes last, after the range and the table it belongs with. Unlike a
  // change of wiring, this sends no restart to 1040.
  EXPECT_EQ(WritesFrom(mark), (Strings{"16:1028", "16:768", "16:784", "6:772"}));
  // The transmitter measures through what was written: still the same temperature.
  Click(kReadCheck);
  EXPECT_NEAR(std::atof(Text(TemperatureDisplay()).c_str()), 21.5, 0.1);
  // At the same temperature a Pt 1000 has ten times the resistance of a Pt 100: about 1084 Ohm
  // where 108.4 was read before.
  EXPECT_NEAR(std::atof(Text(ResistanceDisplay()).c_str()), 1084.0, 1.0);
  Click(kReadCheck);
  mark = LogMark();
  Choose(kSensorBox, 0);
  EXPECT_EQ(WritesFrom(mark), (Strings{"16:1028", "16:768", "16:784", "6:772"}));
}

TEST_F(MainWindowTest, CommunicationAndFilterChangesAreWrittenAtOnceWithoutUnlock) {
  Connect();
  const size_t mark = LogMark();
  Choose(kAddressBox, 16);
  Choose(kBaudBox, 5);
  Choose(kParityBox, 1);
  Choose(kFilterBox, 30);
  EXPECT_EQ(WritesFrom(mark), (Strings{"6:512", "6:513", "6:514", "6:256"}));
  const std::vector<std::string> log = sim.LogLines();
  Strings values;
  for (size_t i = mark; i < log.size(); ++i) {
    // Lines marked rx are the requests the transmitter received; other lines would add entries
    // that are no written values.
    if (LogField(log[i], "dir") == "rx") values.push_back(LogField(log[i], "values"));
  }
  // Row 16 of the address list is address 17; the other three rows, 5, 1 and 30, are written as
  // they are.
  EXPECT_EQ(values, (Strings{"[17]", "[5]", "[1]", "[30]"}));
  // The tool itself still reaches the transmitter as before.
  EXPECT_EQ(main->Settings().address, 1);
}

TEST_F(MainWindowTest, RestartButtonSendsTheRestartAlone) {
  Connect();
  const size_t mark = LogMark();
  Click(kRestartButton);
  EXPECT_EQ(WritesOnce(mark, 1), Strings{"6:1040"});
  EXPECT_TRUE(AnswersAgain());
}

TEST_F(MainWindowTest, StrayNotificationsWithoutASelectionWriteNothing) {
  Connect();
  const size_t mark = LogMark();
  for (int id : {kAddressBox, kBaudBox, kParityBox, kWiringBox, kSensorBox, kFilterBox}) {
    // Taken for a row, -1 would become address 0 in the address box. Not even a read may follow,
    // which is why all requests are checked below and not just the writes.
    Choose(id, -1);
  }
  EXPECT_TRUE(RequestsFrom(mark).empty());
}

TEST_F(MainWindowTest, MissingMeasurementShowsWhiteOnRedUntilTheNextGoodOne) {
  Connect();
  ASSERT_EQ(sim.Command("broken on"), "ok");
  Click(kReadCheck);
  EXPECT_EQ(Text(ResistanceDisplay()), "Porucha");
  EXPECT_EQ(Text(TemperatureDisplay()), "Neplatn\xE1");
  EXPECT_EQ(main->FaultFlags(), kResistanceFault | kTemperatureFault);
  // On the screen: both fields white on red, the others grey as before.
  for (HWND field : {ResistanceDisplay(), TemperatureDisplay()}) {
    EXPECT_TRUE(Awaits("a field white on red", [&] { return ShowsWhiteOnRed(field); }));
  }
  EXPECT_TRUE(ShowsGrey(SerialDisplay()));

  // The colours the window answers: the other static controls keep their text colour.
  HDC context = GetDC(main->Handle());
  const LRESULT faultBrush =
      SendMessageA(main->Handle(), WM_CTLCOLORSTATIC, WPARAM(context), LPARAM(ResistanceDisplay()));
  EXPECT_EQ(GetBkColor(context), RGB(255, 0, 0));
  EXPECT_EQ(GetTextColor(context), RGB(255, 255, 255));
  const LRESULT grey = reinterpret_cast<LRESULT>(GetStockObject(LTGRAY_BRUSH));
  EXPECT_NE(faultBrush, grey);
  SetTextColor(context, RGB(0, 0, 0));
  EXPECT_EQ(SendMessageA(main->Handle(), WM_CTLCOLORSTATIC, WPARAM(context), LPARAM(Controls()[0])),
            grey);
  EXPECT_EQ(GetBkColor(context), RGB(192, 192, 192));
  EXPECT_EQ(GetTextColor(context), RGB(0, 0, 0));  // left alone

  ASSERT_EQ(sim.Command("broken off"), "ok");
  ASSERT_TRUE(
      Awaits("the timer's next reading, a good one", [&] { return main->FaultFlags() == 0; }));
  EXPECT_NEAR(std::atof(Text(TemperatureDisplay()).c_str()), 21.5, 0.1);
  EXPECT_EQ(SendMessageA(main->Handle(), WM_CTLCOLORSTATIC, WPARAM(context),
                         LPARAM(TemperatureDisplay())),
            grey);
  ReleaseDC(main->Handle(), context);
  for (HWND field : {ResistanceDisplay(), TemperatureDisplay()}) {
    EXPECT_TRUE(Awaits("a field grey again", [&] { return ShowsGrey(field); }));
  }
}

// All ones in the table's last coefficient: the temperature that the
// transmitter computes through the table comes out all ones as well, while
// the resistance stays a number.
constexpr const char* kTemperatureFaultCommands[] = {"set 802 65535", "set 803 65535"};

TEST_F(MainWindowTest, FaultOfOneValueColoursItsOwnFieldAlone) {
  Connect();
  for (const char* command : kTemperatureFaultCommands)
    ASSERT_EQ(sim.Command(command), "ok");
  main->UpdateMeasurement();
  EXPECT_EQ(Text(TemperatureDisplay()), "Neplatn\xE1");
  EXPECT_NEAR(std::atof(Text(ResistanceDisplay()).c_str()), 108.4, 0.1);
  EXPECT_EQ(main->FaultFlags(), kTemperatureFault);

  HDC context = GetDC(main->Handle());
  auto colour = [&](HWND field) {
    SetBkColor(context, RGB(0, 0, 0));
    SendMessageA(main->Handle(), WM_CTLCOLORSTATIC, WPARAM(context), LPARAM(field));
    return GetBkColor(context);
  };
  EXPECT_EQ(colour(TemperatureDisplay()), RGB(255, 0, 0));
  EXPECT_EQ(colour(ResistanceDisplay()), RGB(192, 192, 192));
  ReleaseDC(main->Handle(), context);
  EXPECT_TRUE(Awaits("the temperature white on red",
                     [&] { return ShowsWhiteOnRed(TemperatureDisplay()); }));
  EXPECT_TRUE(ShowsGrey(ResistanceDisplay()));  // painted with it
  Choose(kSensorBox, 0);                        // the table written back
}

TEST_F(MainWindowTest, ReadingRunsOnceAtOnceThenOnItsTimerWhileChecked) {
  Connect();
  size_t mark = LogMark();
  Click(kReadCheck);
  EXPECT_EQ(Count(RequestsFrom(mark), "4:32"), 1);  // at once
  // A second check notification while it runs reads nothing more.
  SendMessageA(main->Handle(), WM_COMMAND, MAKEWPARAM(kReadCheck, BN_CLICKED),
               LPARAM(Item(kReadCheck)));
  EXPECT_EQ(Count(RequestsFrom(mark), "4:32"), 1);
  // The rate is bench/tool.sh's: here only that the timer reads, again and again.
  EXPECT_TRUE(Awaits("three readings of the timer",
                     [&] { return Count(RequestsFrom(mark), "4:32") >= 4; }));

  Click(kReadCheck);  // unchecked: the readings stop
  mark = LogMark();
  ASSERT_TRUE(PumpThroughAReadingPeriod());
  EXPECT_EQ(Count(RequestsFrom(mark), "4:32"), 0);
}

// How the settings dialog is left, with a change made in it.
struct DialogEnd {
  const char* what;
  void (*end)(HWND dialog);
};

void PressKeyIn(HWND control, WPARAM key) {
  SendMessageA(control, WM_KEYDOWN, key, 1);
  SendMessageA(control, WM_KEYUP, key, LPARAM(0xC0000001));
}

const DialogEnd kCancellations[] = {
    {"WM_CLOSE", [](HWND dialog) { PostMessageA(dialog, WM_CLOSE, 0, 0); }},
    {"Esc", [](HWND dialog) { PostMessageA(dialog, WM_KEYDOWN, VK_ESCAPE, 0); }},
};

TEST_F(MainWindowTest, SettingsDialogCancelledChangesNothing) {
  Connect();
  for (const DialogEnd& cancel : kCancellations) {
    SCOPED_TRACE(cancel.what);
    const size_t mark = LogMark();
    std::string addressShown;
    WhenWindowShows("MODBUS RTU", [&](HWND dialog) {
      const HWND address = GetDlgItem(dialog, ZV3_COMM_ADDRESS);
      addressShown = Text(address);
      PressKeyIn(address, VK_DOWN);  // address 2
      cancel.end(dialog);
    });
    Click(kCommSettingsButton);
    EXPECT_EQ(addressShown, "1");  // whatever was cancelled before
    EXPECT_EQ(main->Settings().address, 1);
    EXPECT_EQ(main->Settings().baudIndex, 4);
    EXPECT_TRUE(RequestsFrom(mark).empty());
    EXPECT_EQ(Text(DeviceDisplay()), "ZV3");
  }
}

TEST_F(MainWindowTest, SettingsDialogConfirmedReconnectsAtTheNewAddress) {
  const struct {
    const char* what;
    void (*choose)(HWND address);
    void (*end)(HWND dialog);
    int address;
  } confirmations[] = {
      {"Enter, after the next address", [](HWND address) { PressKeyIn(address, VK_DOWN); },
       [](HWND dialog) {
         PostMessageA(GetDlgItem(dialog, ZV3_COMM_BAUD), WM_KEYDOWN, VK_RETURN, 0);
       },
       2},
      {"OK, after the last address",
       [](HWND address) { SendMessageA(address, CB_SETCURSEL, 246, 0); },
       [](HWND dialog) {
         PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                      LPARAM(GetDlgItem(dialog, IDOK)));
       },
       247},
  };
  Connect();
  for (const auto& confirmation : confirmations) {
    SCOPED_TRACE(confirmation.what);
    const size_t mark = LogMark();
    WhenWindowShows("MODBUS RTU", [&](HWND dialog) {
      confirmation.choose(GetDlgItem(dialog, ZV3_COMM_ADDRESS));
      confirmation.end(dialog);
    });
    Click(kCommSettingsButton);
    EXPECT_EQ(main->Settings().address, confirmation.address);
    // Reconnected at the new address, where nothing answers.
    const std::vector<std::string> log = sim.LogLines();
    ASSERT_GT(log.size(), mark);
    EXPECT_EQ(LogField(log[mark], "slave"), std::to_string(confirmation.address));
    EXPECT_EQ(Text(DeviceDisplay()), "");
  }
}

TEST_F(MainWindowTest, PulledOutAdapterFailsAndTheToolReconnectsWhenThePortIsChosenAgain) {
  Connect();
  Click(kReadCheck);
  // Long enough for the steps below before it is back, on a loaded machine.
  ASSERT_EQ(sim.Command("unplug 5000"), "ok");
  // The timer's reading goes on against a line that is gone.
  const size_t mark = LogMark();
  ASSERT_TRUE(PumpThroughAReadingPeriod());
  EXPECT_TRUE(RequestsFrom(mark).empty());
  // So does a reading of its own; each request fails within its budget,
  // which the link's tests check against a clock of their own.
  main->UpdateMeasurement();
  ChoosePort(kSimPort);  // not there now
  EXPECT_EQ(Text(DeviceDisplay()), "");

  // Plugged in again: chosen once more, the port is reached.
  EXPECT_TRUE(Awaits("the transmitter reached through the port chosen again", [&] {
    ChoosePort(kSimPort);
    return Text(DeviceDisplay()) == "ZV3";
  }));
  EXPECT_EQ(Text(SerialDisplay()), "23050017");
}

// "ZV3 config – COM23 odpojen", the dash in Windows-1250.
constexpr char kSimPortGoneCaption[] = "ZV3 config \x96 COM23 odpojen";
constexpr WPARAM kDevNodesChanged = 0x0007;  // DBT_DEVNODES_CHANGED

TEST_F(MainWindowTest, APulledOutAdapterIsToldAndReadAgainOnceWindowsTellsOfItsReturn) {
  Connect();
  Click(kReadCheck);
  ASSERT_NE(Text(TemperatureDisplay()), "");
  // Long enough for the steps below before it is back, on a loaded machine.
  ASSERT_EQ(sim.Command("unplug 5000"), "ok");
  // The reading finds the line gone: nothing measured stays on the screen.
  main->UpdateMeasurement();
  EXPECT_EQ(Text(main->Handle()), kSimPortGoneCaption);
  EXPECT_EQ(Text(ResistanceDisplay()), "");
  EXPECT_EQ(Text(TemperatureDisplay()), "");
  EXPECT_EQ(main->FaultFlags(), 0u);
  EXPECT_EQ(Text(DeviceDisplay()), "");
  // Told of a device change before it is back, the tool keeps waiting.
  SendMessageA(main->Handle(), WM_DEVICECHANGE, kDevNodesChanged, 0);
  EXPECT_EQ(Text(main->Handle()), kSimPortGoneCaption);
  EXPECT_EQ(Text(DeviceDisplay()), "");

  // Back behind the link: the next notification connects again, as a
  // choice of the port would, with the identity read first.
  const size_t mark = LogMark();
  ASSERT_TRUE(Awaits("the transmitter reached again after a device change", [&] {
    SendMessageA(main->Handle(), WM_DEVICECHANGE, kDevNodesChanged, 0);
    return Text(DeviceDisplay()) == "ZV3";
  }));
  EXPECT_EQ(Text(main->Handle()), ui::kApplicationName);
  const Strings requests = RequestsFrom(mark);
  ASSERT_GE(requests.size(), kReadBackRequests.size());
  EXPECT_EQ(Strings(requests.begin(), requests.begin() + long(kReadBackRequests.size())),
            kReadBackRequests);
  EXPECT_NEAR(std::atof(Text(TemperatureDisplay()).c_str()), 21.5, 0.1);
  // The timer's readings go on through the port opened again.
  const size_t reading = LogMark();
  ASSERT_TRUE(PumpThroughAReadingPeriod());
  const Strings readings = RequestsFrom(reading);
  EXPECT_FALSE(readings.empty());
  EXPECT_EQ(readings, Strings(readings.size(), "4:32"));
  EXPECT_EQ(Text(Item(kPortBox)), kSimPort);
}

// A reading that fails leaves no value of before on the screen, and no
// fault's colours either.
TEST_F(MainWindowTest, AFailedReadingClearsTheValuesAndTheirFaultColours) {
  const struct {
    const char* what;
    const char* before;  // the fault of the reading before the failed one
    uint32_t flagsBefore;
  } cases[] = {
      {"after a measured value", "broken off", 0},
      {"after a missing measurement", "broken on", kResistanceFault | kTemperatureFault},
  };
  Connect();
  for (const auto& each : cases) {
    SCOPED_TRACE(each.what);
    ASSERT_EQ(sim.Command(each.before), "ok");
    main->UpdateMeasurement();
    ASSERT_NE(Text(TemperatureDisplay()), "");
    ASSERT_EQ(main->FaultFlags(), each.flagsBefore);
    ASSERT_EQ(sim.Command("silence on"), "ok");
    main->UpdateMeasurement();
    EXPECT_EQ(Text(ResistanceDisplay()), "");
    EXPECT_EQ(Text(TemperatureDisplay()), "");
    EXPECT_EQ(main->FaultFlags(), 0u);
    for (HWND field : {ResistanceDisplay(), TemperatureDisplay()})
      EXPECT_TRUE(Awaits("a field grey", [&] { return ShowsGrey(field); }));
    ASSERT_EQ(sim.Command("silence off"), "ok");
  }
  ASSERT_EQ(sim.Command("broken off"), "ok");
}

TEST_F(MainWindowTest, ClosingWhileReadingStopsTheTimerAndThePort) {
  Connect();
  Click(kReadCheck);
  SendMessageA(main->Handle(), WM_CLOSE, 0, 0);
  EXPECT_EQ(application.MainWindow(), nullptr);
  const size_t mark = LogMark();
  ASSERT_TRUE(PumpThroughAReadingPeriod());
  EXPECT_TRUE(RequestsFrom(mark).empty());
}

// "Průběh měření" and "Přizpůsobení čidla" in Windows-1250 bytes; the
// menu items' texts end in "…".
constexpr char kTrendCaption[] =
    "Pr\xF9"
    "b\xECh m\xEC\xF8"
    "en\xED";
constexpr char kSensorMatchCaption[] =
    "P\xF8izp\xF9sobe"
    "n\xED \xE8idla";

TEST_F(MainWindowTest, SystemMenuItemOpensTheTrendAndLeavesTheMainWindowAsItWas) {
  // After a separator, the trend's item and the sensor matching's.
  const HMENU menu = GetSystemMenu(main->Handle(), FALSE);
  const int items = GetMenuItemCount(menu);
  ASSERT_GE(items, 3);
  EXPECT_NE(GetMenuState(menu, UINT(items - 3), MF_BYPOSITION) & MF_SEPARATOR, 0u);
  const struct {
    unsigned command;
    const char* caption;
  } expected[] = {{kTrendCommand, kTrendCaption}, {kSensorMatchCommand, kSensorMatchCaption}};
  for (int k = 0; k < 2; ++k) {
    const UINT position = UINT(items - 2 + k);
    EXPECT_EQ(GetMenuItemID(menu, int(position)), expected[k].command);
    char text[64] = {};
    GetMenuStringA(menu, position, text, sizeof text, MF_BYPOSITION);
    EXPECT_EQ(std::string(text), std::string(expected[k].caption) + "\x85");
  }

  const std::vector<HWND> before = Controls();
  SendMessageA(main->Handle(), WM_SYSCOMMAND, kTrendCommand, 0);
  const HWND trend = FindWindowA("FrameworkWindow", kTrendCaption);
  ASSERT_NE(trend, nullptr);
  EXPECT_EQ(GetWindow(trend, GW_OWNER), main->Handle());
  EXPECT_EQ(ObjectFromHandle(trend)->Parent(), main);
  SendMessageA(main->Handle(), WM_SYSCOMMAND, kTrendCommand, 0);  // the same one again
  EXPECT_EQ(FindWindowExA(nullptr, trend, "FrameworkWindow", kTrendCaption), nullptr);

  // The main window's size, controls and Tab order are its own still.
  EXPECT_EQ(Controls(), before);
  RECT bounds;
  GetWindowRect(main->Handle(), &bounds);
  EXPECT_EQ(bounds.right - bounds.left, 646);
  EXPECT_EQ(bounds.bottom - bounds.top, 278);
  EXPECT_EQ(TabOrder(), kTabOrder);

  // It goes with the main window.
  application.MainWindow()->Destroy();
  EXPECT_FALSE(IsWindow(trend));
}

}  // namespace
