/*
 * Converts between RTU frames and Modbus TCP frames. AppendRequest swaps an RTU frame's CRC for a
 * header, AppendRtu does the reverse, and Reader cuts a TCP byte stream into frames: Take adds
 * bytes as they arrive and Next is called until it returns false. A Frame's `pdu` points into the
 * Reader's buffer, so it must be used before the next call of Take, Next or Clear.
 */
#include "link/mbap.h"

#include "link/modbus_crc.h"

namespace mbap {

namespace {

// An RTU frame: the address, a PDU of at least its function, the CRC.
constexpr uint16_t kRtuOverhead = 3;
constexpr uint16_t kMaxPduSize = kMaxLength - 1;

void PutWord(std::vector<uint8_t>& out, uint16_t value) {
  out.push_back(uint8_t(value >> 8));
  out.push_back(uint8_t(value & 0xFF));
}

uint16_t WordAt(const uint8_t* at) { return uint16_t(at[0] << 8 | at[1]); }

}  // namespace

bool AppendRequest(const uint8_t* rtu, uint16_t size, uint16_t transaction,
                   std::vector<uint8_t>& out) {
  if (size < kRtuOverhead + 1 || size - kRtuOverhead > kMaxPduSize) return false;
  // A CRC run over a frame and its own CRC, low byte first, comes to 0 when the frame is intact.
  // Both refusals happen before `out` is touched.
  if (ModbusCrc(rtu, size) != 0) return false;
  const uint16_t pduSize = uint16_t(size - kRtuOverhead);
  PutWord(out, transaction);
  PutWord(out, kModbusProtocol);
  // The length counts the unit id too: an 8-byte request has a PDU of 5 and a length of 6.
  PutWord(out, uint16_t(pduSize + 1));
  out.push_back(rtu[0]);
  out.insert(out.end(), rtu + 1, rtu + 1 + pduSize);
  return true;
}

void AppendRtu(const Frame& frame, std::vector<uint8_t>& out) {
  const size_t start = out.size();
  out.push_back(frame.unit);
  out.insert(out.end(), frame.pdu, frame.pdu + frame.pduSize);
  // Starts at `start` because `out` may already hold earlier frames, which must not enter this
  // CRC.
  const uint16_t crc = ModbusCrc(out.data() + start, out.size() - start);
  out.push_back(uint8_t(crc & 0xFF));  // low byte first
  out.push_back(uint8_t(crc >> 8));
}

void Reader::Take(const uint8_t* bytes, size_t count) {
  buffer.insert(buffer.end(), bytes, bytes + count);
}

void Reader::Clear() {
  buffer.clear();
  at = 0;
}

bool Reader::Next(Frame& frame) {
  // What the frame before was read from goes now.
  buffer.erase(buffer.begin(), buffer.begin() + at);
  at = 0;
  while (buffer.size() - at >= kHeaderSize) {
    const uint8_t* header = buffer.data() + at;
    const uint16_t length = WordAt(header + kLengthAt);
    if (length == 0) {
      Clear();  // the unit id alone is counted: no telling where this ends
      return false;
    }
    const size_t total = kUncounted + length;
    // The rest of the frame has yet to arrive; `at` stays on its header, so a later call reads it
    // again.
    if (buffer.size() - at < total) return false;
    at += total;
    // A length out of range still tells where the frame ends, so it is skipped whole and the
    // search goes on behind it.
    if (length < kMinLength || length > kMaxLength) continue;
    frame.transaction = WordAt(header);
    frame.protocol = WordAt(header + 2);
    frame.unit = header[kHeaderSize - 1];
    frame.pdu = header + kHeaderSize;
    frame.pduSize = uint16_t(length - 1);
    return true;
  }
  return false;
}

}  // namespace mbap
