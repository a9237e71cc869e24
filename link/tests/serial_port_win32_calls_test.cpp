// The Win32 backend and the master over it, against a stand-in for the
// system calls that answers as Windows documents: what a DCB carries, a
// driver that refuses it, line errors and a pulled adapter, and time-outs
// on the system tick.
#include <gtest/gtest.h>

#include <functional>

#include "link/modbus_master.h"
#include "link/serial_line.h"
#include "link/tests/recording_win32_comm.h"
#include "runtime/time_units.h"

namespace {

constexpr int64_t kTickUs = 15625;  // the default system tick

class Win32CallsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    comm().Reset();
    ASSERT_TRUE(master.Open("\\\\.\\COM3"));
  }
  static RecordingComm& comm() { return RecordingComm::Get(); }
  bool ReadOne(uint16_t& word) { return master.ReadInputRegisters(1, 4, 1, &word); }

  SerialLine serialLine;
  ModbusMaster master{serialLine};
};

TEST_F(Win32CallsTest, TheDcbSentRaisesDtrAndRtsAsAskedAndNeverAbortsOnError) {
  // A driver left with flow control, fAbortOnError and equal XON and XOFF
  // characters by another program.
  comm().driverState.fOutxCtsFlow = 1;
  comm().driverState.fOutX = 1;
  comm().driverState.fAbortOnError = 1;
  comm().driverState.fDtrControl = DTR_CONTROL_HANDSHAKE;
  comm().driverState.XonChar = comm().driverState.XoffChar = 0;
  const struct {
    RtsMode mode;
    DWORD rts;
  } cases[] = {{RtsMode::kOn, RTS_CONTROL_ENABLE},
               {RtsMode::kOff, RTS_CONTROL_DISABLE},
               {RtsMode::kSend, RTS_CONTROL_DISABLE},
               {RtsMode::kToggle, RTS_CONTROL_TOGGLE}};
  for (const auto& c : cases) {
    SCOPED_TRACE(int(c.mode));
    master.SetRts(c.mode);
    ASSERT_TRUE(master.Configure(38400, ODDPARITY));
    const DCB dcb = comm().Of(CommCall::kSetState).back().dcb;
    EXPECT_EQ(dcb.BaudRate, 38400u);
    EXPECT_EQ(dcb.ByteSize, 8);
    EXPECT_EQ(dcb.Parity, ODDPARITY);
    EXPECT_EQ(dcb.StopBits, ONESTOPBIT);
    EXPECT_EQ(dcb.fBinary, 1u);
    EXPECT_EQ(dcb.fParity, 0u);
    EXPECT_EQ(dcb.fOutxCtsFlow, 0u);
    EXPECT_EQ(dcb.fOutX, 0u);
    EXPECT_EQ(dcb.fAbortOnError, 0u);
    EXPECT_EQ(dcb.fDtrControl, DWORD(DTR_CONTROL_ENABLE));
    EXPECT_EQ(dcb.fRtsControl, c.rts);
    EXPECT_NE(dcb.XonChar, dcb.XoffChar);
  }
}

TEST_F(Win32CallsTest, ARefusedSettingFailsTheConfigureAndSendsNothing) {
  const struct {
    DWORD getError, setError;
  } cases[] = {{0, ERROR_GEN_FAILURE}, {0, ERROR_INVALID_PARAMETER}, {ERROR_GEN_FAILURE, 0}};
  comm().driverState.BaudRate = 4800;  // what a refusing driver keeps
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.getError << " " << c.setError);
    comm().getStateError = c.getError;
    comm().setStateError = c.setError;
    comm().calls.clear();
    EXPECT_FALSE(master.Configure(19200, EVENPARITY));
    EXPECT_EQ(master.PortState().kind, PortError::kSettingsRefused);
    EXPECT_EQ(DWORD(master.PortState().code), c.getError + c.setError);
    EXPECT_TRUE(comm().Of(CommCall::kSetTimeouts).empty());
    uint16_t word = 0;
    EXPECT_FALSE(ReadOne(word));
    EXPECT_EQ(master.LastFailure().kind, RequestFailure::kNotSetUp);
    EXPECT_TRUE(comm().Of(CommCall::kWrite).empty());
  }
  comm().getStateError = comm().setStateError = 0;
  EXPECT_TRUE(master.Configure(19200, EVENPARITY));
  EXPECT_EQ(master.PortState().kind, PortError::kNone);
}

