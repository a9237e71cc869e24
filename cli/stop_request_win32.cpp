#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include "cli/console.h"
#include "cli/stop_request.h"

namespace {

// Set by the console's handler thread; a wait in progress ends at once.
HANDLE stopEvent = nullptr;
volatile LONG stopEventType = -1;  // the first one
volatile LONG stopsSeen = 0;
// The notice of the group that runs, read by the handler thread; written
// only while no group is held.
std::string notice;
volatile LONG holding = 0;
volatile LONG noticeTold = 0;

BOOL WINAPI OnConsoleControl(DWORD event) {
  InterlockedCompareExchange(&stopEventType, LONG(event), -1);
  SetEvent(stopEvent);
  if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT) {
    if (InterlockedIncrement(&stopsSeen) >= 2 && holding != 0 &&
        InterlockedExchange(&noticeTold, 1) == 0) {
      PrintErr(notice);
    }
    return TRUE;
  }
  // The console closes, the user logs off or Windows shuts down: the
  // process ends when this returns, so it does not; the command ends at
  // its next check, or Windows ends it after its time-out.
  for (;;)
    Sleep(INFINITE);
}

}  // namespace

void AllowStopRequests() {
  // A process started in a new process group ignores Ctrl-C until it says
  // otherwise.
  SetConsoleCtrlHandler(nullptr, FALSE);
}

void CatchStopRequests() {
  stopEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  SetConsoleCtrlHandler(OnConsoleControl, TRUE);
}

bool StopRequested() {
  return stopEvent != nullptr && WaitForSingleObject(stopEvent, 0) == WAIT_OBJECT_0;
}

std::string StopCause() {
  switch (stopEventType) {
    case -1: return "";
    case CTRL_C_EVENT: return "Ctrl-C";
    case CTRL_BREAK_EVENT: return "Ctrl-Break";
    case CTRL_CLOSE_EVENT: return "the console closing";
    default: return "the end of the session";
  }
}

bool SleepUnlessStopped(uint32_t ms) {
  if (stopEvent == nullptr) {
    Sleep(ms);
    return true;
  }
  return WaitForSingleObject(stopEvent, ms) == WAIT_TIMEOUT;
}

HeldGroup::HeldGroup(const std::string& text) {
  notice = text;
  InterlockedExchange(&noticeTold, 0);
  InterlockedExchange(&holding, 1);
}

HeldGroup::~HeldGroup() { InterlockedExchange(&holding, 0); }
