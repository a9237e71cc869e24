// ModbusTcpLine: Modbus TCP to a gateway (modbus-tcp://HOST[:PORT]), in
// the master's RTU terms. Each request frame of the master (address, PDU,
// CRC) goes out as its PDU behind an MBAP header whose unit id is the
// address; the reply that answers it (the same transaction id and unit id)
// comes back to the master as an RTU frame with a CRC computed here, so
// that the master's checks hold unchanged. A gateway's own exceptions
// (0x0A, 0x0B) are exception replies like any other.
//
// Every other frame is dropped, and the line goes on waiting: a reply
// with another transaction id (a late one, to a request that timed out,
// or one a gateway sent twice), another unit id, a protocol other than
// Modbus, or a length out of range. So one time-out never shifts the
// replies of the requests after it. The gateway's serial side keeps its
// own rate and parity; nothing here can change them.
#pragma once

#include "link/mbap.h"
#include "link/network_line.h"

class ModbusTcpLine final : public NetworkLine {
 public:
  explicit ModbusTcpLine(const NetworkOptions& options);

  bool KeepsLineSettings() const override { return false; }
  bool KeepsSilence() const override { return false; }

 protected:
  bool Wrap(const uint8_t* frame, uint16_t size, std::vector<uint8_t>& out) override;
  void Unwrap(const uint8_t* bytes, uint32_t count) override;
  void Restart() override;

 private:
  mbap::Reader reader;
  uint16_t nextTransaction;
  // The request whose reply is awaited; none once it has come.
  bool awaiting = false;
  uint16_t awaitedTransaction = 0;
  uint8_t awaitedUnit = 0;
};
