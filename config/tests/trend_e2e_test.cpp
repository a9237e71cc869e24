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
#include "tests/support/await.h"

namespace {

using namespace tool;
using trend::kResistancePane;
using trend::kTemperaturePane;

// The timer's readings a test waits for, and the seconds they span at the
// least, each a few more than what is checked of them.
constexpr int kReadingsOfAPhase = 4;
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
constexpr DWORD kBoxWaitMs = 30000;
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
  HWND box = nullptr;
  WaitUntil([&] { return (box = BoxOf(process, caption)) != nullptr; }, kBoxWaitMs);
  return box;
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
  // Waits for `count` readings since log line `mark`.
  void AwaitReadings(size_t mark, int count) {
    ASSERT_TRUE(Awaits(std::to_string(count) + " readings",
                       [&] { return Count(Requests(mark), "4:32") >= count; }));
  }
  // The trend's panes as the screen shows them now. The trend is brought to
  // the front first, as the menu item does it: under Wine a click in the
  // main window raises that above its owned windows.
  ScreenPicture Picture() {
    PostMessageA(main, WM_SYSCOMMAND, kTrendCommand, 0);
    Settle();
    return ScreenPicture(trendWindow);
  }
  // The picture once it `shows` what is awaited: the screen follows the
  // tool's painting on its own time.
  ScreenPicture PictureShowing(const std::string& what,
                               const std::function<bool(const ScreenPicture&)>& shows) {
    ScreenPicture picture = Picture();
    EXPECT_TRUE(Awaits("the trend to show " + what, [&] {
      picture = Picture();
      return shows(picture);
    }));
    return picture;
  }
  trend::Box Plot(const ScreenPicture& picture, trend::Pane pane) const {
    return trend::LayoutFor(picture.Width(), picture.Height()).panes[pane].plot;
  }
  // How many columns the temperature curve spans.
  int CurveExtent(const ScreenPicture& picture) const {
    return Extent(picture.ColumnsWith(Plot(picture, kTemperaturePane), kTemperatureLine));
  }
  // The extent once `holds` it.
  int CurveExtentOnce(const std::string& what, const std::function<bool(int extent)>& holds) {
    return CurveExtent(PictureShowing("a curve " + what, [&](const ScreenPicture& picture) {
      return holds(CurveExtent(picture));
    }));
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
    ASSERT_TRUE(Awaits("the save dialog to close", [&] {
      const HWND replace = BoxOf(process.dwProcessId, nullptr, dialog);
      if (replace != nullptr && GetWindow(replace, GW_OWNER) == dialog) {
        PostMessageA(replace, WM_COMMAND, IDYES, 0);
      }
      return !IsWindow(dialog);
    }));
  }
  // How many readings the trend keeps: the lines of its saved file, but
  // the header; -1 when it could not be saved.
  int KeptReadings() {
    const std::string path = TemporaryFile("zv3-trend-kept.csv");
    SaveAs(path);
    if (::testing::Test::HasFatalFailure()) return -1;
    EXPECT_TRUE(Settle());
    const std::string text = Contents(path);
    DeleteFileA(path.c_str());
    return int(std::count(text.begin(), text.end(), '\n')) - 1;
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
  EXPECT_TRUE(Awaits("the main window minimised and the trend hidden",
                     [&] { return IsIconic(main) && !IsWindowVisible(trendWindow); }));
  PostMessageA(main, WM_SYSCOMMAND, SC_RESTORE, 0);
  ASSERT_TRUE(Settle());
  EXPECT_TRUE(Awaits("the main window restored and the trend shown",
                     [&] { return !IsIconic(main) && IsWindowVisible(trendWindow); }));

  // Not modal: the main window goes on working.
  const size_t mark = Mark();
  Connect();
  EXPECT_EQ(Count(Requests(mark), "4:32"), 1);
}

TEST_F(TrendTest, ReadingsDrawBothCurvesInTheirPanesAndAFaultARedBandInBoth) {
  ASSERT_NO_FATAL_FAILURE(StartReadingIntoTheTrend());
  ASSERT_NO_FATAL_FAILURE(AwaitReadings(Mark(), kReadingsOfAPhase));
  ScreenPicture picture = PictureShowing("both curves", [&](const ScreenPicture& shown) {
    return shown.Shows(Plot(shown, kTemperaturePane), kTemperatureLine) &&
           shown.Shows(Plot(shown, kResistancePane), kResistanceLine);
  });
  const trend::Box temperature = Plot(picture, kTemperaturePane);
  const trend::Box resistance = Plot(picture, kResistancePane);
  EXPECT_FALSE(picture.Shows(temperature, kResistanceLine));
  EXPECT_FALSE(picture.Shows(resistance, kTemperatureLine));
  EXPECT_FALSE(picture.Shows(temperature, kFaultRed));

  ASSERT_EQ(sim.Command("broken on"), "ok");
  ASSERT_NO_FATAL_FAILURE(AwaitReadings(Mark(), kReadingsOfAPhase));
  ASSERT_EQ(sim.Command("broken off"), "ok");
  ASSERT_NO_FATAL_FAILURE(AwaitReadings(Mark(), kReadingsOfAPhase));
  // The curves on both sides of the band.
  picture = PictureShowing("the curve after the band", [&](const ScreenPicture& shown) {
    return WidestGap(shown.ColumnsWith(Plot(shown, kTemperaturePane), kTemperatureLine)) >=
           2 * kColumnsPerSecond;
  });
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
}

TEST_F(TrendTest, ASilentTransmitterLeavesAGapAndNoBand) {
  ASSERT_NO_FATAL_FAILURE(StartReadingIntoTheTrend());
  ASSERT_NO_FATAL_FAILURE(AwaitReadings(Mark(), kReadingsOfAPhase));
  ScreenPicture picture = PictureShowing("seconds of the curve", [&](const ScreenPicture& shown) {
    return CurveExtent(shown) >= 2 * kColumnsPerSecond;
  });
  const trend::Box temperature = Plot(picture, kTemperaturePane);
  EXPECT_EQ(WidestGap(picture.ColumnsWith(temperature, kTemperatureLine)), 0);  // unbroken

  ASSERT_EQ(sim.Command("silence on"), "ok");
  ASSERT_NO_FATAL_FAILURE(AwaitReadings(Mark(), kReadingsOfAPhase));
  ASSERT_EQ(sim.Command("silence off"), "ok");
  ASSERT_NO_FATAL_FAILURE(AwaitReadings(Mark(), kReadingsOfAPhase));
  auto gap = [&](const ScreenPicture& shown, trend::Pane pane) {
    const COLORREF line = pane == kTemperaturePane ? kTemperatureLine : kResistanceLine;
    return WidestGap(shown.ColumnsWith(Plot(shown, pane), line));
  };
  picture = PictureShowing("the curves after the gap", [&](const ScreenPicture& shown) {
    return gap(shown, kTemperaturePane) >= 2 * kColumnsPerSecond &&
           gap(shown, kResistancePane) >= 2 * kColumnsPerSecond;
  });
  for (trend::Pane pane : {kTemperaturePane, kResistancePane}) {
    EXPECT_FALSE(picture.Shows(Plot(picture, pane), kFaultRed)) << pane;
  }
}

TEST_F(TrendTest, TheSpanBoxChangesTheTimeAxis) {
  ASSERT_NO_FATAL_FAILURE(StartReadingIntoTheTrend());
  ASSERT_NO_FATAL_FAILURE(AwaitReadings(Mark(), kReadingsOfAPhase));
  Click(Item(kReadCheck));  // the readings stop: each span shows the same ones
  const int minute = CurveExtentOnce("of seconds on the minute's span",
                                     [](int extent) { return extent >= 3 * kColumnsPerSecond; });
  ASSERT_TRUE(ChooseRow(trendWindow, trend::kSpanBox, kHourRow));
  const int hour = CurveExtentOnce("squeezed into the hour's span",
                                   [&](int extent) { return extent >= 1 && extent < minute; });
  ASSERT_TRUE(ChooseRow(trendWindow, trend::kSpanBox, kTenMinutesRow));
  const int tenMinutes = CurveExtentOnce(
      "on the ten minutes' span", [&](int extent) { return extent > hour && extent < minute; });
  EXPECT_GT(minute, 5 * tenMinutes);
}

TEST_F(TrendTest, AnotherTransmitterStartsTheTrendAnewTheSameOneAgainKeepsIt) {
  const size_t mark = Mark();
  ASSERT_NO_FATAL_FAILURE(StartReadingIntoTheTrend());
  ASSERT_NO_FATAL_FAILURE(AwaitReadings(Mark(), kReadingsOfAPhase));
  Click(Item(kReadCheck));
  CurveExtentOnce("of seconds", [](int extent) { return extent >= 3 * kColumnsPerSecond; });
  Connect();  // the same serial number: its reading is kept with the others
  EXPECT_EQ(KeptReadings(), Count(Requests(mark), "4:32"));

  ASSERT_EQ(sim.Command("serial 23050099"), "ok");
  Connect();
  CurveExtentOnce("of its one reading alone",
                  [](int extent) { return extent < kColumnsPerSecond; });
  EXPECT_EQ(KeptReadings(), 1);
  ASSERT_EQ(sim.Command("serial 23050017"), "ok");
}

TEST_F(TrendTest, WmCloseClosesTheTrendAloneAndItOpensAgain) {
  ASSERT_NO_FATAL_FAILURE(StartReadingIntoTheTrend());
  ASSERT_TRUE(Settle());
  PostMessageA(trendWindow, WM_CLOSE, 0, 0);
  ASSERT_TRUE(WaitUntilGone(trendWindow));
  ASSERT_TRUE(Settle());
  EXPECT_TRUE(IsWindow(main));
  // The reading goes on.
  ASSERT_NO_FATAL_FAILURE(AwaitReadings(Mark(), kReadingsOfAPhase + 1));
  // Opened again, it shows the readings made while it was closed.
  trendWindow = OpenTrend();
  ASSERT_NE(trendWindow, nullptr);
  ASSERT_TRUE(ChooseRow(trendWindow, trend::kSpanBox, kMinuteRow));
  CurveExtentOnce("of the seconds it was closed",
                  [](int extent) { return extent >= 4 * kColumnsPerSecond; });
}

TEST_F(TrendTest, SaveWritesEveryKeptReadingAsTheLogsCsv) {
  const size_t mark = Mark();
  ASSERT_NO_FATAL_FAILURE(StartReadingIntoTheTrend());
  ASSERT_NO_FATAL_FAILURE(AwaitReadings(Mark(), kReadingsOfAPhase));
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
  ASSERT_TRUE(Settle());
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
    ASSERT_NO_FATAL_FAILURE(AwaitReadings(Mark(), 1));  // the timer's first
    PostMessageA(ending.toTrend ? trendWindow : main, ending.message, ending.wParam, 0);
    ExpectEndsWithZero();
    EXPECT_FALSE(IsWindow(trendWindow));
    EXPECT_FALSE(IsWindow(main));
  }
}

}  // namespace
