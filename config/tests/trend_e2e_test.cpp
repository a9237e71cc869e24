// The trend window of the real executable under Wine, with the heap
// checked: opened from the main window's system menu by a WM_SYSCOMMAND
// posted from this process, checked by what the screen shows in its panes
// (the curves' colours, the red bands of faults, the gaps of a silent
// transmitter, the span), and closed in every way while the tool goes on
// or ends with 0.
#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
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

struct WindowList {
  DWORD process;
  std::vector<HWND> windows;
};

BOOL CALLBACK AddWindowOf(HWND window, LPARAM param) {
  auto* list = reinterpret_cast<WindowList*>(param);
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  if (owner == list->process) list->windows.push_back(window);
  return TRUE;
}

std::vector<HWND> TopLevelWindowsOf(DWORD process) {
  WindowList list = {process, {}};
  EnumWindows(AddWindowOf, LPARAM(&list));
  return list.windows;
}

// The save dialog's title, in Windows-1250 bytes ("Uložit průběh měření").
constexpr char kSaveTitle[] =
    "Ulo\x9Eit pr\xF9"
    "b\xECh m\xEC\xF8"
    "en\xED";
// The file name box of the standard file dialog (cmb13), and of its old
// form (edt1).
constexpr int kFileNameBox = 0x47C, kOldFileNameBox = 0x480;
constexpr DWORD kBoxWaitMs = 30000, kStepMs = 20;
constexpr char kCsvHeader[] = "time,resistance_ohm,resistance_flag,temperature_c,temperature_flag";

bool IsBox(HWND window) {
  char className[16] = {};
  GetClassNameA(window, className, sizeof className);
  return IsWindowVisible(window) && std::string(className) == "#32770";
}

// A dialog or message box of `process` captioned `caption` (null: any),
// other than `except`; null when none shows.
HWND BoxOf(DWORD process, const char* caption, HWND except = nullptr) {
  for (HWND window : TopLevelWindowsOf(process)) {
    if (window != except && IsBox(window) && (caption == nullptr || TextOf(window) == caption)) {
      return window;
    }
  }
  return nullptr;
}

HWND WaitForBox(DWORD process, const char* caption) {
  for (DWORD waited = 0; waited < kBoxWaitMs; waited += kStepMs) {
    if (HWND box = BoxOf(process, caption)) return box;
    Sleep(kStepMs);
  }
  return nullptr;
}

// The longest text among a box's controls: its message.
std::string MessageOf(HWND box) {
  std::string message;
  for (HWND child = GetWindow(box, GW_CHILD); child != nullptr;
       child = GetWindow(child, GW_HWNDNEXT)) {
    if (TextOf(child).size() > message.size()) message = TextOf(child);
  }
  return message;
}

