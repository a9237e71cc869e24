// The input of the simulator's fuzz target: the faults switched on and the
// units on the line, then a series of frames and control commands, each
// after a pause.
//
//   input  := flags exception-code exception-register(2) extra-bytes cut-after units record*
//   record := step length [length-more] bytes{length}
//
// flags: bit 0 the bad-CRC fault, bit 1 the frames go through the request
// framer as bytes on the line rather than straight to the handler, bit 2
// with the framer: the bytes take their wire time, one a character time
// after the other, and the bus's merge rule holds. units: how many more
// units than one, modulo kMaxUnits. Every unit starts with the faults. step:
// bit 0 appends the frame's correct CRC, bit 1 makes the bytes a control
// command line instead of a frame, the rest is the pause before it in units
// of kStepMs. A length of 255 is followed by a byte that adds to it, for
// frames longer than any request. A short header reads as zeros.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "sim/faults.h"
#include "tests/support/modbus_frames.h"

namespace sim_fuzz {

constexpr int64_t kStepMs = 10;
constexpr size_t kHeaderSize = 7;
constexpr size_t kMaxUnits = 4;
constexpr uint8_t kBadCrcFlag = 1 << 0;
constexpr uint8_t kFramerFlag = 1 << 1;
constexpr uint8_t kBusFlag = 1 << 2;
constexpr uint8_t kLongLength = 255;
constexpr uint8_t kCrcStep = 1 << 0;
constexpr uint8_t kCommandStep = 1 << 1;
constexpr int kPauseShift = 2;

struct Setup {
  sim::Faults faults;
  bool viaFramer = false;
  bool bus = false;
  size_t units = 1;
};

struct Record {
  int64_t pauseMs = 0;
  bool command = false;
  Bytes bytes;  // a frame with its CRC when the input asked for it, or a command line
};

class InputReader {
 public:
  InputReader(const uint8_t* data, size_t size) : at(data), end(data + size) {}

  Setup ReadSetup() {
    Setup setup;
    const uint8_t flags = Take();
    setup.faults.badCrc = (flags & kBadCrcFlag) != 0;
    setup.viaFramer = (flags & kFramerFlag) != 0;
    setup.bus = setup.viaFramer && (flags & kBusFlag) != 0;
    setup.faults.exceptionCode = Take();
    const uint8_t high = Take();
    setup.faults.exceptionRegister = uint16_t(high << 8 | Take());
    setup.faults.extraBytes = Take();
    setup.faults.cutAfter = Take();
    setup.units = 1 + Take() % kMaxUnits;
    return setup;
  }

  // The next record; false at the end of the input.
  bool Next(Record& record) {
    if (end - at < 2) return false;
    const uint8_t step = Take();
    record.pauseMs = (step >> kPauseShift) * kStepMs;
    record.command = (step & kCommandStep) != 0;
    size_t length = Take();
    if (length == kLongLength) length += Take();
    length = std::min(length, size_t(end - at));
    record.bytes.assign(at, at + length);
    at += length;
    if (step & kCrcStep) record.bytes = WithCrc(record.bytes);
    return true;
  }

 private:
  uint8_t Take() { return at < end ? *at++ : 0; }

  const uint8_t* at;
  const uint8_t* end;
};

// A record of a seed input.
struct SeedRecord {
  int64_t pauseMs;
  Bytes bytes;              // a frame without its CRC, or a command line
  uint8_t kind = kCrcStep;  // the target appends the CRC
};

// `header`: the first bytes, up to the records; zeros for those not given.
inline Bytes EncodeInput(Bytes header, const std::vector<SeedRecord>& records) {
  header.resize(kHeaderSize);
  Bytes input = header;
  for (const SeedRecord& record : records) {
    input.push_back(uint8_t(record.pauseMs / kStepMs << kPauseShift | record.kind));
    const size_t length = record.bytes.size();
    input.push_back(uint8_t(std::min<size_t>(length, kLongLength)));
    if (length >= kLongLength) input.push_back(uint8_t(length - kLongLength));
    input.insert(input.end(), record.bytes.begin(), record.bytes.end());
  }
  return input;
}

}  // namespace sim_fuzz
