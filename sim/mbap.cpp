/*
 * Converts between the bytes of a TCP connection, the Adu and the serial frame. Receive appends to
 * a buffer and Next cuts one unit off its front, so after each Receive call Next until it returns
 * false. A bad header breaks the stream for good: the buffer is dropped, and from then on Receive
 * takes nothing in and Next gives nothing out.
 */
#include "sim/mbap.h"

namespace sim {

namespace {

// High byte first; the caller makes sure that `at` + 1 is still inside the bytes.
uint16_t WordAt(const std::vector<uint8_t>& bytes, size_t at) {
  return uint16_t(bytes[at] << 8 | bytes[at + 1]);
}

void PutWord(std::vector<uint8_t>& bytes, uint16_t word) {
  bytes.push_back(uint8_t(word >> 8));
  bytes.push_back(uint8_t(word & 0xFF));
}

constexpr size_t kProtocolAt = 2;
constexpr size_t kLengthAt = 4;
constexpr size_t kUnitAt = 6;

}  // namespace

std::vector<uint8_t> EncodeAdu(const Adu& adu) {
  std::vector<uint8_t> bytes;
  bytes.reserve(kMbapHeaderSize + adu.pdu.size());
  PutWord(bytes, adu.transaction);
  PutWord(bytes, kModbusProtocolId);
  // The unit id counts too: a PDU of 5 bytes gives length 6.
  PutWord(bytes, uint16_t(1 + adu.pdu.size()));
  bytes.push_back(adu.unit);
  bytes.insert(bytes.end(), adu.pdu.begin(), adu.pdu.end());
  return bytes;
}

bool RtuFrameOf(const Adu& adu, Frame& frame) {
  if (adu.pdu.size() > kMaxPduSize) return false;
  FrameWriter writer(frame);
  writer.Byte(adu.unit);
  for (uint8_t byte : adu.pdu)
    writer.Byte(byte);
  writer.Crc();
  return writer.ok();
}

std::vector<uint8_t> PduOf(const Frame& reply) {
  // Without this, a reply shorter than address and CRC would give a range that ends before it
  // begins.
  if (reply.size < 1 + modbus::kCrcSize) return {};
  return std::vector<uint8_t>(reply.bytes + 1, reply.bytes + reply.size - modbus::kCrcSize);
}

Adu ExceptionAdu(const Adu& request, uint8_t code) {
  // An empty PDU has no function to echo and counts as function 0.
  const uint8_t function = request.pdu.empty() ? 0 : request.pdu[0];
  return {request.transaction, request.unit, {uint8_t(function | modbus::kExceptionBit), code}};
}

void MbapStream::Receive(const uint8_t* bytes, size_t size) {
  if (broken.empty()) pending.insert(pending.end(), bytes, bytes + size);
}

bool MbapStream::Next(Adu& adu) {
  if (!broken.empty() || pending.size() < kMbapHeaderSize) return false;
  const uint16_t protocol = WordAt(pending, kProtocolAt);
  const uint16_t length = WordAt(pending, kLengthAt);
  if (protocol != kModbusProtocolId) {
    broken = "protocol id " + std::to_string(protocol) + ", not Modbus's 0";
  } else if (length < kMinMbapLength || length > kMaxMbapLength) {
    broken = "length " + std::to_string(length) + ", not " + std::to_string(kMinMbapLength) + "-" +
             std::to_string(kMaxMbapLength);
  }
  if (!broken.empty()) {
    pending.clear();
    return false;
  }
  // The length counts from the unit id on: length 6 makes 12 bytes in all.
  const size_t total = kUnitAt + length;
  if (pending.size() < total) return false;
  adu.transaction = WordAt(pending, 0);
  adu.unit = pending[kUnitAt];
  adu.pdu.assign(pending.begin() + kMbapHeaderSize, pending.begin() + long(total));
  pending.erase(pending.begin(), pending.begin() + long(total));
  return true;
}

}  // namespace sim
