// Line: what a Modbus master sends its frames over and hears replies on.
//
// A line carries bytes and knows nothing of frames' contents or registers.
// It is opened by a name, set up with a rate, parity, RTS use and the
// time-outs of its transfers, and then sends a frame at once and receives
// until a deadline on its clock. Its failures are those of a port
// (PortError) and the line errors of the last receive. A line behind the
// network carries the same RTU frames: whatever it wraps them in on the way
// (telnet, a Modbus TCP header) it takes off again.
#pragma once

#include <cstdint>

#include "link/line_address.h"
#include "link/port_error.h"

// How RTS is driven: raised while the line is open (the default: a
// port-powered converter takes its power from DTR and RTS), dropped, or
// raised only while a request is sent, for a converter that switches its
// direction by RTS. kSend switches it from the line itself, around each
// frame; kToggle leaves that to the driver (RTS_CONTROL_TOGGLE, on Linux
// the kernel's RS-485 mode), which many USB adapters' drivers do late or
// not at all. DTR is raised in every case.
enum class RtsMode : uint8_t { kOn, kOff, kSend, kToggle };

// The budget of a transfer of n bytes: n times the time per byte plus the
// constant, in ms. A read budget of 0 is no limit.
struct LineTimeouts {
  uint32_t readPerByteMs = 0;
  uint32_t readConstantMs = 0;
  uint32_t writePerByteMs = 0;
  uint32_t writeConstantMs = 0;
};

// 8 data bits and one stop bit always; parity as the transmitter numbers
// it (0 none, 1 odd, 2 even, 3 mark).
struct LineSettings {
  uint32_t baudRate = 0;
  uint8_t parity = 0;
  RtsMode rts = RtsMode::kOn;
  LineTimeouts timeouts;
};

class Line {
 public:
  // A receive that waits as long as the line's own time-outs say.
  static constexpr int64_t kNoDeadline = INT64_MAX;
  enum class Drop : uint8_t { kReceived, kBoth };

  virtual ~Line() = default;

  // Exclusive use of the line at `address` (a serial line its device, a
  // network line a connection of its own); called only while closed.
  virtual bool Open(const LineAddress& address) = 0;
  // Drops what is queued both ways, then closes.
  virtual void Close() = 0;
  virtual bool IsOpen() const = 0;
  // False when the open line refuses the settings (LastError says why),
  // and on a closed line.
  virtual bool Configure(const LineSettings& settings) = 0;
  // The bytes that went out within the write budget. `wireEndUs` is when,
  // on the line's clock, the frame's last bit will have left at the rate
  // set: a line that raises RTS for the frame itself holds it until then.
  virtual uint32_t Send(const uint8_t* frame, uint16_t size, int64_t wireEndUs) = 0;
  // Returns when `count` bytes have come or the clock has reached
  // `deadlineUs` (or the read budget has run out, for kNoDeadline); the
  // bytes that came.
  virtual uint32_t Receive(uint8_t* into, uint32_t count, int64_t deadlineUs) = 0;
  // What has been received and not taken, up to `count` bytes, at once:
  // it does not wait for more. Read before a Drain, it is what the drain
  // would drop, such as a reply that came after its time-out.
  virtual uint32_t ReceiveArrived(uint8_t* into, uint32_t count) = 0;
  // Drops what has been received and not taken, or that and what is
  // still queued to go out.
  virtual void Drain(Drop what) = 0;
  // Bytes received and not taken yet.
  virtual uint32_t Pending() = 0;

  // Why the last Open failed, that the device has gone, or that the
  // settings were refused; kNone otherwise.
  virtual const PortError& LastError() const = 0;
  // The line errors (CE_* bits) that cut the last Receive short; 0 else.
  virtual uint32_t LineErrors() const = 0;
  // Whether the line runs at the rate and parity set, as a UART's does.
  virtual bool KeepsLineSettings() const = 0;
  // The clock that deadlines and the silence between frames are measured
  // on: monotonic, in microseconds from an arbitrary start.
  virtual int64_t NowUs() const = 0;
  // Returns once NowUs() has reached `untilUs`; at once if it has.
  virtual void SleepUntilUs(int64_t untilUs) = 0;

  // How much longer than its wire time a reply may take to come back: the
  // network's and the server's own time on a line behind the network, 0
  // on a serial port.
  virtual int64_t ReplyAllowanceUs() const { return 0; }

  // Whether frames on this line are told apart by t3.5 of silence, which
  // the master keeps before each request and listens for after Open. Not
  // on Modbus TCP: the gateway keeps its serial line's silences itself,
  // and a reply is told by its header.
  virtual bool KeepsSilence() const { return true; }

  // Whether anything ever comes back: false for a dry run, whose frames
  // go nowhere. A master neither waits for nor on such a line.
  virtual bool Answers() const { return true; }
};
