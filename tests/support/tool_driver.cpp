#include "tests/support/tool_driver.h"

#include "tests/support/poll_until.h"

namespace {

constexpr DWORD kStepMs = 20;
constexpr int kBackgroundInset = 4;
// Repeat count 1; for the release also the previous state and the transition bit.
constexpr LPARAM kKeyDown = 1;
constexpr LPARAM kKeyUp = LPARAM(0xC0000001);

}  // namespace

HWND WaitForWindow(const char* caption, DWORD process, DWORD waitMs) {
  HWND found = nullptr;
  WaitUntil(
      [&] {
        for (HWND window = FindWindowA(nullptr, caption); window != nullptr;
             window = FindWindowExA(nullptr, window, nullptr, caption)) {
          DWORD owner = 0;
          GetWindowThreadProcessId(window, &owner);
          if (IsWindowVisible(window) && (process == 0 || owner == process)) {
            found = window;
            return true;
          }
        }
        return false;
      },
      waitMs);
  return found;
}

bool WaitUntilGone(HWND window, DWORD waitMs) {
  return WaitUntil([window] { return !IsWindow(window); }, waitMs);
}

bool WaitUntil(const std::function<bool()>& holds, DWORD waitMs) {
  return PollUntil(holds, waitMs, [] { Sleep(kStepMs); });
}

HWND ControlById(HWND window, int id) { return GetDlgItem(window, id); }

HWND NthControl(HWND window, int n) {
  HWND child = GetWindow(window, GW_CHILD);
  for (; child != nullptr && n > 0; --n)
    child = GetWindow(child, GW_HWNDNEXT);
  return child;
}

// WM_GETTEXT, not GetWindowTextA: for a window of another process that
// only gives the text kept with the window, not a combo box's selection.
std::string TextOf(HWND window) {
  char text[256] = {};
  SendMessageA(window, WM_GETTEXT, sizeof text, LPARAM(text));
  return text;
}

std::string MessageOf(HWND box) {
  std::string message;
  for (HWND child = GetWindow(box, GW_CHILD); child != nullptr;
       child = GetWindow(child, GW_HWNDNEXT)) {
    if (TextOf(child).size() > message.size()) message = TextOf(child);
  }
  return message;
}

int SelectedRow(HWND box) { return int(SendMessageA(box, CB_GETCURSEL, 0, 0)); }

bool ChooseRow(HWND parent, int id, int row, bool wait) {
  HWND box = GetDlgItem(parent, id);
  if (SendMessageA(box, CB_SETCURSEL, WPARAM(row), 0) < 0 && row >= 0) return false;
  const WPARAM notice = MAKEWPARAM(id, CBN_SELCHANGE);
  if (wait) {
    SendMessageA(parent, WM_COMMAND, notice, LPARAM(box));
  } else {
    PostMessageA(parent, WM_COMMAND, notice, LPARAM(box));
  }
  return true;
}

bool ChooseText(HWND parent, int id, const char* text, bool wait) {
  HWND box = GetDlgItem(parent, id);
  const int row = int(SendMessageA(box, CB_FINDSTRINGEXACT, WPARAM(-1), LPARAM(text)));
  return row >= 0 && ChooseRow(parent, id, row, wait);
}

// Sent rather than posted, so that it is dealt with when this returns; the
// tool's loop would hand these keys to the control all the same (a combo
// box asks the dialog manager for its arrow keys).
void PressKey(HWND control, WPARAM key) {
  SendMessageA(control, WM_KEYDOWN, key, kKeyDown);
  SendMessageA(control, WM_KEYUP, key, kKeyUp);
}

void PostKey(HWND control, WPARAM key) {
  PostMessageA(control, WM_KEYDOWN, key, kKeyDown);
  PostMessageA(control, WM_KEYUP, key, kKeyUp);
}

void Click(HWND button, bool wait) {
  if (wait) {
    SendMessageA(button, BM_CLICK, 0, 0);
  } else {
    PostMessageA(button, BM_CLICK, 0, 0);
  }
}

COLORREF BackgroundOf(HWND control) {
  RECT bounds;
  GetWindowRect(control, &bounds);
  HDC screen = GetDC(nullptr);
  const COLORREF colour =
      GetPixel(screen, bounds.left + kBackgroundInset, (bounds.top + bounds.bottom) / 2);
  ReleaseDC(nullptr, screen);
  return colour;
}
