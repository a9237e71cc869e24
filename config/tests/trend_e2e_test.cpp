// The trend window of the real executable under Wine, with the heap
// checked: opened from the main window's system menu by a WM_SYSCOMMAND
// posted from this process, checked by what the screen shows in its panes
// (the curves' colours, the red bands of faults, the gaps of a silent
// transmitter, the span), and closed in every way while the tool goes on
// or ends with 0.
#include <algorithm>
#include <vector>

#include "config/colours.h"
#include "config/tests/screen_picture.h"
#include "config/tests/tool_fixture.h"
#include "config/trend_layout.h"
#include "framework/window_object.h"

namespace {

using namespace tool;
using trend::kResistancePane;
using trend::kTemperaturePane;

constexpr DWORD kPaintedMs = 400;  // a repaint once a reading is in
constexpr DWORD kReadingsMs = 3500;
// A second of a one-minute span is this many columns at the least.
constexpr int kColumnsPerSecond = 8;
constexpr int kMinuteRow = 0, kTenMinutesRow = 1, kHourRow = 2;

struct TrendSearch {
  DWORD process;
  int count;
};

BOOL CALLBACK CountTrendWindow(HWND window, LPARAM param) {
  auto* search = reinterpret_cast<TrendSearch*>(param);
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  search->count += owner == search->process && TextOf(window) == kTrendCaption;
  return TRUE;
}

int TrendWindowsOf(DWORD process) {
  TrendSearch search = {process, 0};
  EnumWindows(CountTrendWindow, LPARAM(&search));
  return search.count;
}

class TrendTest : public ToolTest {
 protected:
  HWND OpenTrend() {
    PostMessageA(main, WM_SYSCOMMAND, kTrendCommand, 0);
    return WaitForWindow(kTrendCaption, process.dwProcessId);
  }
  // The trend window open, on a span of a minute, and reading.
  void StartReadingIntoTheTrend() {
    trendWindow = OpenTrend();
    ASSERT_NE(trendWindow, nullptr);
    ASSERT_TRUE(ChooseRow(trendWindow, trend::kSpanBox, kMinuteRow));
    Connect();
    Click(Item(kReadCheck));
  }
  // The trend's panes as the screen shows them, once the last reading is
  // painted. The trend is brought to the front first, as the menu item does
  // it: under Wine a click in the main window raises that above its owned
  // windows.
  ScreenPicture Picture() {
    PostMessageA(main, WM_SYSCOMMAND, kTrendCommand, 0);
    Settle();
    Sleep(kPaintedMs);
    return ScreenPicture(trendWindow);
  }
  trend::Box Plot(const ScreenPicture& picture, trend::Pane pane) const {
    return trend::LayoutFor(picture.Width(), picture.Height()).panes[pane].plot;
  }
  // How many columns the temperature curve spans.
  int CurveExtent() {
    const ScreenPicture picture = Picture();
    return Extent(picture.ColumnsWith(Plot(picture, kTemperaturePane), kTemperatureLine));
  }

