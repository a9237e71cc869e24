// A link-time stand-in for the Win32 calls of the serial backend
// (link/win32_comm.h): it records each call and answers as Windows
// documents, with the failures of real drivers that Wine never shows. The
// clock (MonotonicUs) is its own and moves only when a read waits or the
// master sleeps.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <vector>

#include "link/win32_comm.h"
#include "tests/support/modbus_frames.h"

struct CommCall {
  enum Kind {
    kOpen,
    kClose,
    kGetState,
    kSetState,
    kSetTimeouts,
    kRead,
    kWrite,
    kClearError,
    kPurge,
    kEscape,
    kBeginPeriod,
    kEndPeriod
  };
  Kind kind;
  DCB dcb = {};                  // as set, for kSetState
  COMMTIMEOUTS timeouts = {};    // as set, for kSetTimeouts
  DWORD count = 0;               // bytes asked for, the timer period or the escape function
  int64_t atUs = 0, doneUs = 0;  // the clock when it began and returned
};

// A ReadFile that fails, and what ClearCommError then answers.
struct ReadFailure {
  DWORD error = 0;       // GetLastError after ReadFile
  DWORD clearError = 0;  // ClearCommError fails with this; 0: it succeeds
  DWORD lineErrors = 0;  // the CE_* flags it reports
};

class RecordingComm {
 public:
  static RecordingComm& Get();
  // Forgets everything: a port whose driver takes every setting.
  void Reset();

  std::vector<CommCall> calls;
  std::vector<CommCall> Of(CommCall::Kind kind) const;

  // What GetCommState reports before the first SetCommState.
  DCB driverState = {};
  DWORD openError = 0;      // CreateFile fails with it
  DWORD getStateError = 0;  // GetCommState fails with it
  DWORD setStateError = 0;  // SetCommState fails with it
  // SetCommState applies the DCB and yet fails with
  // ERROR_INVALID_PARAMETER, as Wine does on a pseudo-terminal.
  bool failsAfterApplying = false;
  // With failsAfterApplying: puts back what the driver did not take of
  // the DCB (`was`: its state before), such as the parity on Wine's
  // pseudo-terminals.
  std::function<void(DCB& now, const DCB& was)> keeps;
  // SetCommState refuses a DCB with RTS_CONTROL_TOGGLE, as drivers that
  // cannot switch RTS by themselves do, and takes none of it.
  bool refusesRtsToggle = false;
  // What wine_get_version in ntdll.dll tells: the program runs on Wine.
  bool wine = false;
  // The next reads that wait fail so, one each, before any byte is read
  // (a read that returns at once with what is there does not).
  std::deque<ReadFailure> readFailures;
  // Every write is answered with this, `replyDelayUs` after it.
  Bytes reply;
  int64_t replyDelayUs = 0;
  // Time-outs end on this tick: a read returns at the last tick before
  // its time-out, though not before the next tick after it began.
  int64_t tickUs = 0;

  int64_t nowUs = 0;
  DWORD lastError = 0;
  COMMTIMEOUTS timeouts = {};
  Bytes pending;            // of the reply, arrived or on its way
  int64_t pendingAtUs = 0;  // when it arrives
  int timerPeriods = 0;     // begun and not ended
};
