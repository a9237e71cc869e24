// Modbus TCP application data units: the MBAP header (transaction id,
// protocol id 0, the length of what follows, the unit id) and the PDU,
// without the serial line's address and CRC. MbapStream cuts a
// connection's byte stream into whole units, however TCP split it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "link/mbap.h"
#include "sim/frame.h"

namespace sim {

constexpr size_t kMbapHeaderSize = mbap::kHeaderSize;
constexpr uint16_t kModbusProtocolId = mbap::kModbusProtocol;
// A serial frame's address and CRC make up the rest of its 256 bytes.
constexpr size_t kMaxPduSize = kMaxFrameSize - 1 - modbus::kCrcSize;
constexpr size_t kMaxAduSize = kMbapHeaderSize + kMaxPduSize;
// The length field counts the unit id and the PDU, of at least a function.
constexpr uint16_t kMinMbapLength = mbap::kMinLength;
constexpr uint16_t kMaxMbapLength = mbap::kMaxLength;
static_assert(kMaxMbapLength == 1 + kMaxPduSize);
// The unit id a gateway passes on to every unit of its line.
constexpr uint8_t kBroadcastUnit = 0;

struct Adu {
  uint16_t transaction = 0;
  uint8_t unit = 0;
  std::vector<uint8_t> pdu;
};

std::vector<uint8_t> EncodeAdu(const Adu& adu);
// The serial frame that carries the same request to the unit: its id as
// the address, and the CRC. False when the PDU is too long for one.
bool RtuFrameOf(const Adu& adu, Frame& frame);
// The PDU of a serial reply: without its address and CRC.
std::vector<uint8_t> PduOf(const Frame& reply);
// An exception reply of the gateway's own to `request`.
Adu ExceptionAdu(const Adu& request, uint8_t code);

class MbapStream {
 public:
  void Receive(const uint8_t* bytes, size_t size);
  // The next whole unit received; false when none is whole yet, or the
  // stream is broken.
  bool Next(Adu& adu);
  // A header that is not Modbus TCP's (protocol id other than 0, a length
  // outside 2-254): nothing after it can be framed; why, once broken.
  const std::string& Broken() const { return broken; }

 private:
  std::vector<uint8_t> pending;
  std::string broken;
};

}  // namespace sim
