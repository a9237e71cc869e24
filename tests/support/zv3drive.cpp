// zv3drive: acts on a running "ZV3 config" window as a user would, for
// scripts that show the tool at work (screenshots, the demo run).
//
//   zv3drive wait                 until the main window shows (up to 30 s)
//   zv3drive port NAME            choose the port NAME
//   zv3drive read                 click "Číst"
//   zv3drive settings             click "..." (returns at once; the dialog stays open)
//   zv3drive close-dialog         close the "MODBUS RTU" dialog
//   zv3drive quit                 close the main window
//   zv3drive rect [dialog]        print the window's screen rectangle: x y width height
//   zv3drive text ID_OR_INDEX     print a control's text (#n: the n-th control)
//   zv3drive resources            print the tool's windows and GDI and USER objects:
//                                 "windows N gdi G user U" (0 where Wine does not count)
//
// Exit code 0 on success, 1 when the window or control is not there.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr char kMainCaption[] = "ZV3 config";
constexpr char kDialogCaption[] = "MODBUS RTU";
constexpr int kPortBox = 101;
constexpr int kSettingsButton = 102;
constexpr int kReadCheck = 112;
constexpr int kWaitSteps = 300;
constexpr DWORD kStepMs = 100;

HWND Find(const char* caption) {
  for (int i = 0; i < kWaitSteps; ++i) {
    HWND window = FindWindowA(nullptr, caption);
    if (window != nullptr && IsWindowVisible(window)) return window;
    Sleep(kStepMs);
  }
  return nullptr;
}

HWND Control(HWND main, const char* which) {
  if (which[0] != '#') return GetDlgItem(main, std::atoi(which));
  HWND child = GetWindow(main, GW_CHILD);
  for (int n = std::atoi(which + 1); child != nullptr && n > 0; --n) {
    child = GetWindow(child, GW_HWNDNEXT);
  }
  return child;
}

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

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr,
                 "usage: zv3drive wait|port NAME|read|settings|close-dialog|quit|rect|text ID\n");
    return 2;
  }
  const char* command = argv[1];
  const bool onDialog =
      std::strcmp(command, "close-dialog") == 0 || (std::strcmp(command, "rect") == 0 && argc > 2);
  HWND window = Find(onDialog ? kDialogCaption : kMainCaption);
  if (window == nullptr) {
    std::fprintf(stderr, "zv3drive: no window\n");
    return 1;
  }
  if (std::strcmp(command, "port") == 0 && argc > 2) {
    HWND box = GetDlgItem(window, kPortBox);
    if (SendMessageA(box, CB_SELECTSTRING, WPARAM(-1), LPARAM(argv[2])) < 0) return 1;
    SendMessageA(window, WM_COMMAND, MAKEWPARAM(kPortBox, CBN_SELCHANGE), LPARAM(box));
  } else if (std::strcmp(command, "read") == 0) {
    SendMessageA(GetDlgItem(window, kReadCheck), BM_CLICK, 0, 0);
  } else if (std::strcmp(command, "settings") == 0) {
    PostMessageA(GetDlgItem(window, kSettingsButton), BM_CLICK, 0, 0);
  } else if (std::strcmp(command, "quit") == 0) {
    PostMessageA(window, WM_CLOSE, 0, 0);
  } else if (std::strcmp(command, "close-dialog") == 0) {
    PostMessageA(window, WM_CLOSE, 0, 0);
  } else if (std::strcmp(command, "rect") == 0) {
    RECT bounds;
    GetWindowRect(window, &bounds);
    std::printf("%ld %ld %ld %ld\n", bounds.left, bounds.top, bounds.right - bounds.left,
                bounds.bottom - bounds.top);
  } else if (std::strcmp(command, "text") == 0 && argc > 2) {
    HWND control = Control(window, argv[2]);
    if (control == nullptr) return 1;
    char text[256] = {};
    GetWindowTextA(control, text, sizeof text);
    std::printf("%s\n", text);
  } else if (std::strcmp(command, "resources") == 0) {
    PrintResources(window);
  } else if (std::strcmp(command, "wait") != 0) {
    std::fprintf(stderr, "zv3drive: unknown command %s\n", command);
    return 2;
  }
  return 0;
}
