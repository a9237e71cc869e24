// The real executable, end to end under Wine: ZV3 config started as its
// user starts it, worked from this program with the messages of clicks and
// keys, against the simulated transmitter on COM23. What is checked is what
// the windows show (texts, selections, colours on the screen) and what the
// transmitter received (its request log).
#include "config/tests/tool_fixture.h"

#include "resources/resource_ids.h"

namespace {

using namespace tool;
using Strings = std::vector<std::string>;

TEST_F(ToolTest, PickingThePortShowsEverythingTheTransmitterHoldsAndWritesNothing) {
  const size_t mark = Mark();
  Connect();
  EXPECT_EQ(Shown(kFirmwareDisplay), "1.05");
  EXPECT_EQ(Shown(kSerialDisplay), "23050017");
  EXPECT_EQ(Row(kAddressBox), 0);
  EXPECT_EQ(Row(kBaudBox), 4);
  EXPECT_EQ(Row(kParityBox), 2);
  EXPECT_EQ(Row(kWiringBox), 1);
  EXPECT_EQ(Row(kSensorBox), 0);
  EXPECT_EQ(Row(kFilterBox), 2);
  EXPECT_NEAR(Number(kTemperatureDisplay), 21.5, 0.1);
  EXPECT_NEAR(Number(kResistanceDisplay), 108.4, 0.1);
  EXPECT_EQ(Requests(mark),
            (Strings{"4:0", "4:4", "4:5", "3:512", "3:772", "3:784", "3:256", "4:32"}));
  EXPECT_TRUE(Writes(mark).empty());
}

TEST_F(ToolTest, EveryChangeOfABoxIsWrittenAtOnceInTheTransmittersOrder) {
  Connect();
  size_t mark = Mark();
  PressKey(Item(kWiringBox), VK_DOWN);  // three-wire to four-wire
  EXPECT_EQ(Writes(mark), (Strings{"16:1028", "6:773", "6:1040"}));
  Sleep(100);  // the restart's silence

  mark = Mark();
  PressKey(Item(kSensorBox), VK_DOWN);  // to "Ni 100 (5000)"
  EXPECT_EQ(Writes(mark), (Strings{"16:1028", "16:768", "16:784", "6:772"}));
  PressKey(Item(kSensorBox), VK_UP);  // and back

  // Moving through the address list writes every address passed.
  mark = Mark();
  for (int i = 0; i < 3; ++i)
    PressKey(Item(kAddressBox), VK_DOWN);
  PressKey(Item(kBaudBox), VK_DOWN);
  PressKey(Item(kParityBox), VK_DOWN);
  PressKey(Item(kFilterBox), VK_DOWN);
  EXPECT_EQ(Writes(mark), (Strings{"6:512", "6:512", "6:512", "6:513", "6:514", "6:256"}));
  const Strings log = sim.LogLines();
  Strings values;
  for (size_t i = mark; i < log.size(); ++i) {
    if (LogField(log[i], "dir") == "rx") values.push_back(LogField(log[i], "values"));
  }
  EXPECT_EQ(values, (Strings{"[2]", "[3]", "[4]", "[5]", "[3]", "[3]"}));

  // The transmitter's own settings back, before the restart takes them up.
  for (const char* command : {"set 512 1", "set 513 4", "set 514 2"})
    sim.Command(command);
  mark = Mark();
  Click(Item(kRestartButton));
  EXPECT_EQ(Writes(mark), Strings{"6:1040"});
  Sleep(100);
}

TEST_F(ToolTest, RefusedUnlockStopsTheWiringChange) {
  Connect();
  ASSERT_EQ(sim.Command("exception 4 1028"), "ok");
  const size_t mark = Mark();
  PressKey(Item(kWiringBox), VK_UP);
  EXPECT_EQ(Writes(mark), Strings{"16:1028"});
}

TEST_F(ToolTest, ReadingRunsOnceAtOnceThenEverySecondUntilUnchecked) {
  Connect();
  size_t mark = Mark();
  Click(Item(kReadCheck));
  EXPECT_EQ(Count(Requests(mark), "4:32"), 1);
  Sleep(3300);
  const int readings = Count(Requests(mark), "4:32");
  EXPECT_GE(readings, 3);
  EXPECT_LE(readings, 5);
  Click(Item(kReadCheck));
  mark = Mark();
  Sleep(1500);
  EXPECT_EQ(Count(Requests(mark), "4:32"), 0);
}

TEST_F(ToolTest, MissingMeasurementsShowWhiteOnRedThenAGoodOneGreyAgain) {
  Connect();
  ASSERT_EQ(sim.Command("broken on"), "ok");
  Click(Item(kReadCheck));
  EXPECT_EQ(Shown(kResistanceDisplay), "Porucha");
  EXPECT_EQ(Shown(kTemperatureDisplay), "Neplatn\xE1");
  for (int field : {kResistanceDisplay, kTemperatureDisplay}) {
    EXPECT_TRUE(WaitUntil([&] { return ShowsWhiteOnRed(field); })) << field;
  }
  EXPECT_EQ(BackgroundOf(NthControl(main, kSerialDisplay)), kGrey);

  ASSERT_EQ(sim.Command("broken off"), "ok");
  // The next reading, within a second.
  EXPECT_TRUE(WaitUntil([&] { return Shown(kTemperatureDisplay) != "Neplatn\xE1"; }));
  EXPECT_NEAR(Number(kTemperatureDisplay), 21.5, 0.1);
  for (int field : {kResistanceDisplay, kTemperatureDisplay}) {
    EXPECT_TRUE(WaitUntil([&] { return ShowsGrey(field); })) << field;
  }
}

TEST_F(ToolTest, SettingsDialogEscapeKeepsEverythingOkReconnects) {
  Connect();
  size_t mark = Mark();
  Click(Item(kCommSettingsButton), false);
  HWND dialog = WaitForWindow(kDialogCaption, process.dwProcessId);
  ASSERT_NE(dialog, nullptr);
  PressKey(GetDlgItem(dialog, ZV3_COMM_ADDRESS), VK_DOWN);  // address 2
  PostMessageA(dialog, WM_KEYDOWN, VK_ESCAPE, 0);
  ASSERT_TRUE(WaitUntilGone(dialog));
  EXPECT_EQ(Shown(kDeviceDisplay), "ZV3");
  EXPECT_TRUE(Requests(mark).empty());

  Click(Item(kCommSettingsButton), false);
  dialog = WaitForWindow(kDialogCaption, process.dwProcessId);
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(TextOf(GetDlgItem(dialog, ZV3_COMM_ADDRESS)), "1");  // the Esc changed nothing
  PressKey(GetDlgItem(dialog, ZV3_COMM_ADDRESS), VK_DOWN);
  mark = Mark();
  PostMessageA(GetDlgItem(dialog, ZV3_COMM_BAUD), WM_KEYDOWN, VK_RETURN, 0);  // Enter: OK
  ASSERT_TRUE(WaitUntilGone(dialog));
  PressKey(main, 0);  // the reconnection is done when this is dealt with
  const Strings log = sim.LogLines();
  ASSERT_GT(log.size(), mark);
  EXPECT_EQ(LogField(log[mark], "slave"), "2");  // reconnected at the new address
  EXPECT_EQ(Shown(kDeviceDisplay), "");          // where nothing answers
}

TEST_F(ToolTest, AnotherIdentityIsShownInAMessageBoxThenTheFieldsAreClearedAndThePortClosed) {
  Connect();
  HWND box = ConnectToIdentity("QX7");
  ASSERT_NE(box, nullptr);
  std::string message;
  for (HWND child = GetWindow(box, GW_CHILD); child != nullptr;
       child = GetWindow(child, GW_HWNDNEXT)) {
    if (TextOf(child).size() > message.size()) message = TextOf(child);
  }
  EXPECT_EQ(message,
            "P\xF8"
            "evodn\xEDk nen\xED kompatibiln\xED s t\xEDmto n\xE1strojem.");
  PostMessageA(box, WM_COMMAND, IDOK, 0);
  ASSERT_TRUE(WaitUntilGone(box));
  PressKey(main, 0);
  EXPECT_EQ(Shown(kDeviceDisplay), "");
  EXPECT_EQ(Shown(kFirmwareDisplay), "");
  EXPECT_EQ(Shown(kSerialDisplay), "");
  const size_t mark = Mark();
  Click(Item(kReadCheck));
  Sleep(200);
  EXPECT_TRUE(Requests(mark).empty());  // closed
  sim.Command("identity");
}

TEST_F(ToolTest, SilentTransmitterAndAPortWithoutADeviceClearTheFieldsQuietly) {
  Connect();
  ASSERT_EQ(sim.Command("silence on"), "ok");
  ChoosePort(kSimPort);
  EXPECT_EQ(Shown(kDeviceDisplay), "");
  EXPECT_EQ(Shown(kSerialDisplay), "");
  ASSERT_EQ(sim.Command("silence off"), "ok");
  Connect();
  ChoosePort("COM1");  // registered, but no device behind it
  EXPECT_EQ(Shown(kDeviceDisplay), "");
  EXPECT_EQ(Shown(kFirmwareDisplay), "");
  EXPECT_EQ(WaitForWindow("Error", process.dwProcessId, 200), nullptr);
}

TEST_F(ToolTest, ValuesOutsideTheListsLeaveTheirBoxesEmpty) {
  for (const char* command : {"set 512 248", "set 513 8", "set 773 3", "set 256 31"}) {
    ASSERT_EQ(sim.Command(command), "ok");
  }
  Connect();
  EXPECT_LT(Row(kAddressBox), 0);
  EXPECT_LT(Row(kBaudBox), 0);
  EXPECT_LT(Row(kWiringBox), 0);
  EXPECT_LT(Row(kFilterBox), 0);
  EXPECT_EQ(Row(kParityBox), 2);
}

TEST_F(ToolTest, ReconnectingToValuesOutsideTheListsClearsTheSelectionsOfBefore) {
  Connect();  // every value in its list
  for (int id : {kAddressBox, kBaudBox, kParityBox, kWiringBox, kFilterBox}) {
    ASSERT_GE(Row(id), 0) << id;
  }
  for (const char* command : {"set 512 248", "set 513 8", "set 514 4", "set 773 3", "set 256 31"}) {
    ASSERT_EQ(sim.Command(command), "ok");
  }
  Connect();
  for (int id : {kAddressBox, kBaudBox, kParityBox, kWiringBox, kFilterBox}) {
    EXPECT_LT(Row(id), 0) << id;
  }
}

TEST_F(ToolTest, FaultOfTheTemperatureAloneShowsOnlyItsFieldWhiteOnRed) {
  Connect();
  // All ones in the table's last coefficient: the temperature computed
  // through the table comes out all ones as well; the resistance does not.
  for (const char* command : {"set 802 65535", "set 803 65535"})
    ASSERT_EQ(sim.Command(command), "ok");
  Click(Item(kReadCheck));
  EXPECT_EQ(Shown(kTemperatureDisplay), "Neplatn\xE1");
  EXPECT_NEAR(Number(kResistanceDisplay), 108.4, 0.1);
  EXPECT_TRUE(WaitUntil([&] { return ShowsWhiteOnRed(kTemperatureDisplay); }));
  EXPECT_TRUE(ShowsGrey(kResistanceDisplay));  // painted with it
  Click(Item(kReadCheck));
  PressKey(Item(kSensorBox), VK_DOWN);  // a table written, and the one before
  PressKey(Item(kSensorBox), VK_UP);
}

TEST_F(ToolTest, UnknownSensorTableLeavesTheSensorBoxAsItWas) {
  Connect();
  ASSERT_EQ(Row(kSensorBox), 0);
  ASSERT_EQ(sim.Command("nan 3"), "ok");
  ChoosePort(kSimPort);
  EXPECT_EQ(Shown(kDeviceDisplay), "ZV3");
  EXPECT_EQ(Row(kSensorBox), 0);  // kept

  // Another start of the tool: the box had nothing, and keeps nothing.
  PostMessageA(main, WM_CLOSE, 0, 0);
  ExpectEndsWithZero();
  Start();
  Connect();
  EXPECT_LT(Row(kSensorBox), 0);
  // The table back: the sensor written again.
  PressKey(Item(kSensorBox), VK_DOWN);
  EXPECT_EQ(Row(kSensorBox), 0);
  ChoosePort(kSimPort);
  EXPECT_EQ(Row(kSensorBox), 0);
}

// The shared transmitter as the next test finds it: whatever one test left
// changed, or left behind when it failed, is put back.
TEST_F(ToolTest, RestoreBringsBackTheTransmitterAsItCameUp) {
  Connect();
  PressKey(Item(kSensorBox), VK_DOWN);  // another code, range and table
  ASSERT_EQ(Row(kSensorBox), 1);
  for (const char* command : {"serial 23050099", "nan 2", "broken on", "delay 20"}) {
    ASSERT_EQ(sim.Command(command), "ok");
  }
  ASSERT_TRUE(sim.Restore());
  Connect();
  EXPECT_EQ(Shown(kSerialDisplay), "23050017");
  EXPECT_EQ(Row(kSensorBox), 0);
  EXPECT_NEAR(Number(kTemperatureDisplay), 21.5, 0.1);
  EXPECT_NEAR(Number(kResistanceDisplay), 108.4, 0.1);
}

}  // namespace
