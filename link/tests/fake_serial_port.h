// TestLine: the serial line on a stand-in for the port, FakePort, which
// records every call that would reach the platform, and delivers the bytes
// that a test makes "arrive" on the line. What the master asks of its line
// goes through the serial line's own mapping to the port, as in programs.
//
// Time is the stand-in's own clock (NowUs), which moves only when a read or
// a sleep (SleepUntilUs) waits. Bytes arrive in batches, each at a
// time of its own. A Read
// takes the bytes that arrive before its time-out (the COMMTIMEOUTS in
// force) and returns when it has `count` of them, at the arrival of the last
// one, or else at the time-out, short.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "link/comm_types.h"
#include "link/port_error.h"
#include "link/serial_line_on.h"
#include "tests/support/modbus_frames.h"

struct LineCall {
  // kReadArrived: a read under time-outs that make it return at once with
  // what has arrived (ReadIntervalTimeout MAXDWORD, no total).
  enum Kind {
    kOpen,
    kClose,
    kSetLineState,
    kSetTimeouts,
    kRead,
    kWrite,
    kPurge,
    kSleep,
    kSetRts,
    kReadArrived
  };
  Kind kind;
  Bytes bytes;             // written bytes, or bytes delivered by a read
  uint32_t count = 0;      // bytes asked for by a read or write
  uint32_t flags = 0;      // purge flags, the line-state flag word, or 1 for RTS raised
  size_t frameOffset = 0;  // where a read stores, relative to the first read since the last write
  int64_t atUs = 0;        // the clock when the call was made; for a sleep, when it ends
  int64_t doneUs = 0;      // the clock when a read returned
};

struct Batch {
  Bytes bytes;
  int64_t atUs = 0;
};

class FakeLine {
 public:
  static FakeLine& Get();

  // Forgets all calls and pending bytes; the device exists.
  void Reset();

  // Every Write is answered by the batches this returns (none: silence).
  // The first arrives `replyDelayUs` after the write returns, each further
  // one `batchGapUs` after the one before.
  std::function<std::vector<Bytes>(const Bytes& request)> onWrite;
  int64_t replyDelayUs = 0;
  int64_t batchGapUs = 1000;

  // Bytes that arrive now, before the next call.
  void Arrive(const Bytes& batch) { pending.push_back({batch, nowUs}); }

  int64_t nowUs = 0;
  bool deviceExists = true;
  // Why Open fails when the device does not exist.
  PortError openError = {PortError::kNotFound, 2};
  // The device has gone: reads and writes fail, as on a pulled adapter.
  bool hungUp = false;
  // SetLineState fails so, when set.
  PortError refusedSettings;
  // Time-outs end on the system tick when set: a short read returns at the
  // last tick before its time-out, though never before the next tick after
  // it began. 0: exactly at its time-out.
  int64_t tickUs = 0;
  // The next short read that waits fails with these line errors (CE_*).
  uint32_t lineErrors = 0;
  std::string openedPath;
  COMMTIMEOUTS timeouts = {};
  uint32_t lineFlags = 0, baudRate = 0;
  uint8_t byteSize = 0, parity = 0, stopBits = 0;
  std::vector<LineCall> calls;
  std::deque<Batch> pending;
  const uint8_t* readBase = nullptr;  // the first read's buffer since the last write
  bool readSinceWrite = false;

  // Convenience views of `calls`. ReadCounts are the reads that wait.
  std::vector<uint32_t> ReadCounts() const;
  std::vector<uint32_t> Purges() const;
  std::vector<Bytes> Writes() const;
  std::vector<int64_t> WriteTimes() const;
  std::vector<int64_t> Sleeps() const;  // when each ends
};

// SerialPort's operations, on the one FakeLine.
class FakePort {
 public:
  FakePort() = default;
  ~FakePort();
  FakePort(const FakePort&) = delete;
  FakePort& operator=(const FakePort&) = delete;

  bool Open(const char* path);
  void Close();
  bool SetLineState(uint32_t flags, uint32_t baudRate, uint8_t byteSize, uint8_t parity,
                    uint8_t stopBits);
  bool SetTimeouts(const COMMTIMEOUTS& timeouts);
  uint32_t Read(void* buffer, uint32_t count);
  uint32_t Write(const void* buffer, uint32_t count);
  void Purge(uint32_t flags);
  void SetRts(bool on);
  uint32_t Queued();
  const PortError& LastError() const { return error; }
  uint32_t LineErrors() const { return lineErrors; }
  bool IsOpen() const { return open; }
  bool KeepsLineSettings() const { return true; }
  int64_t NowUs() const;
  void SleepUntilUs(int64_t untilUs);

 private:
  bool open = false;
  PortError error;
  uint32_t lineErrors = 0;
};

using TestLine = SerialLineOn<FakePort>;
