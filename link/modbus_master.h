// ModbusMaster: the Modbus RTU master of one line, which it is given.
//
// Each register operation sends one request, waits synchronously for the
// reply, checks it and converts register values between wire order (high
// byte first) and host order. One request at a time, no queue, no retry.
// Request and reply each have a fixed frame: nothing is allocated per
// request.
//
// Time-outs: a reply is read in two phases, its first 5 bytes and the rest.
// Each phase has one deadline, the total read time-out of its byte count,
// however the bytes dribble in; the first counts from when the request has
// left, that is not before its wire time at the line's rate has passed,
// whether Write waited for the bytes to go out (a UART) or only queued them
// (a USB adapter, a terminal).
//
// Silence: on RS-485 every unit hears every frame, and a frame is told from
// the next by t3.5 of silence. No request goes out before t3.5 has passed
// since the last byte of the line: the reply's last byte as it was
// received, or the request's own wire end when nothing came after it.
// After Open the line's past is unknown: a master that ran just before may
// have had its last reply in the last millisecond, or a reply to a request
// of a program that was killed may still be on its way. So the first
// request after Open listens first, reading and dropping what comes, until
// the line has been silent for t3.5 (at the rate configured then); after
// kQuietLineBoundUs of traffic without such a pause it gives up, sends
// nothing and fails as kLineBusy. A later Configure on the open port needs
// no new wait: the master has heard the line since, and each request waits
// out t3.5 at the new rate from the line's last byte. A line that keeps no
// silence of its own (Line::KeepsSilence: Modbus TCP, whose gateway keeps
// it on its serial side) gets neither wait.
//
// Strays: a reply must answer its request. It names the request's slave
// address and function (an exception reply the function with bit 7 set); a
// read's byte count is twice its register count; a write echoes its first
// register and its value (function 6) or count (function 16). A whole reply
// with a right CRC that fails any of these is a stray (kStray, with the
// address and function it names): on a line of several units, mostly a
// late reply of another unit's, which must not pass for this one's. It is
// dropped, and the request fails; since the reply that was asked for may
// still be on its way behind it, the next request first listens for t3.5
// of silence, as the first after Open does. A reply of the right shape to
// another register of the same unit cannot be told: Modbus RTU replies do
// not name their registers.
//
// Echo: a two-wire adapter that keeps its receiver on while it sends reads
// each request back before the reply. With echo on, the master reads those
// bytes first (one deadline: their wire time and kEchoSlackMs) and fails
// the request when they differ. With echo off, a reply that fails (its CRC,
// or cut short after its header) and begins with the request's bytes is
// read on to the request's length: when the whole request is there, the
// adapter echoes (kUnexpectedEcho). Only a failed reply is judged, since a
// genuine reply may begin as its request does (a write of several
// registers repeats its first six bytes); a write of one register is never
// judged, since its reply is its request's very bytes. Through such an
// adapter it passes on its echo, so an echo shows at the first read, the
// identity every command begins with.
#pragma once

#include <cstdint>

#include "link/line.h"
#include "link/modbus_protocol.h"
#include "link/request_failure.h"

