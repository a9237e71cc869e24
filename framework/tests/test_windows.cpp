/*
 * Holds the one journal that the recording objects append to, and empties the thread's message
 * queue while counting one message number.
 */
#include "framework/tests/test_windows.h"

std::vector<std::string>& Journal() {
  static std::vector<std::string> journal;
  return journal;
}

void ClearJournal() { Journal().clear(); }

int DrainQueue(UINT number) {
  int found = 0;
  MSG message;
  while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (message.message == number) ++found;
    // WM_PAINT stays until the window is painted.
    if (message.message == WM_PAINT) DispatchMessageA(&message);
  }
  return found;
}
