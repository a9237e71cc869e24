#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include "cli/stop_request.h"

namespace {

// Set by the console's handler thread; a wait in progress ends at once.
HANDLE stopEvent = nullptr;

BOOL WINAPI OnConsoleControl(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
  SetEvent(stopEvent);
  return TRUE;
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

bool SleepUnlessStopped(uint32_t ms) {
  if (stopEvent == nullptr) {
    Sleep(ms);
    return true;
  }
  return WaitForSingleObject(stopEvent, ms) == WAIT_TIMEOUT;
}