namespace modbus {
// Start bit, 8 data bits, parity or a second stop bit, stop bit.
constexpr uint32_t kBitsPerCharacter = 11;
// Read time-outs in ms: one character time per byte, rounded up, plus
// this many bit times of slack and this long for the transmitter to answer.
constexpr uint32_t kAnswerSlackBits = 300;
constexpr uint32_t kAnswerDelayMs = 100;
// An adapter's echo may come this much after the request's wire time: a USB
// adapter holds what it receives up to its latency timer (16 ms by default
// on common chips).
constexpr uint32_t kEchoSlackMs = 50;

constexpr uint16_t kFrameSize = 256;
constexpr uint16_t kCrcSize = 2;
// Address, function, byte count or exception code, CRC: the first read.
constexpr uint16_t kReplyHeaderSize = 5;
constexpr uint16_t kWriteReplySize = 8;
// Largest counts whose request and reply fit the frame (2n + 5, 2n + 9).
constexpr uint16_t kMaxReadCount = 125;
constexpr uint16_t kMaxWriteCount = 123;

// One character time in ms, rounded up.
constexpr uint32_t CharacterMs(uint32_t baudRate) {
  return (kBitsPerCharacter * 1000 + baudRate - 1) / baudRate;
}
// The time `bytes` characters take on the wire, in microseconds, rounded up.
constexpr int64_t WireUs(uint32_t baudRate, uint32_t bytes) {
  return (int64_t(bytes) * kBitsPerCharacter * 1000000 + baudRate - 1) / baudRate;
}
// t3.5, the silence that separates frames: 3.5 characters, and 1750 us at
// the rates above 19200 bit/s.
constexpr uint32_t kFixedSilenceAboveBaud = 19200;
constexpr int64_t kFixedSilenceUs = 1750;
constexpr int64_t SilentIntervalUs(uint32_t baudRate) {
  if (baudRate > kFixedSilenceAboveBaud) return kFixedSilenceUs;
  return 7 * kBitsPerCharacter * 1000000 / (2 * baudRate);
}
// How long the first request after Open listens for t3.5 of silence: a line
// that carries bytes for longer without such a pause has another master on
// it, or a unit that talks on its own.
constexpr int64_t kQuietLineBoundUs = 1000000;
}  // namespace modbus

class ModbusMaster {
 public:
  // The master uses `line` for as long as it lives, or until SetLine.
  explicit ModbusMaster(Line& line);
  ~ModbusMaster();
  ModbusMaster(const ModbusMaster&) = delete;
  ModbusMaster& operator=(const ModbusMaster&) = delete;

  // Another line from now on, as if just opened: unknown until heard, and
  // not set up until the next Configure.
  void SetLine(Line& line);

  bool Open(const LineAddress& address);
  // The serial device `path`, as the platform names it.
  bool Open(const char* path) { return Open(SerialLineAddress(path)); }
  // Drops what is queued both ways, then closes.
  void Close();
  // Why the last Open failed, or that the device has gone since.
  const PortError& PortState() const { return line->LastError(); }
  // Whether the open line runs at the rate and parity configured
  // (Line::KeepsLineSettings).
  bool KeepsLineSettings() const { return line->KeepsLineSettings(); }
  // What became of the last failed request; kNone after a success.
  const RequestFailure& LastFailure() const { return failure; }
  // Line settings (8 data bits, one stop bit, no flow control, DTR and RTS
  // as SetRts says) and the time-outs of TimeoutsFor. False for a rate of 0,
  // which is refused without touching the port, and when the open port
  // refuses them (PortState says why): until a Configure succeeds, every
  // request then fails as kNotSetUp, and nothing is sent.
  bool Configure(uint32_t baudRate, uint8_t parity);
  // The same with other time-outs, such as shorter ones for probing
  // addresses that may not answer.
  bool Configure(uint32_t baudRate, uint8_t parity, const LineTimeouts& timeouts);

  // True only for a complete normal reply with a correct CRC that answers
  // the request (see Strays above); on failure the caller's words are left
  // as they were.
  bool ReadInputRegisters(uint8_t slave, uint16_t first, uint16_t count, uint16_t* words);
  bool ReadHoldingRegisters(uint8_t slave, uint16_t first, uint16_t count, uint16_t* words);
  bool WriteSingleRegister(uint8_t slave, uint16_t reg, uint16_t value);
  bool WriteMultipleRegisters(uint8_t slave, uint16_t first, uint16_t count, const uint16_t* words);

  // The line's clock (Line::NowUs), and a wait on it.
  int64_t NowUs() const { return line->NowUs(); }
  void SleepUntilUs(int64_t untilUs) { line->SleepUntilUs(untilUs); }

