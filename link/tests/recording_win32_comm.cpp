/*
 * Plays one serial port from the shared RecordingComm, which holds the script, the call log and
 * the clock. Write puts the scripted reply in `pending` with its arrival time; Read hands it over
 * and moves the clock to that arrival, or finds nothing and moves it to the end of the time-out
 * SetTimeouts stored. A scripted read failure takes two calls: Read reports it and ClearError
 * takes it off the queue. The state outlives a test, so Reset has to run between tests.
 */
#include "link/tests/recording_win32_comm.h"

#include <algorithm>

#include "link/monotonic_clock.h"
#include "link/tests/system_tick.h"
#include "runtime/time_units.h"

namespace {

HANDLE const kPortHandle = reinterpret_cast<HANDLE>(0x4321);

RecordingComm& Comm() { return RecordingComm::Get(); }

// The reference points into `calls` and holds only until the next Record, whose push_back may move
// the elements.
CommCall& Record(CommCall::Kind kind) {
  CommCall call;
  call.kind = kind;
  call.atUs = call.doneUs = Comm().nowUs;
  Comm().calls.push_back(call);
  return Comm().calls.back();
}

// The code stays until the next failure: a call that succeeds does not clear it.
BOOL Fail(DWORD error) {
  Comm().lastError = error;
  return FALSE;
}

}  // namespace

RecordingComm& RecordingComm::Get() {
  static RecordingComm comm;
  return comm;
}

void RecordingComm::Reset() {
  *this = RecordingComm();
  driverState.DCBlength = sizeof(DCB);
  driverState.BaudRate = 9600;
  driverState.ByteSize = 8;
  driverState.XonChar = 0x11;
  driverState.XoffChar = 0x13;
}

std::vector<CommCall> RecordingComm::Of(CommCall::Kind kind) const {
  std::vector<CommCall> found;
  for (const CommCall& call : calls) {
    if (call.kind == kind) found.push_back(call);
  }
  return found;
}

int64_t MonotonicUs() { return Comm().nowUs; }

void SleepUntilUs(int64_t untilUs) { Comm().nowUs = std::max(Comm().nowUs, untilUs); }

namespace win32_comm {

HANDLE OpenDevice(const char*) {
  Record(CommCall::kOpen);
  if (Comm().openError != 0) {
    Fail(Comm().openError);
    return INVALID_HANDLE_VALUE;
  }
  return kPortHandle;
}

BOOL CloseDevice(HANDLE) {
  Record(CommCall::kClose);
  return TRUE;
}

BOOL GetState(HANDLE, DCB* dcb) {
  Record(CommCall::kGetState);
  if (Comm().getStateError != 0) return Fail(Comm().getStateError);
  *dcb = Comm().driverState;
  return TRUE;
}

BOOL SetState(HANDLE, DCB* dcb) {
  Record(CommCall::kSetState).dcb = *dcb;
  if (Comm().setStateError != 0) return Fail(Comm().setStateError);
  if (Comm().refusesRtsToggle && dcb->fRtsControl == RTS_CONTROL_TOGGLE) {
    return Fail(ERROR_INVALID_PARAMETER);
  }
  // Copied before the overwrite, so that `keeps` can put back single fields. The refusals above
  // return first and leave the old state.
  const DCB was = Comm().driverState;
  Comm().driverState = *dcb;
  if (Comm().keeps) Comm().keeps(Comm().driverState, was);
  if (Comm().failsAfterApplying) return Fail(ERROR_INVALID_PARAMETER);
  return TRUE;
}

BOOL SetTimeouts(HANDLE, COMMTIMEOUTS* timeouts) {
  Record(CommCall::kSetTimeouts).timeouts = *timeouts;
  Comm().timeouts = *timeouts;
  return TRUE;
}

BOOL Read(HANDLE, void* buffer, DWORD count, DWORD* done) {
  RecordingComm& comm = Comm();
  CommCall& call = Record(CommCall::kRead);
  call.count = count;
  *done = 0;
  const COMMTIMEOUTS& t = comm.timeouts;
  // 8 bytes at 2 ms each and a constant of 10 ms give 26 ms. The product is taken in 64 bits, as
  // two DWORDs could wrap.
  const int64_t totalUs =
      (int64_t(t.ReadTotalTimeoutMultiplier) * count + t.ReadTotalTimeoutConstant) * kUsPerMs;
  int64_t endUs = comm.nowUs + totalUs;
  // MAXDWORD between bytes and no total: at once, with what is there.
  const bool immediate = t.ReadIntervalTimeout == MAXDWORD && totalUs == 0;
  if (!comm.readFailures.empty() && !immediate) {
    // The failure stays queued until ClearError, so another waiting read before that fails the
    // same way. The clock does not move.
    const DWORD error = comm.readFailures.front().error;
    return Fail(error);
  }
  if (comm.tickUs > 0 && !immediate) {
    endUs = TickEndUs(comm.nowUs, endUs, comm.tickUs);
  }
  // A reply due exactly at the end still counts. Fewer bytes than asked for end the read too; of 8
  // pending bytes a read of 5 leaves 3, which the next read gets without waiting.
  if (!comm.pending.empty() && comm.pendingAtUs <= endUs) {
    const DWORD take = std::min<DWORD>(count, DWORD(comm.pending.size()));
    std::copy_n(comm.pending.begin(), take, static_cast<uint8_t*>(buffer));
    comm.pending.erase(comm.pending.begin(), comm.pending.begin() + take);
    *done = take;
    comm.nowUs = std::max(comm.nowUs, comm.pendingAtUs);
  } else {
    comm.nowUs = endUs;
  }
  comm.calls.back().doneUs = comm.nowUs;
  return TRUE;
}

BOOL Write(HANDLE, const void*, DWORD count, DWORD* done) {
  Record(CommCall::kWrite).count = count;
  *done = count;
  // Unread bytes of an earlier reply are lost here. The write itself takes no time on the clock.
  Comm().pending = Comm().reply;
  Comm().pendingAtUs = Comm().nowUs + Comm().replyDelayUs;
  return TRUE;
}

BOOL ClearError(HANDLE, DWORD* errors, COMSTAT* status) {
  RecordingComm& comm = Comm();
  Record(CommCall::kClearError);
  *errors = 0;
  *status = COMSTAT();
  if (comm.readFailures.empty()) return TRUE;
  const ReadFailure failure = comm.readFailures.front();
  comm.readFailures.pop_front();
  // The entry is already popped, so the next waiting read goes on to the next failure or the
  // reply.
  if (failure.clearError != 0) return Fail(failure.clearError);
  *errors = failure.lineErrors;
  return TRUE;
}

BOOL Purge(HANDLE, DWORD flags) {
  Record(CommCall::kPurge).count = flags;
  // Either flag drops the whole reply, even one still on its way.
  if (flags & (PURGE_RXCLEAR | PURGE_RXABORT)) Comm().pending.clear();
  return TRUE;
}

BOOL EscapeFunction(HANDLE, DWORD function) {
  Record(CommCall::kEscape).count = function;
  return TRUE;
}

DWORD LastError() { return Comm().lastError; }

bool UnderWine() { return Comm().wine; }

UINT BeginTimerPeriod(UINT ms) {
  Record(CommCall::kBeginPeriod).count = ms;
  ++Comm().timerPeriods;
  return 0;
}

UINT EndTimerPeriod(UINT ms) {
  Record(CommCall::kEndPeriod).count = ms;
  --Comm().timerPeriods;
  return 0;
}

}  // namespace win32_comm