std::string Contents(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// A file of the test's own in the temporary folder.
std::string TemporaryFile(const char* name) {
  char folder[MAX_PATH] = {};
  GetTempPathA(sizeof folder, folder);
  const std::string path = std::string(folder) + name;
  DeleteFileA(path.c_str());
  return path;
}

int TrendWindowsOf(DWORD process) {
  const std::vector<HWND> windows = TopLevelWindowsOf(process);
  return int(std::count_if(windows.begin(), windows.end(),
                           [](HWND window) { return TextOf(window) == kTrendCaption; }));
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

  // "Uložit…", and `path` given in the save dialog: the dialog, gone.
  void SaveAs(const std::string& path) {
    Click(ControlById(trendWindow, trend::kSaveButton), false);
    HWND dialog = WaitForBox(process.dwProcessId, kSaveTitle);
    ASSERT_NE(dialog, nullptr);
    HWND name = GetDlgItem(dialog, kFileNameBox);
    if (name == nullptr) name = GetDlgItem(dialog, kOldFileNameBox);
    ASSERT_NE(name, nullptr);
    SendMessageA(name, WM_SETTEXT, 0, LPARAM(path.c_str()));
    PostMessageA(dialog, WM_COMMAND, IDOK, 0);
    // Asked whether to replace a file that is there: yes.
    for (DWORD waited = 0; IsWindow(dialog) && waited < kBoxWaitMs; waited += kStepMs) {
      const HWND replace = BoxOf(process.dwProcessId, nullptr, dialog);
      if (replace != nullptr && GetWindow(replace, GW_OWNER) == dialog) {
        PostMessageA(replace, WM_COMMAND, IDYES, 0);
      }
      Sleep(kStepMs);
    }
    ASSERT_FALSE(IsWindow(dialog));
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
  // Under Wine the states follow the X server's, a while later.
  PostMessageA(main, WM_SYSCOMMAND, SC_MINIMIZE, 0);
  ASSERT_TRUE(Settle());
  EXPECT_TRUE(WaitUntil([&] { return IsIconic(main) && !IsWindowVisible(trendWindow); }));
  PostMessageA(main, WM_SYSCOMMAND, SC_RESTORE, 0);
  ASSERT_TRUE(Settle());
  EXPECT_TRUE(WaitUntil([&] { return !IsIconic(main) && IsWindowVisible(trendWindow); }));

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

TEST_F(TrendTest, AnotherTransmitterStartsTheTrendAnewTheSameOneAgainKeepsIt) {
  ASSERT_NO_FATAL_FAILURE(StartReadingIntoTheTrend());
  Sleep(kReadingsMs);
  Click(Item(kReadCheck));
  const int before = CurveExtent();
  EXPECT_GE(before, 3 * kColumnsPerSecond);
  Connect();  // the same serial number
  EXPECT_GE(CurveExtent(), before);

  ASSERT_EQ(sim.Command("serial 23050099"), "ok");
  Sleep(kPaintedMs);  // it comes up
  Connect();
  EXPECT_LT(CurveExtent(), kColumnsPerSecond);  // its one reading alone
  ASSERT_EQ(sim.Command("serial 23050017"), "ok");
  Sleep(kPaintedMs);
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

TEST_F(TrendTest, SaveWritesEveryKeptReadingAsTheLogsCsv) {
  const size_t mark = Mark();
  ASSERT_NO_FATAL_FAILURE(StartReadingIntoTheTrend());
  Sleep(kReadingsMs);
  Click(Item(kReadCheck));
  ASSERT_TRUE(Settle());
  const int readings = Count(Requests(mark), "4:32");
  const std::string path = TemporaryFile("zv3-trend-saved.csv");
  ASSERT_NO_FATAL_FAILURE(SaveAs(path));
  ASSERT_TRUE(Settle());

  const std::string text = Contents(path);
  std::vector<std::string> lines;
  size_t at = 0;
  for (size_t end; (end = text.find("\r\n", at)) != std::string::npos; at = end + 2)
    lines.push_back(text.substr(at, end - at));
  EXPECT_EQ(at, text.size()) << "a line without CR LF at the end";
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), std::ptrdiff_t(lines.size()));
  ASSERT_EQ(int(lines.size()), 1 + readings);
  EXPECT_EQ(lines[0], kCsvHeader);
  for (size_t i = 1; i < lines.size(); ++i) {
    SCOPED_TRACE(lines[i]);
    // 2024-05-01T14:03:22.004+02:00,108.38,,21.49,
    ASSERT_GT(lines[i].size(), 30u);
    EXPECT_EQ(lines[i][10], 'T');
    const std::string values = lines[i].substr(lines[i].find(','));
    EXPECT_EQ(values.substr(0, 5), ",108.");
    EXPECT_NE(values.find(",,21."), std::string::npos);
    EXPECT_EQ(values.back(), ',');
  }
  EXPECT_TRUE(std::all_of(text.begin(), text.end(), [](char c) { return c > 0; }));  // ASCII
  DeleteFileA(path.c_str());
}

TEST_F(TrendTest, AFileThatCannotBeWrittenIsToldAndWhileItIsTheToolRefusesToClose) {
  ASSERT_NO_FATAL_FAILURE(StartReadingIntoTheTrend());
  Sleep(kPaintedMs);
  // Held open by this test, without sharing: the tool cannot write it.
  const std::string path = TemporaryFile("zv3-trend-held.csv");
  const HANDLE held =
      CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  DWORD written = 0;
  WriteFile(held, "kept", 4, &written, nullptr);
  ASSERT_NO_FATAL_FAILURE(SaveAs(path));
  HWND box = WaitForBox(process.dwProcessId, kTrendCaption);
  ASSERT_NE(box, nullptr);
  EXPECT_NE(MessageOf(box).find(path), std::string::npos) << MessageOf(box);

  PostMessageA(trendWindow, WM_CLOSE, 0, 0);
  PostMessageA(main, WM_CLOSE, 0, 0);
  PostMessageA(main, WM_COMMAND, ExitCommandId, 0);
  PostMessageA(trendWindow, WM_COMMAND, ExitCommandId, 0);
  ASSERT_TRUE(Settle());
  EXPECT_TRUE(IsWindow(box));
  EXPECT_TRUE(IsWindow(trendWindow));
  EXPECT_TRUE(IsWindow(main));

  PostMessageA(box, WM_COMMAND, IDOK, 0);
  ASSERT_TRUE(WaitUntilGone(box));
  ASSERT_TRUE(Settle());
  EXPECT_TRUE(IsWindow(trendWindow));  // nothing else changed
  CloseHandle(held);
  EXPECT_EQ(Contents(path), "kept");
  DeleteFileA(path.c_str());
  // The fixture closes the tool, which ends with 0.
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
