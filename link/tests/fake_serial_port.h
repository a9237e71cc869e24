// A link-time stand-in for SerialPort: test programs link this file instead
// of a platform backend. It records every call that would reach the
// platform, and delivers the bytes that a test makes "arrive" on the line.
//
// Arrival is in batches. A Read takes bytes from the first batch only; when
// that batch runs dry before `count` bytes, the read has waited out its whole
// time-out and returns short, and the next batch is what arrives after it.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "link/comm_types.h"
#include "tests/support/modbus_frames.h"

struct LineCall {
  enum Kind { kOpen, kClose, kSetLineState, kSetTimeouts, kRead, kWrite, kPurge };
  Kind kind;
  Bytes bytes;             // written bytes, or bytes delivered by a read
  uint32_t count = 0;      // bytes asked for by a read or write
  uint32_t flags = 0;      // purge flags, or the line-state flag word
  size_t frameOffset = 0;  // where a read stores, relative to the last write's buffer
};

class FakeLine {
 public:
  static FakeLine& Get();

  // Forgets all calls and pending bytes; the device exists.
  void Reset();

  // Every Write is answered by the batches this returns (none: silence).
  std::function<std::vector<Bytes>(const Bytes& request)> onWrite;

  // Bytes that arrive now, before the next call.
  void Arrive(const Bytes& batch) { pending.push_back(batch); }

  bool deviceExists = true;
  std::string openedPath;
  COMMTIMEOUTS timeouts = {};
  uint32_t lineFlags = 0, baudRate = 0;
  uint8_t byteSize = 0, parity = 0, stopBits = 0;
  std::vector<LineCall> calls;
  std::deque<Bytes> pending;
  // Time the reads spent waiting for bytes that did not come, by the
  // time-outs in force.
  uint64_t waitedMs = 0;
  const uint8_t* lastWriteBuffer = nullptr;

  // Convenience views of `calls`.
  std::vector<uint32_t> ReadCounts() const;
  std::vector<uint32_t> Purges() const;
  std::vector<Bytes> Writes() const;
};
