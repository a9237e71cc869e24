#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <algorithm>

#include "platform/console.h"
#include "platform/stop_request.h"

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

// The write of the main thread that the watchdog may cancel. The lock is
// held while the watchdog cancels, so that a cancel meant for one write
// never hits the next.
constexpr DWORD kWatchMs = 20;
// Once a stop is asked for, a write that lasts longer is cancelled.
constexpr ULONGLONG kStopGraceMs = 100;
HANDLE mainThread = nullptr;
DWORD mainThreadId = 0;
CRITICAL_SECTION writeLock;
ULONGLONG writeStart = 0;  // 0: none in progress
int writeStallMs = -1;
bool writeStalled = false;

DWORD WINAPI WatchWrites(LPVOID) {
  for (;;) {
    Sleep(kWatchMs);
    EnterCriticalSection(&writeLock);
    if (writeStart != 0) {
      const ULONGLONG lasted = GetTickCount64() - writeStart;
      // A write that is not to wait still takes a moment.
      const bool stalled =
          writeStallMs >= 0 && lasted > std::max(ULONGLONG(writeStallMs), ULONGLONG(kWatchMs));
      if (stalled || (StopRequested() && lasted > kStopGraceMs)) {
        writeStalled = stalled && !StopRequested();
        CancelSynchronousIo(mainThread);
      }
    }
    LeaveCriticalSection(&writeLock);
  }
}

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
  InitializeCriticalSection(&writeLock);
  if (DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &mainThread, 0,
                      FALSE, DUPLICATE_SAME_ACCESS)) {
    mainThreadId = GetCurrentThreadId();
    CloseHandle(CreateThread(nullptr, 0, WatchWrites, nullptr, 0, nullptr));
  }
  SetConsoleCtrlHandler(OnConsoleControl, TRUE);
}

WriteInProgress::WriteInProgress(int stallMs) {
  mine = mainThreadId != 0 && GetCurrentThreadId() == mainThreadId;
  if (!mine) return;
  EnterCriticalSection(&writeLock);
  writeStart = GetTickCount64();
  writeStallMs = stallMs;
  writeStalled = false;
  LeaveCriticalSection(&writeLock);
}

WriteInProgress::~WriteInProgress() {
  if (!mine) return;
  EnterCriticalSection(&writeLock);
  writeStart = 0;
  LeaveCriticalSection(&writeLock);
}

bool WriteInProgress::Stalled() const {
  if (!mine) return false;
  EnterCriticalSection(&writeLock);
  const bool stalled = writeStalled;
  LeaveCriticalSection(&writeLock);
  return stalled;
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
