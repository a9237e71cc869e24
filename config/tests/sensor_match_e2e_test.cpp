// The sensor matching dialog of the real executable under Wine, opened from
// the main window's system menu by a WM_SYSCOMMAND posted from this process
// and typed into as a user types (WM_SETTEXT, and the EN_CHANGE the edit
// sends), against the simulated transmitter on COM23: what it says of the
// values as they are typed, what "Zapsat" writes (the transmitter's log),
// and what the main window shows after.
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "config/tests/tool_fixture.h"
#include "matching/matched_sensor.h"
#include "resource_ids.h"
#include "texts/windows1250_text.h"

namespace {

using namespace tool;
using Strings = std::vector<std::string>;

constexpr char kMessageBoxClass[] = "#32770";
constexpr int kValueIds[] = {ZV3_MATCH_R0, ZV3_MATCH_A,   ZV3_MATCH_B,
                             ZV3_MATCH_C,  ZV3_MATCH_LOW, ZV3_MATCH_HIGH};
constexpr size_t kValueCount = std::size(kValueIds);
using Values = std::array<const char*, kValueCount>;

// The calibrated sensor of the end-to-end test, typed as a Czech user types
// it, over a range that reaches below 0 °C (where C takes part).
constexpr Values kCalibrated = {"100,05", "3.91e-3", "-5.8e-7", "-4.2e-12", "-100", "300"};
const CvdCurve kCalibratedCurve{100.05, 3.91e-3, -5.8e-7, -4.2e-12};
constexpr double kCalibratedLow = -100, kCalibratedHigh = 300;

// A UTF-8 text of this file as the tool shows it.
std::string Shown1250(const std::string& utf8) {
  std::string text, unshown;
  EXPECT_TRUE(Windows1250Text(utf8, text, unshown)) << unshown;
  return text;
}

std::string Printed(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Printed(const char* format, ...) {
  char text[256];
  va_list arguments;
  va_start(arguments, format);
  std::vsnprintf(text, sizeof text, format, arguments);
  va_end(arguments);
  return text;
}

const SensorCatalogue& Catalogue() {
  static const SensorCatalogue catalogue;
  return catalogue;
}

// What the dialog shows of a sensor made.
std::string FitShown(const MatchedSensor& matched) {
  return Shown1250(
      Printed("Chyba tabulky: %.3f °C (stupeň %d)", matched.fit.maxError, matched.fit.degree));
}

// The registers' values of `count` singles as the log gives them, each
// single's low 16 bits first: "[1,2,3,4]".
std::string WordsOf(const float* singles, int count) {
  std::string text = "[";
  for (int k = 0; k < count; ++k) {
    const uint32_t bits = BitsOfSingle(singles[k]);
    text += (k > 0 ? "," : "") + std::to_string(bits & 0xFFFF) + "," + std::to_string(bits >> 16);
  }
  return text + "]";
}

class SensorMatchTest : public ToolTest {
 protected:
  void TearDown() override {
    if (IsWindow(dialog)) PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
    ToolTest::TearDown();
  }

  void Open() {
    PostMessageA(main, WM_SYSCOMMAND, kSensorMatchCommand, 0);
    dialog = WaitForWindow(kSensorMatchCaption, process.dwProcessId);
    ASSERT_NE(dialog, nullptr);
  }
  // Sent: once it returns, the edit has told the dialog of its change.
  void Type(int id, const char* text) {
    SendMessageA(GetDlgItem(dialog, id), WM_SETTEXT, 0, LPARAM(text));
  }
  void TypeAll(const Values& values) {
    for (size_t k = 0; k < kValueCount; ++k)
      Type(kValueIds[k], values[k]);
  }
  std::string Value(int id) const { return TextOf(GetDlgItem(dialog, id)); }
  std::string Fit() const { return Value(ZV3_MATCH_FIT); }
  bool WriteOpen() const { return IsWindowEnabled(GetDlgItem(dialog, IDOK)) != FALSE; }

  // "Zapsat", and the read-back after the change: done once the dialog has
  // gone and the read-back's last request, the measurement, is in the log.
  void Write(size_t mark) {
    Click(GetDlgItem(dialog, IDOK), false);
    ASSERT_TRUE(WaitUntilGone(dialog));
    AwaitReadBack(mark);
  }
  void AwaitReadBack(size_t mark) {
    ASSERT_TRUE(
        Awaits("the read-back's measurement", [&] { return Count(Requests(mark), "4:32") >= 1; }));
    ASSERT_TRUE(Settle());
  }
  // The values of the first log line since `mark` in direction `dir` of
  // request "function:first".
  std::string LoggedValues(size_t mark, const char* dir, const std::string& request) const {
    const Strings log = sim.LogLines();
    for (size_t i = mark; i < log.size(); ++i) {
      if (LogField(log[i], "dir") == dir &&
          LogField(log[i], "function") + ":" + LogField(log[i], "first") == request) {
        return LogField(log[i], "values");
      }
    }
    return "";
  }
  // A message box of the tool (captioned as its main window), once it shows.
  HWND AwaitMessageBox() const {
    HWND box = nullptr;
    WaitUntil([&] {
      box = FindWindowA(kMessageBoxClass, kMainCaption);
      return box != nullptr && IsWindowVisible(box);
    });
    return box;
  }

  HWND dialog = nullptr;
};

TEST_F(SensorMatchTest, OpensWithIecCurveOfTheRowAndTellsEachRefusalAsTyped) {
  Connect();
  ASSERT_EQ(Row(kSensorBox), 0);  // Pt 100 (3850)
  Open();
  const Values iec = {"100.000", "3.9083e-3", "-5.775e-7", "-4.183e-12", "-200", "850"};
  for (size_t k = 0; k < kValueCount; ++k)
    EXPECT_EQ(Value(kValueIds[k]), iec[k]) << k;
  EXPECT_EQ(Fit(), FitShown(MatchSensor(IecCurve(100.0), -200, 850, Catalogue())));
  EXPECT_TRUE(WriteOpen());

  const size_t mark = Mark();
  const MatchedSensor unfit = MatchSensor({100.0, 4.5e-3, -2.6e-6, 0.0}, 0, 850, Catalogue());
  ASSERT_EQ(unfit.refusalKind, MatchRefusal::kTableError);
  const struct {
    Values values;
    std::string says;  // UTF-8
  } refused[] = {
      {{"5", "3.9083e-3", "-5.775e-7", "-4.183e-12", "-200", "850"},
       "R0 5 Ohm je mimo rozsah 10 až 10000 Ohm."},
      {{"abc", "3.9083e-3", "-5.775e-7", "-4.183e-12", "-200", "850"}, "Hodnota R0 není číslo."},
      {{"100", "3.9083e-3", "-5.775e-7", "-4.183e-12", "-200", "8 50"}, "Hodnota do není číslo."},
      {{"100", "", "-5.775e-7", "-4.183e-12", "-200", "850"}, "Hodnota A není číslo."},
      {{"100", "5e-3", "-5.775e-7", "0", "-200", "850"}, "A 0.005 je mimo rozsah 0.003 až 0.0045."},
      {{"100", "3.9083e-3", "-5e-5", "0", "-200", "850"},
       "B -5e-05 je mimo rozsah -1e-05 až 1e-05."},
      {{"100", "3.9083e-3", "-5.775e-7", "1e-9", "-200", "850"},
       "C 1e-09 je mimo rozsah -1e-10 až 1e-10."},
      {{"100", "3.9083e-3", "-5.775e-7", "-4.183e-12", "-250", "850"},
       "Rozsah -250 až 850 °C není v rozsahu čidla Pt 100 (3850), -200 až 850 °C."},
      {{"100", "3.9083e-3", "-5.775e-7", "-4.183e-12", "100", "100"},
       "Začátek rozsahu 100 °C není pod jeho koncem 100 °C."},
      {{"100", "3e-3", "-9e-6", "0", "0", "800"},
       "Odpor čidla v rozsahu neroste s teplotou (u 800 °C)."},
      {{"100", "4.5e-3", "-2.6e-6", "", "0", "850"},
       Printed("Chyba tabulky %.3f °C je větší než dovolených 0.05 °C.", unfit.fit.maxError)},
  };
  for (const auto& c : refused) {
    TypeAll(c.values);
    EXPECT_EQ(Fit(), Shown1250(c.says));
    EXPECT_FALSE(WriteOpen()) << c.says;
    // Enter in an edit presses the default button, closed or not.
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    ASSERT_TRUE(Settle());
    EXPECT_TRUE(IsWindowVisible(dialog)) << c.says;
  }

  // A comma for the point, and a C left empty: a curve without one.
  TypeAll({"100,021", "3,9081e-3", "-5,78e-7", "", "0", "150"});
  EXPECT_EQ(Fit(), FitShown(MatchSensor({100.021, 3.9081e-3, -5.78e-7, 0}, 0, 150, Catalogue())));
  EXPECT_TRUE(WriteOpen());

  Click(GetDlgItem(dialog, IDCANCEL), false);
  ASSERT_TRUE(WaitUntilGone(dialog));
  ASSERT_TRUE(Settle());
  EXPECT_TRUE(Writes(mark).empty());
}

TEST_F(SensorMatchTest, OpensWithTheR0OfTheSelectedPlatinumRowElse100) {
  const struct {
    int row;
    const char* r0;
  } cases[] = {{3, "1000.000"}, {4, "100.000"}, {0, "100.000"}};  // Pt 1000, Ni 1000, Pt 100
  Connect();
  for (const auto& c : cases) {
    ASSERT_TRUE(ChooseRow(main, kSensorBox, c.row));
    Open();
    EXPECT_EQ(Value(ZV3_MATCH_R0), c.r0) << c.row;
    EXPECT_EQ(Value(ZV3_MATCH_A), "3.9083e-3");
    EXPECT_EQ(Value(ZV3_MATCH_LOW), "-200");
    EXPECT_EQ(Value(ZV3_MATCH_HIGH), "850");
    Click(GetDlgItem(dialog, IDCANCEL), false);
    ASSERT_TRUE(WaitUntilGone(dialog));
  }
}

int WindowsCaptioned(const char* caption, DWORD process) {
  int count = 0;
  for (HWND window = FindWindowA(nullptr, caption); window != nullptr;
       window = FindWindowExA(nullptr, window, nullptr, caption)) {
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    count += owner == process;
  }
  return count;
}

TEST_F(SensorMatchTest, TheItemAgainWhileTheDialogIsOpenOpensNoSecondOne) {
  Open();
  PostMessageA(main, WM_SYSCOMMAND, kSensorMatchCommand, 0);
  ASSERT_TRUE(Settle());
  EXPECT_EQ(WindowsCaptioned(kSensorMatchCaption, process.dwProcessId), 1);
}

TEST_F(SensorMatchTest, ZapsatWritesUnlockRangeTableAndCodeAndReadsTheTableBackBitForBit) {
  Connect();
  Open();
  TypeAll(kCalibrated);
  const MatchedSensor expected =
      MatchSensor(kCalibratedCurve, kCalibratedLow, kCalibratedHigh, Catalogue());
  ASSERT_TRUE(expected.made) << expected.refusal;
  EXPECT_EQ(Fit(), FitShown(expected));
  ASSERT_TRUE(WriteOpen());

  const size_t mark = Mark();
  Write(mark);
  EXPECT_EQ(Writes(mark), (Strings{"16:1028", "16:768", "16:784", "6:772"}));
  const float range[] = {expected.setting.range.lower, expected.setting.range.upper};
  EXPECT_EQ(LoggedValues(mark, "rx", "16:768"), WordsOf(range, 2));
  const std::string table = WordsOf(expected.setting.table.a, kSensorTableSize);
  EXPECT_EQ(LoggedValues(mark, "rx", "16:784"), table);
  EXPECT_EQ(LoggedValues(mark, "rx", "6:772"), "[" + std::to_string(expected.setting.code) + "]");
  EXPECT_EQ(LoggedValues(mark, "tx", "3:784"), table);  // read back
  // No catalogue row holds that table.
  EXPECT_LT(Row(kSensorBox), 0);

  // A row chosen again: the dialog opens with its curve, not the one
  // fitted back before.
  ASSERT_TRUE(ChooseRow(main, kSensorBox, 3));  // Pt 1000 (3850)
  Open();
  EXPECT_EQ(Value(ZV3_MATCH_R0), "1000.000");
  EXPECT_EQ(Value(ZV3_MATCH_LOW), "-200");
}

TEST_F(SensorMatchTest, AMatchedSensorReadsItsTemperatureAndOpensTheDialogWithItsCurve) {
  ASSERT_EQ(sim.Command("sensor-cvd 100.05 3.91e-3 -5.8e-7 -4.2e-12"), "ok");
  ASSERT_EQ(sim.Command("temperature 150"), "ok");
  ASSERT_EQ(sim.Command("clear"), "ok");  // the filter settled at it
  Connect();
  // The catalogue's table is off for this sensor.
  EXPECT_GT(std::abs(Number(kTemperatureDisplay) - 150.0), 0.05) << Shown(kTemperatureDisplay);
  Open();
  TypeAll(kCalibrated);
  ASSERT_TRUE(WriteOpen()) << Fit();
  Write(Mark());
  EXPECT_NEAR(Number(kTemperatureDisplay), 150.0, 0.01) << Shown(kTemperatureDisplay);
  EXPECT_LT(Row(kSensorBox), 0);

  // The curve fitted back from the transmitter's table.
  Open();
  EXPECT_EQ(Value(ZV3_MATCH_R0), "100.050");
  EXPECT_EQ(Value(ZV3_MATCH_A), "3.9100e-3");
  EXPECT_EQ(Value(ZV3_MATCH_B), "-5.800e-7");
  EXPECT_NEAR(std::atof(Value(ZV3_MATCH_C).c_str()), -4.2e-12, 0.05e-12) << Value(ZV3_MATCH_C);
  EXPECT_EQ(Value(ZV3_MATCH_LOW), "-100");
  EXPECT_EQ(Value(ZV3_MATCH_HIGH), "300");
  EXPECT_TRUE(WriteOpen());
}

TEST_F(SensorMatchTest, AStepTheTransmitterRefusesIsToldAndNothingMoreIsWritten) {
  const struct {
    const char* exception;
    Strings writes;
    const char* step;  // UTF-8
  } cases[] = {
      {"exception 2 1028 writes", {"16:1028"}, "odemčení"},
      {"exception 2 784 writes", {"16:1028", "16:768", "16:784", "6:772"}, "tabulku"},
      {"exception 2 772 writes", {"16:1028", "16:768", "16:784", "6:772"}, "kód čidla"},
  };
  Connect();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.exception);
    ASSERT_EQ(sim.Command(c.exception), "ok");
    Open();
    TypeAll(kCalibrated);
    const size_t mark = Mark();
    Click(GetDlgItem(dialog, IDOK), false);
    ASSERT_TRUE(WaitUntilGone(dialog));
    const HWND box = AwaitMessageBox();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(MessageOf(box),
              Shown1250(std::string("Čidlo nebylo zapsáno: převodník nepřijal ") + c.step + "."));
    PostMessageA(box, WM_COMMAND, IDOK, 0);
    ASSERT_TRUE(WaitUntilGone(box));
    AwaitReadBack(mark);
    EXPECT_EQ(Writes(mark), c.writes);
    ASSERT_EQ(sim.Command("exception off"), "ok");
  }
}

}  // namespace
