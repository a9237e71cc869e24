// Fixed-size Modbus RTU frames and small cursors for reading and writing
// them. Words travel high byte first, the CRC low byte first.
#pragma once

#include <cstddef>
#include <cstdint>

#include "link/modbus_crc.h"
#include "link/modbus_master.h"

namespace sim {

constexpr size_t kMaxFrameSize = modbus::kFrameSize;
// Address, function and CRC: nothing shorter can be a frame.
constexpr size_t kMinFrameSize = 4;
// Requests of functions 3, 4 and 6: address, function, two words, CRC.
constexpr size_t kFixedRequestSize = 8;
// Function 16: address, function, two words and the byte count, then the
// values and the CRC.
constexpr size_t kByteCountAt = 6;
constexpr size_t kWriteMultipleHeaderSize = kByteCountAt + 1;

struct Frame {
  uint8_t bytes[kMaxFrameSize];
  size_t size = 0;
};

inline bool CrcIntact(const uint8_t* bytes, size_t size) {
  return size >= modbus::kCrcSize && ModbusCrc(bytes, size) == 0;
}

// Reads bytes and words from a frame; reading past its end makes the reader
// fail and yields zeros, so callers check ok() once at the end.
class FrameReader {
 public:
  FrameReader(const uint8_t* bytes, size_t size) : at(bytes), left(size) {}

  uint8_t Byte() {
    if (left == 0) {
      ok_ = false;
      return 0;
    }
    --left;
    return *at++;
  }
  uint16_t Word() {
    const uint8_t high = Byte();
    return uint16_t(high << 8 | Byte());
  }
  size_t Left() const { return left; }
  bool ok() const { return ok_; }

 private:
  const uint8_t* at;
  size_t left;
  bool ok_ = true;
};

// Appends to a frame; what does not fit is dropped and makes the writer fail.
class FrameWriter {
 public:
  explicit FrameWriter(Frame& frame) : frame(frame) { frame.size = 0; }

  void Byte(uint8_t value) {
    if (frame.size == kMaxFrameSize) {
      ok_ = false;
      return;
    }
    frame.bytes[frame.size++] = value;
  }
  void Word(uint16_t value) {
    Byte(uint8_t(value >> 8));
    Byte(uint8_t(value & 0xFF));
  }
  void Crc() {
    const uint16_t crc = ModbusCrc(frame.bytes, frame.size);
    Byte(uint8_t(crc & 0xFF));
    Byte(uint8_t(crc >> 8));
  }
  bool ok() const { return ok_; }

 private:
  Frame& frame;
  bool ok_ = true;
};

}  // namespace sim
