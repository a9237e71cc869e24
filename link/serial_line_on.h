// SerialLineOn: a Line on a serial port, in the port's own terms.
//
// `Port` has SerialPort's operations and clock: the platform's port for
// programs, a recording stand-in for tests. Here the line's settings become the DCB
// flag word and COMMTIMEOUTS, and a receive's deadline becomes the read
// time-out of its call. With RtsMode::kSend it raises RTS itself for each
// frame it sends, until the frame's wire end.
//
// Deadlines: the configured time-outs give a read the budget of its bytes.
// Where that ends the read before the deadline, or within the same
// millisecond, they are kept (mostly a reply's first read), so that a reply
// that comes whole costs no SetTimeouts, a call into the driver on Windows.
// Otherwise the read waits only for what is left until the deadline, so
// that bytes dribbling in one by one cannot stretch it; a caller whose read
// ends early reads again for the rest.
#pragma once

#include <cstdint>
#include <cstring>

#include "link/comm_types.h"
#include "link/line.h"
#include "runtime/time_units.h"

namespace serial_line {

// No parity check, no flow control, DTR raised.
constexpr uint32_t kLineFlags = dcb_flags::kBinary | dcb_flags::Dtr(DTR_CONTROL_ENABLE);
constexpr uint8_t kDataBits = 8;
constexpr uint32_t kPurgeAll = PURGE_TXABORT | PURGE_RXABORT | PURGE_TXCLEAR | PURGE_RXCLEAR;

// With kSend RTS rests dropped, and the line raises it around each frame.
inline uint32_t RtsControl(RtsMode mode) {
  switch (mode) {
    case RtsMode::kOff:
    case RtsMode::kSend: return RTS_CONTROL_DISABLE;
    case RtsMode::kToggle: return RTS_CONTROL_TOGGLE;
    case RtsMode::kOn: break;
  }
  return RTS_CONTROL_ENABLE;
}

inline COMMTIMEOUTS CommTimeoutsOf(const LineTimeouts& timeouts) {
  COMMTIMEOUTS comm = {};
  comm.ReadIntervalTimeout = 0;
  comm.ReadTotalTimeoutMultiplier = timeouts.readPerByteMs;
  comm.ReadTotalTimeoutConstant = timeouts.readConstantMs;
  comm.WriteTotalTimeoutMultiplier = timeouts.writePerByteMs;
  comm.WriteTotalTimeoutConstant = timeouts.writeConstantMs;
  return comm;
}

}  // namespace serial_line

template <typename Port>
class SerialLineOn final : public Line {
 public:
  SerialLineOn() = default;
  SerialLineOn(const SerialLineOn&) = delete;
  SerialLineOn& operator=(const SerialLineOn&) = delete;

  bool Open(const LineAddress& address) override {
    portTimeouts = COMMTIMEOUTS();
    return port.Open(address.device.c_str());
  }
  void Close() override {
    port.Purge(serial_line::kPurgeAll);
    port.Close();
  }
  bool IsOpen() const override { return port.IsOpen(); }

  bool Configure(const LineSettings& settings) override {
    using namespace serial_line;
    timeouts = CommTimeoutsOf(settings.timeouts);
    rts = settings.rts;
    // The time-outs come after the line settings, and only once those took.
    const bool taken =
        port.SetLineState(kLineFlags | dcb_flags::Rts(RtsControl(settings.rts)), settings.baudRate,
                          kDataBits, settings.parity, ONESTOPBIT) &&
        port.SetTimeouts(timeouts);
    // A closed port is set up at no cost once it opens: Open clears these.
    portTimeouts = taken || !port.IsOpen() ? timeouts : COMMTIMEOUTS();
    return taken;
  }

  uint32_t Send(const uint8_t* frame, uint16_t size, int64_t wireEndUs) override {
    if (rts != RtsMode::kSend) return port.Write(frame, size);
    // A converter turns its driver on with RTS, and off again once the
    // frame's last bit has left: dropped any earlier, the frame is cut;
    // much later, and the reply's first bytes are lost.
    port.SetRts(true);
    const uint32_t written = port.Write(frame, size);
    port.SleepUntilUs(wireEndUs);
    port.SetRts(false);
    return written;
  }

  uint32_t Receive(uint8_t* into, uint32_t count, int64_t deadlineUs) override {
    if (deadlineUs != kNoDeadline) {
      LimitReadTo(deadlineUs, count);
    } else {
      SetPortTimeouts(timeouts);
    }
    return port.Read(into, count);
  }

  uint32_t ReceiveArrived(uint8_t* into, uint32_t count) override {
    // ReadIntervalTimeout MAXDWORD with both total time-outs 0: ReadFile
    // returns at once with what the driver has, as documented.
    COMMTIMEOUTS immediate = timeouts;
    immediate.ReadIntervalTimeout = MAXDWORD;
    immediate.ReadTotalTimeoutMultiplier = 0;
    immediate.ReadTotalTimeoutConstant = 0;
    SetPortTimeouts(immediate);
    return port.Read(into, count);
  }

  void Drain(Drop what) override {
    port.Purge(what == Drop::kBoth ? PURGE_TXCLEAR | PURGE_RXCLEAR : PURGE_RXCLEAR);
  }
  uint32_t Pending() override { return port.Queued(); }

  const PortError& LastError() const override { return port.LastError(); }
  uint32_t LineErrors() const override { return port.LineErrors(); }
  bool KeepsLineSettings() const override { return port.KeepsLineSettings(); }
  int64_t NowUs() const override { return port.NowUs(); }
  void SleepUntilUs(int64_t untilUs) override { port.SleepUntilUs(untilUs); }

 private:
  void LimitReadTo(int64_t deadlineUs, uint32_t count) {
    // A deadline already reached still gets a read of the shortest time-out:
    // 0 would be none at all.
    const int64_t nowUs = port.NowUs();
    const int64_t leftUs = deadlineUs > nowUs ? deadlineUs - nowUs : 1;
    const int64_t configuredUs =
        (int64_t(timeouts.ReadTotalTimeoutMultiplier) * count + timeouts.ReadTotalTimeoutConstant) *
        kUsPerMs;
    COMMTIMEOUTS wanted = timeouts;
    // A budget of 0 is no time-out at all.
    const bool fits = configuredUs > 0 && configuredUs < leftUs + kUsPerMs;
    if (!fits) {
      wanted.ReadTotalTimeoutMultiplier = 0;
      wanted.ReadTotalTimeoutConstant = uint32_t((leftUs + kUsPerMs - 1) / kUsPerMs);
    }
    SetPortTimeouts(wanted);
  }

  void SetPortTimeouts(const COMMTIMEOUTS& wanted) {
    if (std::memcmp(&wanted, &portTimeouts, sizeof wanted) == 0) return;
    port.SetTimeouts(wanted);
    portTimeouts = wanted;
  }

  Port port;
  RtsMode rts = RtsMode::kOn;      // as configured
  COMMTIMEOUTS timeouts = {};      // as configured
  COMMTIMEOUTS portTimeouts = {};  // as the port has them now
};
