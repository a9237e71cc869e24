// The real executable, end to end under Wine: ZV3 config started as its
// user starts it, worked from this program with the messages of clicks and
// keys, against the simulated transmitter on COM23. What is checked is what
// the windows show and what the transmitter received (its request log).
// Here is what needs the whole program: the keys through its own message
// loop, another start of it. What the main window does when it is chosen
// from, read into and shown is in main_window_test.cpp.
#include "config/tests/tool_fixture.h"

namespace {

using namespace tool;
using Strings = std::vector<std::string>;

TEST_F(ToolTest, EveryChangeOfABoxIsWrittenAtOnceInTheTransmittersOrder) {
  Connect();
  size_t mark = Mark();
  PressKey(Item(kWiringBox), VK_DOWN);  // three-wire to four-wire
  EXPECT_EQ(WritesOnce(mark, 3), (Strings{"16:1028", "6:773", "6:1040"}));
  ASSERT_TRUE(AnswersAgain());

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
  EXPECT_EQ(WritesOnce(mark, 1), Strings{"6:1040"});
  EXPECT_TRUE(AnswersAgain());
}

// A row of the sensor list names what the transmitter holds: a table that
// could not be read leaves the row as it was, one of no catalogue entry
// (a matched sensor's, or a damaged one) leaves no row.
TEST_F(ToolTest, ASensorTableOfNoCatalogueEntryShowsNoRowAndOneNotReadKeepsTheRow) {
  Connect();
  ASSERT_EQ(Row(kSensorBox), 0);
  ASSERT_EQ(sim.Command("exception 2 784"), "ok");
  ChoosePort(kSimPort);
  EXPECT_EQ(Shown(kDeviceDisplay), "ZV3");
  EXPECT_EQ(Row(kSensorBox), 0);  // kept
  ASSERT_EQ(sim.Command("exception off"), "ok");

  ASSERT_EQ(sim.Command("nan 3"), "ok");
  ChoosePort(kSimPort);
  EXPECT_EQ(Shown(kDeviceDisplay), "ZV3");
  EXPECT_LT(Row(kSensorBox), 0);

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
