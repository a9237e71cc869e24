// The input of the control line's fuzz target: the units on the line, then
// the bytes that its control clients send, chunk by chunk, each after a
// pause.
//
//   input := units chunk*
//   chunk := head length bytes{length}
//
// units: how many more units than one, modulo kMaxUnits. head: bits 0-1
// the client (kStdinClient is the standard input's, which no web page
// reaches; the others are socket connections), the rest the pause before
// the chunk in units of kStepMs. A short input reads as zeros.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace control_fuzz {

constexpr int64_t kStepMs = 10;
constexpr size_t kMaxUnits = 3;
constexpr size_t kClients = 4;
constexpr size_t kStdinClient = kClients - 1;
constexpr uint8_t kClientBits = 0x03;
constexpr int kPauseShift = 2;

struct Chunk {
  size_t client = 0;
  int64_t pauseMs = 0;
  std::string bytes;
};

class InputReader {
 public:
  InputReader(const uint8_t* data, size_t size) : at(data), end(data + size) {}

  size_t ReadUnits() { return 1 + Take() % kMaxUnits; }

  // The next chunk; false at the end of the input.
  bool Next(Chunk& chunk) {
    if (end - at < 2) return false;
    const uint8_t head = Take();
    chunk.client = head & kClientBits;
    chunk.pauseMs = (head >> kPauseShift) * kStepMs;
    const size_t length = std::min(size_t(Take()), size_t(end - at));
    chunk.bytes.assign(reinterpret_cast<const char*>(at), length);
    at += length;
    return true;
  }

 private:
  uint8_t Take() { return at < end ? *at++ : 0; }

  const uint8_t* at;
  const uint8_t* end;
};

// A chunk of a seed input; one longer than a length byte is split.
inline std::vector<uint8_t> EncodeInput(uint8_t moreUnits, const std::vector<Chunk>& chunks) {
  constexpr size_t kMaxLength = 255;
  std::vector<uint8_t> input = {moreUnits};
  for (const Chunk& chunk : chunks) {
    size_t at = 0;
    int64_t pauseMs = chunk.pauseMs;
    do {
      const size_t length = std::min(kMaxLength, chunk.bytes.size() - at);
      input.push_back(uint8_t(pauseMs / kStepMs << kPauseShift | int64_t(chunk.client)));
      input.push_back(uint8_t(length));
      input.insert(input.end(), chunk.bytes.begin() + long(at),
                   chunk.bytes.begin() + long(at + length));
      at += length;
      pauseMs = 0;
    } while (at < chunk.bytes.size());
  }
  return input;
}

}  // namespace control_fuzz