  // Bytes received after the last reply was read: a reply that came late,
  // which the next request drops before it is sent.
  uint32_t Queued() { return line->Pending(); }
  // The slave address that a whole reply with a right CRC names, when one
  // was among what the last request dropped before it was sent (a reply
  // that came after its own request's time-out); 0 when none was.
  uint8_t LateReplyAddress() const { return lateAddress; }

  // The adapter reads back every request before the reply (see above);
  // off until set, and kept across Open and Configure.
  void SetEcho(bool on) { echo = on; }
  bool Echo() const { return echo; }
  // Taken at the next Configure, and kept across Open.
  void SetRts(RtsMode mode) { rts = mode; }

  // The time-outs that Configure sets for a rate (not 0): the read budget
  // of n bytes is n times the time per byte plus the constant; a write may
  // take one character time a byte plus its constant.
  static LineTimeouts TimeoutsFor(uint32_t baudRate);

 private:
  // Starts a request: false, with the failure, when it cannot be made.
  bool Begin(uint8_t function, uint16_t reg, uint16_t count, uint16_t maxCount);
  bool Fail(RequestFailure::Kind kind);
  // The driver reported line errors during a read.
  bool LineError();
  bool ReadRegisters(uint8_t function, uint8_t slave, uint16_t first, uint16_t count,
                     uint16_t* words);
  // After Open or a stray: reads and drops what arrives until the line has been
  // silent for t3.5; false, with kLineBusy, after kQuietLineBoundUs of
  // traffic without such a pause, or with kPortGone.
  bool AwaitQuietLine();
  // Waits out t3.5 since the line's last byte; the clock when it may send.
  int64_t AwaitSilence();
  // Drops what is queued before a request, and notes the sender of a whole
  // late reply among it.
  void DrainLate();
  // On a line that never answers (a dry run) a request is done once sent,
  // and a read brings registers all 0.
  bool SendFrame(uint16_t count);
  // With echo on: the request read back, whole and unchanged.
  bool ReceiveEcho();
  bool ReceiveReply(uint16_t expected);
  // Whether the whole reply with a right CRC answers the request sent: its
  // slave address, its function, a read's byte count, a write's echo.
  bool AnswersRequest() const;
  // With echo off: whether the `received` bytes of a failed reply are the
  // request itself, reading on to its length.
  bool HeardOwnRequest(uint16_t& received);
  // When a phase of `count` bytes that starts at `fromUs` has to end: its
  // total read time-out later. No deadline before Configure.
  int64_t PhaseDeadlineUs(int64_t fromUs, uint16_t count) const;
  // Reads into `reply` after the `received` bytes until `remaining` is 0,
  // `deadlineUs` has come on the clock, or a read fails (the device gone, a
  // line error); true when everything came. An empty read before the
  // deadline (the driver's time-out ends on the system tick) is followed by
  // one for what is left. Starts at the clock `nowUs`, which it keeps.
  bool ReceiveBytes(uint16_t& received, uint16_t remaining, int64_t deadlineUs);

  uint8_t request[modbus::kFrameSize];  // as sent
  uint8_t reply[modbus::kFrameSize];    // as received: the echo, then the reply
  Line* line;
  uint16_t requestSize = 0;  // with its CRC
  uint32_t baudRate = 0;     // 0 until Configure: the line's own time-outs hold
  LineTimeouts timeouts;     // as configured
  bool echo = false;
  RtsMode rts = RtsMode::kOn;
  uint8_t lateAddress = 0;        // see LateReplyAddress
  bool settingsRefused = false;   // the last Configure of the open port failed
  bool lineUnknown = false;       // opened or after a stray, and not yet heard silent
  int64_t sentUs = 0;             // when the last request had left
  int64_t nowUs = 0;              // the clock as last read
  int64_t lineEndUs = INT64_MIN;  // when the line's last byte was heard (or sent)
  RequestFailure failure;
};