  HWND trendWindow = nullptr;
};

TEST_F(TrendTest, SystemMenuCommandOpensAResizableWindowOwnedByTheMainWindowOnce) {
  HWND trendWindow = OpenTrend();
  ASSERT_NE(trendWindow, nullptr);
  EXPECT_EQ(GetWindow(trendWindow, GW_OWNER), main);
  const LONG style = GetWindowLongA(trendWindow, GWL_STYLE);
  EXPECT_EQ(style & WS_CHILD, 0);
  EXPECT_NE(style & WS_THICKFRAME, 0);
  RECT bounds;
  GetWindowRect(trendWindow, &bounds);
  EXPECT_EQ(bounds.right - bounds.left, trend::kInitialWidth);
  EXPECT_EQ(bounds.bottom - bounds.top, trend::kInitialHeight);
  EXPECT_EQ(SelectedRow(ControlById(trendWindow, trend::kSpanBox)), kTenMinutesRow);

  // No smaller than its least size.
  SetWindowPos(trendWindow, nullptr, 0, 0, 200, 150, SWP_NOMOVE | SWP_NOZORDER);
  GetWindowRect(trendWindow, &bounds);
  EXPECT_EQ(bounds.right - bounds.left, trend::kMinWidth);
  EXPECT_EQ(bounds.bottom - bounds.top, trend::kMinHeight);

  // Again: the same window, at the front.
  EXPECT_EQ(OpenTrend(), trendWindow);
  ASSERT_TRUE(Settle());
  EXPECT_EQ(TrendWindowsOf(process.dwProcessId), 1);

  // Other system commands as before: it minimises with the main window.
  PostMessageA(main, WM_SYSCOMMAND, SC_MINIMIZE, 0);
  ASSERT_TRUE(Settle());
  EXPECT_TRUE(IsIconic(main));
  EXPECT_FALSE(IsWindowVisible(trendWindow));
  PostMessageA(main, WM_SYSCOMMAND, SC_RESTORE, 0);
  ASSERT_TRUE(Settle());
  EXPECT_FALSE(IsIconic(main));
  EXPECT_TRUE(IsWindowVisible(trendWindow));

  // Not modal: the main window goes on working.
  const size_t mark = Mark();
  Connect();
  EXPECT_EQ(Count(Requests(mark), "4:32"), 1);
}

TEST_F(TrendTest, ReadingsDrawBothCurvesInTheirPanesAndAFaultARedBandInBoth) {
  ASSERT_NO_FATAL_FAILURE(StartReadingIntoTheTrend());
  Sleep(kReadingsMs);
  ScreenPicture picture = Picture();
  const trend::Box temperature = Plot(picture, kTemperaturePane);
  const trend::Box resistance = Plot(picture, kResistancePane);
  EXPECT_TRUE(picture.Shows(temperature, kTemperatureLine));
  EXPECT_FALSE(picture.Shows(temperature, kResistanceLine));
  EXPECT_TRUE(picture.Shows(resistance, kResistanceLine));
  EXPECT_FALSE(picture.Shows(resistance, kTemperatureLine));
  EXPECT_FALSE(picture.Shows(temperature, kFaultRed));

  ASSERT_EQ(sim.Command("broken on"), "ok");
  Sleep(kReadingsMs);
  ASSERT_EQ(sim.Command("broken off"), "ok");
  Sleep(kReadingsMs);
  picture = Picture();
  for (trend::Pane pane : {kTemperaturePane, kResistancePane}) {
    const std::vector<bool> red = picture.ColumnsWith(Plot(picture, pane), kFaultRed);
    // Across the pane, for the seconds the fault lasted.
    EXPECT_GE(Extent(red), 2 * kColumnsPerSecond) << pane;
    EXPECT_EQ(WidestGap(red), 0) << pane;
    const trend::Box plot = Plot(picture, pane);
    const int column = plot.left + int(std::find(red.begin(), red.end(), true) - red.begin());
    EXPECT_EQ(picture.At(column, plot.top + 1), kFaultRed) << pane;
    EXPECT_EQ(picture.At(column, plot.bottom - 2), kFaultRed) << pane;
  }
  // The curves on both sides of the band.
  EXPECT_GE(WidestGap(picture.ColumnsWith(temperature, kTemperatureLine)), 2 * kColumnsPerSecond);
}

TEST_F(TrendTest, ASilentTransmitterLeavesAGapAndNoBand) {
  ASSERT_NO_FATAL_FAILURE(StartReadingIntoTheTrend());
  Sleep(kReadingsMs);
  ScreenPicture picture = Picture();
  const trend::Box temperature = Plot(picture, kTemperaturePane);
  EXPECT_GE(Extent(picture.ColumnsWith(temperature, kTemperatureLine)), 2 * kColumnsPerSecond);
  EXPECT_EQ(WidestGap(picture.ColumnsWith(temperature, kTemperatureLine)), 0);  // unbroken

  ASSERT_EQ(sim.Command("silence on"), "ok");
  Sleep(kReadingsMs);
  ASSERT_EQ(sim.Command("silence off"), "ok");
  Sleep(kReadingsMs);
  picture = Picture();
  for (trend::Pane pane : {kTemperaturePane, kResistancePane}) {
    const COLORREF line = pane == kTemperaturePane ? kTemperatureLine : kResistanceLine;
    EXPECT_GE(WidestGap(picture.ColumnsWith(Plot(picture, pane), line)), 2 * kColumnsPerSecond)
        << pane;
    EXPECT_FALSE(picture.Shows(Plot(picture, pane), kFaultRed)) << pane;
  }
}

TEST_F(TrendTest, TheSpanBoxChangesTheTimeAxis) {
  ASSERT_NO_FATAL_FAILURE(StartReadingIntoTheTrend());
  Sleep(kReadingsMs);
  Click(Item(kReadCheck));  // the readings stop: each span shows the same ones
  const int minute = CurveExtent();
  ASSERT_TRUE(ChooseRow(trendWindow, trend::kSpanBox, kHourRow));
  const int hour = CurveExtent();
  ASSERT_TRUE(ChooseRow(trendWindow, trend::kSpanBox, kTenMinutesRow));
  const int tenMinutes = CurveExtent();
  EXPECT_GE(minute, 3 * kColumnsPerSecond);
  EXPECT_GE(hour, 1);  // still there, squeezed
  EXPECT_GT(minute, 5 * tenMinutes);
  EXPECT_GT(tenMinutes, hour);
}

TEST_F(TrendTest, WmCloseClosesTheTrendAloneAndItOpensAgain) {
  ASSERT_NO_FATAL_FAILURE(StartReadingIntoTheTrend());
  Sleep(kPaintedMs);
  PostMessageA(trendWindow, WM_CLOSE, 0, 0);
  ASSERT_TRUE(WaitUntilGone(trendWindow));
  ASSERT_TRUE(Settle());
  EXPECT_TRUE(IsWindow(main));
  const size_t mark = Mark();
  Sleep(kReadingsMs);  // the reading goes on
  EXPECT_GE(Count(Requests(mark), "4:32"), 2);
  // Opened again, it shows the readings made while it was closed.
  trendWindow = OpenTrend();
  ASSERT_NE(trendWindow, nullptr);
  ASSERT_TRUE(ChooseRow(trendWindow, trend::kSpanBox, kMinuteRow));
  EXPECT_GE(CurveExtent(), 4 * kColumnsPerSecond);
}

// What ends the tool while the trend is open and reading.
struct Ending {
  const char* what;
  bool toTrend;
  UINT message;
  WPARAM wParam;
};
const Ending kEndings[] = {
    {"WM_CLOSE to the main window", false, WM_CLOSE, 0},
    {"the exit command to the main window", false, WM_COMMAND, ExitCommandId},
    {"the exit command to the trend window", true, WM_COMMAND, ExitCommandId},
};

TEST_F(TrendTest, TheMainWindowClosedOrTheExitCommandWithTheTrendOpenEndWithZero) {
  for (const Ending& ending : kEndings) {
    SCOPED_TRACE(ending.what);
    if (process.hProcess == nullptr) {
      ASSERT_NO_FATAL_FAILURE(Start());
    }
    ASSERT_NO_FATAL_FAILURE(StartReadingIntoTheTrend());
    Sleep(kPaintedMs);
    PostMessageA(ending.toTrend ? trendWindow : main, ending.message, ending.wParam, 0);
    ExpectEndsWithZero();
    EXPECT_FALSE(IsWindow(trendWindow));
    EXPECT_FALSE(IsWindow(main));
  }
}

}  // namespace
