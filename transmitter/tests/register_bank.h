// A register bank behind the recording stand-in for the serial port, for
// tests of what the transmitter code sends and how it takes the answers.
#pragma once

#include <map>
#include <set>
#include <vector>

#include "tests/support/modbus_frames.h"

// A register bank that answers reads from its maps and confirms writes.
struct Bank {
  std::map<uint16_t, uint16_t> input, holding;
  // Registers whose writes are refused with exception 3.
  std::set<uint16_t> refused;

  std::vector<Bytes> Answer(const Bytes& request) const {
    const uint8_t function = request[1];
    const uint16_t first = uint16_t(request[2] << 8 | request[3]);
    const uint16_t count = uint16_t(request[4] << 8 | request[5]);
    if (function == 3 || function == 4) {
      const auto& bank = function == 4 ? input : holding;
      std::vector<uint16_t> words;
      for (uint16_t r = first; r < first + count; ++r) {
        const auto found = bank.find(r);
        if (found == bank.end()) return {WithCrc({request[0], uint8_t(function | 0x80), 2})};
        words.push_back(found->second);
      }
      return {ReadReply(request[0], function, words)};
    }
    if (refused.count(first)) return {WithCrc({request[0], uint8_t(function | 0x80), 3})};
    if (function == 6) return {request};  // the echo
    return {WithCrc(Bytes(request.begin(), request.begin() + 6))};
  }
};
