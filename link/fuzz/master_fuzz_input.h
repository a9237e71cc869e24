// The input of the ModbusMaster fuzz target: a series of exchanges, each a
// request and the bytes that arrive in reply.
//
//   exchange := mode count batches (length bytes){batches}
//
// mode: bits 0-1 pick the operation; bit 2 sets the master's echo; bit 3
// makes the adapter echo the request (a batch before the others); bits 4-7
// are the caller's pause before the request, in eighths of t3.5. count (mod
// limit + 2) is the number of registers, from 0 to one past the operation's
// limit (a single write ignores it); batches (mod 5) how many times the line
// goes quiet in the reply. A short tail ends the input.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "link/modbus_master.h"
#include "tests/support/modbus_frames.h"

namespace master_fuzz {

enum class Kind : uint8_t { kReadInput, kReadHolding, kWriteSingle, kWriteMultiple };
constexpr uint8_t kKindMask = 0x03;
constexpr uint8_t kEchoBit = 0x04;
constexpr uint8_t kAdapterEchoBit = 0x08;
constexpr int kPauseShift = 4;
constexpr uint8_t kMaxBatches = 4;
constexpr int64_t kPauseEighths = 8;  // a pause of 8 eighths is t3.5

struct Exchange {
  Kind kind = Kind::kReadInput;
  uint16_t count = 0;  // registers; 1 for kWriteSingle
  std::vector<Bytes> batches;
  bool echo = false;           // the master's setting
  bool adapterEchoes = false;  // the request comes back before the batches
  uint8_t pauseEighths = 0;    // the caller's pause before the request
};

// The largest count the operation takes.
inline uint16_t CountLimit(Kind kind) {
  switch (kind) {
    case Kind::kReadInput:
    case Kind::kReadHolding: return modbus::kMaxReadCount;
    case Kind::kWriteSingle: return 1;
    case Kind::kWriteMultiple: return modbus::kMaxWriteCount;
  }
  return 0;
}

class InputReader {
 public:
  InputReader(const uint8_t* data, size_t size) : at(data), end(data + size) {}

  // The next exchange; false at the end of the input. Its batches are
  // replaced, their room kept.
  bool Next(Exchange& exchange) {
    if (end - at < 3) return false;
    const uint8_t mode = *at++;
    exchange.kind = Kind(mode & kKindMask);
    exchange.echo = (mode & kEchoBit) != 0;
    exchange.adapterEchoes = (mode & kAdapterEchoBit) != 0;
    exchange.pauseEighths = uint8_t(mode >> kPauseShift);
    const uint8_t count = *at++;
    exchange.count =
        exchange.kind == Kind::kWriteSingle ? 1 : uint16_t(count % (CountLimit(exchange.kind) + 2));
    const int batches = *at++ % (kMaxBatches + 1);
    exchange.batches.clear();
    for (int i = 0; i < batches && at < end; ++i) {
      const size_t wanted = *at++;
      const size_t length = std::min(wanted, size_t(end - at));
      exchange.batches.emplace_back(at, at + length);
      at += length;
    }
    return true;
  }

 private:
  const uint8_t* at;
  const uint8_t* end;
};

// The input that InputReader reads as `exchanges` (batches of at most 255
// bytes, counts within the limit plus one, pauses below 16 eighths).
inline Bytes EncodeInput(const std::vector<Exchange>& exchanges) {
  Bytes input;
  for (const Exchange& exchange : exchanges) {
    input.push_back(uint8_t(uint8_t(exchange.kind) | (exchange.echo ? kEchoBit : 0) |
                            (exchange.adapterEchoes ? kAdapterEchoBit : 0) |
                            exchange.pauseEighths << kPauseShift));
    input.push_back(uint8_t(exchange.count));
    input.push_back(uint8_t(exchange.batches.size()));
    for (const Bytes& batch : exchange.batches) {
      input.push_back(uint8_t(batch.size()));
      input.insert(input.end(), batch.begin(), batch.end());
    }
  }
  return input;
}

}  // namespace master_fuzz
