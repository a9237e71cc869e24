// Modbus TCP's framing: each PDU behind an MBAP header (transaction id,
// protocol id 0, the length of what follows, unit id), with no CRC: TCP
// keeps the bytes intact. The length delimits each frame in the stream.
// Pure: no I/O.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace mbap {

// Transaction id, protocol id, length, unit id.
constexpr size_t kHeaderSize = 7;
// Where the length starts, and the bytes before it that it does not count.
constexpr size_t kLengthAt = 4;
constexpr size_t kUncounted = 6;
constexpr uint16_t kModbusProtocol = 0;
// What the length counts: the unit id and a PDU of 1 to 253 bytes.
constexpr uint16_t kMinLength = 2;
constexpr uint16_t kMaxLength = 254;

struct Frame {
  uint16_t transaction = 0;
  uint16_t protocol = 0;
  uint8_t unit = 0;
  const uint8_t* pdu = nullptr;
  uint16_t pduSize = 0;
};

// The request that carries the RTU frame `rtu` (address, PDU, CRC) after
// `out`'s bytes, the address as its unit id. False, with nothing added,
// for a frame too short or too long for a PDU, or whose CRC is wrong: what
// the master did not mean is not sent on.
bool AppendRequest(const uint8_t* rtu, uint16_t size, uint16_t transaction,
                   std::vector<uint8_t>& out);

// The RTU frame of a reply: its unit id as the address, the PDU, and the
// CRC over both, after `out`'s bytes.
void AppendRtu(const Frame& frame, std::vector<uint8_t>& out);

// Cuts the bytes of a connection into frames, whatever pieces they come
// in. A frame whose length is out of range for Modbus is skipped whole, as
// its length delimits it; one of length 0 cannot be delimited, and what is
// buffered is dropped.
class Reader {
 public:
  void Take(const uint8_t* bytes, size_t count);
  // The next whole frame, whose PDU stays valid until the next call;
  // false when none is whole yet.
  bool Next(Frame& frame);
  void Clear();

 private:
  std::vector<uint8_t> buffer;
  size_t at = 0;  // where the next frame begins
};

}  // namespace mbap
