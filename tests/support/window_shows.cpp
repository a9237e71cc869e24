/*
 * Polls with thread timers, whose callbacks run on this thread while it dispatches messages, so
 * `pending` and `watch` need no lock. WhenWindowShows arms a timer that ends itself at the first
 * visible match. MessagesShownDuring keeps one running around the action, and its callback records
 * and closes each new dialog. Each state exists once, so only one wait and one watch can be under
 * way at a time.
 */
#include "tests/support/window_shows.h"

#include <set>

namespace {

constexpr UINT kLookEveryMs = 20;
constexpr char kDialogClass[] = "#32770";

struct Pending {
  std::string caption;
  std::function<void(HWND)> actions;
  UINT_PTR timer = 0;
};
Pending pending;

void CALLBACK LookForWindow(HWND, UINT, UINT_PTR, DWORD) {
  HWND window = FindWindowA(nullptr, pending.caption.c_str());
  if (window == nullptr || !IsWindowVisible(window)) return;
  // Disarmed and moved out before the call: `actions` may run a modal loop that dispatches timers,
  // or call WhenWindowShows and refill `pending`.
  KillTimer(nullptr, pending.timer);
  pending.timer = 0;
  auto actions = std::move(pending.actions);
  actions(window);
}

constexpr int kMessageTextId = 0xFFFF;  // the static text of a message box

struct Watch {
  std::set<HWND> seen;
  std::vector<ShownMessage> boxes;
};
Watch watch;

BOOL CALLBACK CloseIfBox(HWND window, LPARAM) {
  char className[16] = {};
  GetClassNameA(window, className, sizeof className);
  // TRUE goes on to the next window; FALSE would end the enumeration.
  if (!IsWindowVisible(window) || std::string(className) != kDialogClass) return TRUE;
  // Seen again while it goes.
  if (!watch.seen.insert(window).second) return TRUE;
  char caption[128] = {};
  GetWindowTextA(window, caption, sizeof caption);
  char text[1024] = {};
  GetDlgItemTextA(window, kMessageTextId, text, sizeof text);
  watch.boxes.push_back({caption, text});
  // Posted, so the box closes from its own loop, after its texts are read.
  PostMessageA(window, WM_CLOSE, 0, 0);
  return TRUE;
}

void CALLBACK LookForBoxes(HWND, UINT, UINT_PTR, DWORD) {
  EnumThreadWindows(GetCurrentThreadId(), CloseIfBox, 0);
}

}  // namespace

void WhenWindowShows(const std::string& caption, std::function<void(HWND)> actions) {
  pending.caption = caption;
  pending.actions = std::move(actions);
  // Without a window, SetTimer ignores the id 0 and returns a new one, which KillTimer needs.
  pending.timer = SetTimer(nullptr, 0, kLookEveryMs, LookForWindow);
}

std::vector<ShownMessage> MessagesShownDuring(const std::function<void()>& action) {
  watch = {};
  // A box shows in a modal loop of its own, which dispatches this timer.
  const UINT_PTR timer = SetTimer(nullptr, 0, kLookEveryMs, LookForBoxes);
  action();
  KillTimer(nullptr, timer);
  return watch.boxes;
}

std::vector<std::string> BoxesShownDuring(const std::function<void()>& action) {
  std::vector<std::string> captions;
  for (const ShownMessage& box : MessagesShownDuring(action))
    captions.push_back(box.caption);
  return captions;
}