// SetCommState failing with ERROR_INVALID_PARAMETER for a DCB applied all
// the same, as Wine does on a pseudo-terminal, whose parity does not take:
// the read-back says whether all that was asked for holds, and only under
// Wine is a parity that did not take excused.
TEST_F(Win32CallsTest, AFailedSetCommStateCountsAsTakenOnlyWhenAllItAskedForHolds) {
  using Keep = std::function<void(DCB&, const DCB&)>;
  const Keep none;
  const Keep parity = [](DCB& now, const DCB& was) { now.Parity = was.Parity; };
  const Keep stopBits = [](DCB& now, const DCB& was) { now.StopBits = was.StopBits; };
  const Keep dtr = [](DCB& now, const DCB& was) { now.fDtrControl = was.fDtrControl; };
  const Keep rts = [](DCB& now, const DCB& was) { now.fRtsControl = was.fRtsControl; };
  const Keep rate = [](DCB& now, const DCB& was) { now.BaudRate = was.BaudRate; };
  const struct {
    const char* name;
    Keep keeps;
    bool wine;
    bool taken;
  } cases[] = {
      {"all applied", none, false, true},
      {"all applied, on Wine", none, true, true},
      {"the parity kept, on Wine", parity, true, true},
      {"the parity kept", parity, false, false},
      {"the stop bits kept", stopBits, false, false},
      {"DTR kept", dtr, false, false},
      {"RTS kept", rts, false, false},
      {"RTS kept, on Wine", rts, true, false},
      {"the rate kept, on Wine", rate, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    comm().Reset();
    comm().wine = c.wine;
    // What another program left: odd parity, two stop bits, DTR and RTS
    // handshaking; this port, once opened, asks for another parity as
    // well on its second configure.
    comm().driverState.Parity = ODDPARITY;
    comm().driverState.StopBits = TWOSTOPBITS;
    comm().driverState.fDtrControl = DTR_CONTROL_HANDSHAKE;
    comm().driverState.fRtsControl = RTS_CONTROL_HANDSHAKE;
    comm().driverState.BaudRate = 4800;
    SerialLine freshLine;
    ModbusMaster fresh{freshLine};
    ASSERT_TRUE(fresh.Open("\\\\.\\COM3"));
    comm().failsAfterApplying = true;
    comm().keeps = c.keeps;
    EXPECT_EQ(fresh.Configure(19200, EVENPARITY), c.taken);
    EXPECT_EQ(fresh.PortState().kind, c.taken ? PortError::kNone : PortError::kSettingsRefused);
    if (!c.taken) {
      EXPECT_EQ(DWORD(fresh.PortState().code), DWORD(ERROR_INVALID_PARAMETER));
      EXPECT_TRUE(comm().Of(CommCall::kSetTimeouts).empty());
    }
  }
}

// The second configure of a port: the rate, size and stop bits are those
// of the first already, so only the parity tells whether it took.
TEST_F(Win32CallsTest, AParityNotTakenOnASecondConfigureIsARefusal) {
  ASSERT_TRUE(master.Configure(19200, EVENPARITY));
  comm().failsAfterApplying = true;
  comm().keeps = [](DCB& now, const DCB& was) { now.Parity = was.Parity; };
  EXPECT_FALSE(master.Configure(19200, NOPARITY));
  EXPECT_EQ(master.PortState().kind, PortError::kSettingsRefused);
}

// A driver that cannot switch RTS by itself refuses the DCB that asks it to;
// the same without it would take.
TEST_F(Win32CallsTest, ADriverWithoutRtsToggleRefusesItAsNoRs485Mode) {
  comm().refusesRtsToggle = true;
  master.SetRts(RtsMode::kToggle);
  EXPECT_FALSE(master.Configure(19200, EVENPARITY));
  EXPECT_EQ(master.PortState().kind, PortError::kNoRtsToggle);
  EXPECT_EQ(DWORD(master.PortState().code), DWORD(ERROR_INVALID_PARAMETER));
  // Another refusal stays one of the settings, toggle or not.
  comm().setStateError = ERROR_GEN_FAILURE;
  EXPECT_FALSE(master.Configure(19200, EVENPARITY));
  EXPECT_EQ(master.PortState().kind, PortError::kSettingsRefused);
  comm().setStateError = 0;
  // RTS raised by the port itself needs nothing of the driver.
  master.SetRts(RtsMode::kSend);
  EXPECT_TRUE(master.Configure(19200, EVENPARITY));
  EXPECT_EQ(master.PortState().kind, PortError::kNone);
}

// --rts send on a USB adapter whose driver switches RTS late or never for
// RTS_CONTROL_TOGGLE: EscapeCommFunction raises it, the request is written,
// and RTS is cleared once its last bit has left.
TEST_F(Win32CallsTest, RtsOnSendIsRaisedByThePortAroundTheWrite) {
  master.SetRts(RtsMode::kSend);
  ASSERT_TRUE(master.Configure(9600, EVENPARITY));
  EXPECT_EQ(comm().Of(CommCall::kSetState).back().dcb.fRtsControl, DWORD(RTS_CONTROL_DISABLE));
  comm().reply = ReadReply(1, 4, {0x0203});
  comm().replyDelayUs = modbus::WireUs(9600, 8) + 2 * kUsPerMs;
  uint16_t word = 0;
  ASSERT_TRUE(ReadOne(word)) << master.LastFailure().kind;
  EXPECT_EQ(word, 0x0203);
  std::vector<CommCall> around;
  for (const CommCall& call : comm().calls) {
    if (call.kind == CommCall::kEscape || call.kind == CommCall::kWrite) around.push_back(call);
  }
  ASSERT_EQ(around.size(), 3u);
  EXPECT_EQ(around[0].kind, CommCall::kEscape);
  EXPECT_EQ(around[0].count, DWORD(SETRTS));
  EXPECT_EQ(around[1].kind, CommCall::kWrite);
  EXPECT_EQ(around[2].kind, CommCall::kEscape);
  EXPECT_EQ(around[2].count, DWORD(CLRRTS));
  EXPECT_EQ(around[2].atUs, around[1].atUs + modbus::WireUs(9600, 8));
}

// After a failed ReadFile: ClearCommError tells a line error or a time-out,
// which leave the port usable, from a device that is gone.
TEST_F(Win32CallsTest, AFailedReadIsALineErrorUnlessTheDeviceIsGone) {
  const struct {
    const char* name;
    ReadFailure failure;
    RequestFailure::Kind kind;
    uint32_t lineErrors;
  } cases[] = {
      {"aborted on a framing error",
       {ERROR_OPERATION_ABORTED, 0, CE_FRAME},
       RequestFailure::kLineError,
       CE_FRAME},
      {"parity and overrun",
       {ERROR_OPERATION_ABORTED, 0, CE_RXPARITY | CE_OVERRUN},
       RequestFailure::kLineError,
       CE_RXPARITY | CE_OVERRUN},
      // Read on: the reply still comes within the phase.
      {"a time-out failed", {ERROR_SEM_TIMEOUT, 0, 0}, RequestFailure::kNone, 0},
      {"aborted, and nothing to clear",
       {ERROR_OPERATION_ABORTED, ERROR_BAD_COMMAND, 0},
       RequestFailure::kPortGone,
       0},
      {"not connected", {ERROR_DEVICE_NOT_CONNECTED, 0, 0}, RequestFailure::kPortGone, 0},
      {"bad command", {ERROR_BAD_COMMAND, 0, 0}, RequestFailure::kPortGone, 0},
      {"general failure", {ERROR_GEN_FAILURE, 0, 0}, RequestFailure::kPortGone, 0},
      {"access denied", {ERROR_ACCESS_DENIED, 0, 0}, RequestFailure::kPortGone, 0},
      {"removed", {ERROR_DEVICE_REMOVED, 0, 0}, RequestFailure::kPortGone, 0},
  };
  for (const auto& c : cases) {
    for (const bool listening : {true, false}) {
      SCOPED_TRACE(testing::Message()
                   << c.name << (listening ? ", before the first request" : ", in a reply"));
      comm().Reset();
      SerialLine freshLine;
      ModbusMaster fresh{freshLine};
      ASSERT_TRUE(fresh.Open("\\\\.\\COM3"));
      ASSERT_TRUE(fresh.Configure(19200, EVENPARITY));
      comm().reply = ReadReply(1, 4, {0x1234});
      uint16_t word = 0;
      // The first request after Open listens for a quiet line first.
      if (!listening) {
        ASSERT_TRUE(fresh.ReadInputRegisters(1, 4, 1, &word));
      }
      const size_t writes = comm().Of(CommCall::kWrite).size();
      comm().readFailures.push_back(c.failure);
      const bool gone = c.kind == RequestFailure::kPortGone;
      // While it listens, a line error is traffic: the request goes after it.
      const RequestFailure::Kind kind = listening && !gone ? RequestFailure::kNone : c.kind;
      EXPECT_EQ(fresh.ReadInputRegisters(1, 4, 1, &word), kind == RequestFailure::kNone);
      EXPECT_EQ(fresh.LastFailure().kind, kind);
      EXPECT_EQ(fresh.LastFailure().lineErrors, kind == c.kind ? c.lineErrors : 0u);
      EXPECT_EQ(comm().Of(CommCall::kClearError).size(), 1u);
      EXPECT_EQ(fresh.PortState().kind, gone ? PortError::kGone : PortError::kNone);
      if (gone) {
        EXPECT_EQ(DWORD(fresh.PortState().code), c.failure.error);
        // Found gone while listening, the request was never sent.
        EXPECT_EQ(comm().Of(CommCall::kWrite).size(), writes + (listening ? 0 : 1));
      }
      // The port goes on unless the device is gone.
      EXPECT_EQ(fresh.ReadInputRegisters(1, 4, 1, &word), !gone);
      if (!gone) {
        EXPECT_EQ(word, 0x1234);
      }
    }
  }
}

// Reads that end on the tick before the phase's deadline are read on; the
// reply that comes within the deadline is taken.
TEST_F(Win32CallsTest, ReadsThatEndEarlyOnTheTickAreReadOn) {
  comm().tickUs = kTickUs;
  ASSERT_TRUE(master.Configure(19200, EVENPARITY));
  comm().reply = ReadReply(1, 4, {7});
  const int64_t requestUs = modbus::WireUs(19200, 8);
  comm().replyDelayUs = requestUs + (5 + 115 - 2) * kUsPerMs;  // 2 ms before the deadline
  uint16_t word = 0;
  ASSERT_TRUE(ReadOne(word)) << master.LastFailure().kind;
  EXPECT_EQ(word, 7);
  EXPECT_GE(comm().Of(CommCall::kRead).size(), 3u);  // empty, then the header and the rest
}

// Before each request what the driver holds is read without waiting
// (ReadIntervalTimeout MAXDWORD, both totals 0: ReadFile returns at once)
// and only then purged; the reply's reads have their own time-outs again.
TEST_F(Win32CallsTest, WhatCameLateIsReadAtOnceBeforeThePurge) {
  comm().tickUs = kTickUs;
  ASSERT_TRUE(master.Configure(19200, EVENPARITY));
  comm().reply = ReadReply(1, 4, {7});
  uint16_t word = 0;
  ASSERT_TRUE(ReadOne(word));
  // A reply that came after its time-out, held by the adapter until now.
  comm().pending = ReadReply(6, 4, {8});
  comm().pendingAtUs = comm().nowUs;
  comm().calls.clear();
  ASSERT_TRUE(ReadOne(word));
  EXPECT_EQ(word, 7);
  EXPECT_EQ(master.LateReplyAddress(), 6);

  std::vector<CommCall> before;
  for (const CommCall& call : comm().calls) {
    if (call.kind == CommCall::kWrite) break;
    before.push_back(call);
  }
  ASSERT_EQ(before.size(), 3u);
  EXPECT_EQ(before[0].kind, CommCall::kSetTimeouts);
  EXPECT_EQ(before[0].timeouts.ReadIntervalTimeout, MAXDWORD);
  EXPECT_EQ(before[0].timeouts.ReadTotalTimeoutMultiplier, 0u);
  EXPECT_EQ(before[0].timeouts.ReadTotalTimeoutConstant, 0u);
  EXPECT_EQ(before[1].kind, CommCall::kRead);
  EXPECT_EQ(before[1].doneUs, before[1].atUs);  // at once, off the tick
  EXPECT_EQ(before[2].kind, CommCall::kPurge);
  EXPECT_EQ(before[2].count, DWORD(PURGE_RXCLEAR));
  // The reply's first read waits again.
  const std::vector<CommCall> set = comm().Of(CommCall::kSetTimeouts);
  ASSERT_GE(set.size(), 2u);
  EXPECT_NE(set[1].timeouts.ReadIntervalTimeout, MAXDWORD);
}

// Each SetCommState reinitialises the adapter: the line settings go to the
// driver only when they change (a scan's tries change only the time-outs),
// and again after a refusal or a new open, whose driver state is unknown.
TEST_F(Win32CallsTest, OnlyAChangedLineSettingReachesTheDriver) {
  LineTimeouts shortTimeouts = ModbusMaster::TimeoutsFor(19200);
  shortTimeouts.readConstantMs = 23;
  const struct {
    const char* name;
    std::function<void()> before;
    uint32_t rate;
    uint8_t parity;
    size_t getStates, setStates;
  } cases[] = {
      {"the first", [] {}, 19200, EVENPARITY, 1, 1},
      {"the same", [] {}, 19200, EVENPARITY, 0, 0},
      {"another parity", [] {}, 19200, NOPARITY, 0, 1},
      {"another rate", [] {}, 9600, NOPARITY, 0, 1},
      {"the same, refused before",
       [this] {
         comm().setStateError = ERROR_GEN_FAILURE;
         EXPECT_FALSE(master.Configure(4800, NOPARITY));
         comm().setStateError = 0;
       },
       9600, NOPARITY, 1, 1},
      {"the same, opened again",
       [this] {
         master.Close();
         ASSERT_TRUE(master.Open("\\\\.\\COM3"));
       },
       9600, NOPARITY, 1, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.before();
    comm().calls.clear();
    EXPECT_TRUE(master.Configure(c.rate, c.parity, shortTimeouts));
    EXPECT_EQ(master.PortState().kind, PortError::kNone);
    EXPECT_EQ(comm().Of(CommCall::kGetState).size(), c.getStates);
    EXPECT_EQ(comm().Of(CommCall::kSetState).size(), c.setStates);
    ASSERT_EQ(comm().Of(CommCall::kSetTimeouts).size(), 1u);
    EXPECT_EQ(comm().Of(CommCall::kSetTimeouts)[0].timeouts.ReadTotalTimeoutConstant,
              shortTimeouts.readConstantMs);
    EXPECT_EQ(comm().driverState.BaudRate, c.rate);
    EXPECT_EQ(comm().driverState.Parity, c.parity);
    ++shortTimeouts.readConstantMs;
  }
}

TEST_F(Win32CallsTest, TheFineTimerLastsAsLongAsThePortIsOpen) {
  const std::vector<CommCall> begun = comm().Of(CommCall::kBeginPeriod);
  ASSERT_EQ(begun.size(), 1u);
  EXPECT_EQ(begun[0].count, 1u);
  EXPECT_EQ(comm().timerPeriods, 1);
  master.Close();
  master.Close();
  EXPECT_EQ(comm().timerPeriods, 0);
  // A port that does not open asks for no timer.
  comm().openError = ERROR_ACCESS_DENIED;
  EXPECT_FALSE(master.Open("\\\\.\\COM3"));
  EXPECT_EQ(master.PortState().kind, PortError::kInUse);
  EXPECT_EQ(comm().timerPeriods, 0);
}

}  // namespace
