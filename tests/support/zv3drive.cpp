// zv3drive: acts on a running "ZV3 config" window as a user would, for
// scripts that show the tool at work (screenshots, the demo run, the soak).
//
//   zv3drive wait                 until the main window shows (up to 30 s)
//   zv3drive port NAME            choose the port NAME
//   zv3drive read                 click "Číst"
//   zv3drive settings             click "..." (returns at once; the dialog stays open)
//   zv3drive close-dialog         close the "MODBUS RTU" dialog (returns once it is gone)
//   zv3drive quit                 close the main window (refused while the dialog or a
//                                 message box of the tool is open)
//   zv3drive rect [dialog]        print the window's screen rectangle: x y width height
//   zv3drive text ID|#N           print a control's text (#N: the N-th control)
//   zv3drive resources            print the tool's windows and GDI and USER objects:
//                                 "windows N gdi G user U" (0 where Wine does not count)
//   zv3drive time-port NAME       choose the port and print how long the tool took
//                                 to connect and read back, in ms
//   zv3drive reach-at ROW         in the "..." dialog, choose baud row ROW and OK
//   zv3drive trend [ROW]          open "Průběh měření" from the system menu (returns once
//                                 it shows) and choose span row ROW in it
//   zv3drive match [R0 A B C FROM TO]
//                                 open "Přizpůsobení čidla" from the system menu (returns
//                                 once it shows) and type the values given into its edits,
//                                 in this order (those not given keep what it opens with)
//   zv3drive close-match          close the "Přizpůsobení čidla" dialog as "Zrušit" does
//                                 (returns once it is gone)
//
// Exit code 0 on success, 1 when the window or control is not there.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "config/trend_layout.h"
#include "resources/resource_ids.h"
#include "tests/support/tool_driver.h"

namespace {

struct WindowCount {
  DWORD process;
  int windows;
};

BOOL CALLBACK CountChild(HWND, LPARAM param) {
  ++reinterpret_cast<WindowCount*>(param)->windows;
  return TRUE;
}

BOOL CALLBACK CountTopLevel(HWND window, LPARAM param) {
  auto* count = reinterpret_cast<WindowCount*>(param);
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  if (owner == count->process) {
    ++count->windows;
    EnumChildWindows(window, CountChild, param);
  }
  return TRUE;
}

void PrintResources(HWND main) {
  WindowCount count = {0, 0};
  GetWindowThreadProcessId(main, &count.process);
  EnumWindows(CountTopLevel, reinterpret_cast<LPARAM>(&count));
  DWORD gdi = 0, user = 0;
  if (HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, count.process)) {
    gdi = GetGuiResources(process, GR_GDIOBJECTS);
    user = GetGuiResources(process, GR_USEROBJECTS);
    CloseHandle(process);
  }
  std::printf("windows %d gdi %lu user %lu\n", count.windows, gdi, user);
}

bool Is(const char* command, const char* name) { return std::strcmp(command, name) == 0; }

// The window a command acts on.
const char* CaptionFor(const char* command, int argc) {
  if (Is(command, "close-dialog") || (Is(command, "rect") && argc > 2)) return tool::kDialogCaption;
  if (Is(command, "close-match")) return tool::kSensorMatchCaption;
  return tool::kMainCaption;
}

// The matching dialog's edits, in the order a certificate's values are given.
constexpr int kMatchValueIds[] = {ZV3_MATCH_R0, ZV3_MATCH_A,   ZV3_MATCH_B,
                                  ZV3_MATCH_C,  ZV3_MATCH_LOW, ZV3_MATCH_HIGH};

// Sent, as a user's typing ends: once it returns, the dialog has dealt with
// the edit's change.
bool TypeValues(HWND dialog, char** values, int count) {
  for (int k = 0; k < count && k < int(std::size(kMatchValueIds)); ++k) {
    if (SendDlgItemMessageA(dialog, kMatchValueIds[k], WM_SETTEXT, 0, LPARAM(values[k])) == 0)
      return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr,
                 "usage: zv3drive wait|port NAME|read|settings|close-dialog|quit|rect [dialog]|"
                 "text ID|resources|time-port NAME|trend [ROW]|match [R0 A B C FROM TO]|"
                 "close-match\n");
    return 2;
  }
  const char* command = argv[1];
  HWND window = WaitForWindow(CaptionFor(command, argc));
  if (window == nullptr) {
    std::fprintf(stderr, "zv3drive: no window\n");
    return 1;
  }
  if ((Is(command, "port") || Is(command, "time-port")) && argc > 2) {
    const DWORD start = GetTickCount();
    if (!ChooseText(window, tool::kPortBox, argv[2])) return 1;
    if (Is(command, "time-port")) std::printf("%lu\n", GetTickCount() - start);
  } else if (Is(command, "read")) {
    Click(ControlById(window, tool::kReadCheck));
  } else if (Is(command, "settings")) {
    Click(ControlById(window, tool::kCommSettingsButton), false);
  } else if (Is(command, "quit")) {
    PostMessageA(window, WM_CLOSE, 0, 0);
  } else if (Is(command, "close-dialog") || Is(command, "close-match")) {
    PostMessageA(window, WM_CLOSE, 0, 0);
    // The main window closes only once the dialog's loop has returned.
    if (!WaitUntilGone(window)) return 1;
  } else if (Is(command, "rect")) {
    RECT bounds;
    GetWindowRect(window, &bounds);
    std::printf("%ld %ld %ld %ld\n", bounds.left, bounds.top, bounds.right - bounds.left,
                bounds.bottom - bounds.top);
  } else if (Is(command, "text") && argc > 2) {
    HWND control = argv[2][0] == '#' ? NthControl(window, std::atoi(argv[2] + 1))
                                     : ControlById(window, std::atoi(argv[2]));
    if (control == nullptr) return 1;
    std::printf("%s\n", TextOf(control).c_str());
  } else if (Is(command, "reach-at") && argc > 2) {
    Click(ControlById(window, tool::kCommSettingsButton), false);
    HWND dialog = WaitForWindow(tool::kDialogCaption);
    if (dialog == nullptr) return 1;
    SendDlgItemMessageA(dialog, ZV3_COMM_BAUD, CB_SETCURSEL, WPARAM(std::atoi(argv[2])), 0);
    PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                 LPARAM(GetDlgItem(dialog, IDOK)));
    if (!WaitUntilGone(dialog)) return 1;
  } else if (Is(command, "trend")) {
    PostMessageA(window, WM_SYSCOMMAND, tool::kTrendCommand, 0);
    HWND trendWindow = WaitForWindow(tool::kTrendCaption);
    if (trendWindow == nullptr) return 1;
    if (argc > 2 && !ChooseRow(trendWindow, trend::kSpanBox, std::atoi(argv[2]))) return 1;
  } else if (Is(command, "match")) {
    PostMessageA(window, WM_SYSCOMMAND, tool::kSensorMatchCommand, 0);
    HWND dialog = WaitForWindow(tool::kSensorMatchCaption);
    if (dialog == nullptr || !TypeValues(dialog, argv + 2, argc - 2)) return 1;
  } else if (Is(command, "resources")) {
    PrintResources(window);
  } else if (!Is(command, "wait")) {
    std::fprintf(stderr, "zv3drive: unknown command %s\n", command);
    return 2;
  }
  return 0;
}
