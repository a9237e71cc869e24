/*
 * One global request is filled in before its timer starts, and the timer's callback uses it up.
 */
#include "tests/support/window_shows.h"

namespace {

constexpr UINT kLookEveryMs = 20;

struct Pending {
  std::string caption;
  std::function<void(HWND)> actions;
  UINT_PTR timer = 0;
};
Pending pending;

void CALLBACK LookForWindow(HWND, UINT, UINT_PTR, DWORD) {
  HWND window = FindWindowA(nullptr, pending.caption.c_str());
  if (window == nullptr || !IsWindowVisible(window)) return;
  // Timer stopped and actions moved out first: they may run a modal loop that dispatches timers,
  // or refill `pending` themselves.
  KillTimer(nullptr, pending.timer);
  pending.timer = 0;
  auto actions = std::move(pending.actions);
  actions(window);
}

}  // namespace

void WhenWindowShows(const std::string& caption, std::function<void(HWND)> actions) {
  pending.caption = caption;
  pending.actions = std::move(actions);
  pending.timer = SetTimer(nullptr, 0, kLookEveryMs, LookForWindow);
}
