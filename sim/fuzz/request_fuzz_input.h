// The input of the simulator's fuzz target: the faults switched on, then a
// series of frames, each after a pause.
//
//   input  := flags exception-code exception-register(2) extra-bytes cut-after frame*
//   frame  := step length [length-more] bytes{length}
//
// flags: bit 0 the bad-CRC fault, bit 1 the frames go through the request
// framer as bytes on the line rather than straight to the handler. step:
// bit 0 appends the frame's correct CRC, the rest is the pause before it in
// units of kStepMs. A length of 255 is followed by a byte that adds to it,
// for frames longer than any request. A short header reads as zeros.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "sim/faults.h"
#include "tests/support/modbus_frames.h"

namespace sim_fuzz {

constexpr int64_t kStepMs = 10;
constexpr size_t kHeaderSize = 6;
constexpr uint8_t kBadCrcFlag = 1 << 0;
constexpr uint8_t kFramerFlag = 1 << 1;
constexpr uint8_t kLongLength = 255;

struct Setup {
  sim::Faults faults;
  bool viaFramer = false;
};

struct Record {
  int64_t pauseMs = 0;
  Bytes frame;  // with its CRC when the input asked for it
};

class InputReader {
 public:
  InputReader(const uint8_t* data, size_t size) : at(data), end(data + size) {}

  Setup ReadSetup() {
    Setup setup;
    const uint8_t flags = Take();
    setup.faults.badCrc = (flags & kBadCrcFlag) != 0;
    setup.viaFramer = (flags & kFramerFlag) != 0;
    setup.faults.exceptionCode = Take();
    const uint8_t high = Take();
    setup.faults.exceptionRegister = uint16_t(high << 8 | Take());
    setup.faults.extraBytes = Take();
    setup.faults.cutAfter = Take();
    return setup;
  }

  // The next frame; false at the end of the input.
  bool Next(Record& record) {
    if (end - at < 2) return false;
    const uint8_t step = Take();
    record.pauseMs = (step >> 1) * kStepMs;
    size_t length = Take();
    if (length == kLongLength) length += Take();
    length = std::min(length, size_t(end - at));
    record.frame.assign(at, at + length);
    at += length;
    if (step & 1) record.frame = WithCrc(record.frame);
    return true;
  }

 private:
  uint8_t Take() { return at < end ? *at++ : 0; }

  const uint8_t* at;
  const uint8_t* end;
};

// A frame of a seed input.
struct SeedFrame {
  int64_t pauseMs;
  Bytes body;
  bool appendCrc = true;  // by the target
};

// `header`: the first bytes, up to the frames; zeros for those not given.
inline Bytes EncodeInput(Bytes header, const std::vector<SeedFrame>& frames) {
  header.resize(kHeaderSize);
  Bytes input = header;
  for (const SeedFrame& frame : frames) {
    input.push_back(uint8_t(frame.pauseMs / kStepMs << 1 | (frame.appendCrc ? 1 : 0)));
    const size_t length = frame.body.size();
    input.push_back(uint8_t(std::min<size_t>(length, kLongLength)));
    if (length >= kLongLength) input.push_back(uint8_t(length - kLongLength));
    input.insert(input.end(), frame.body.begin(), frame.body.end());
  }
  return input;
}

}  // namespace sim_fuzz
