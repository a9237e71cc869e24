// TcpLine: RTU frames over a raw TCP connection (tcp://HOST:PORT), as a
// serial device server in raw mode carries them to and from its port.
// Frames pass as they are. The server's serial port keeps the rate and
// parity it was set up with there; nothing here can change them.
#pragma once

#include "link/network_line.h"

class TcpLine final : public NetworkLine {
 public:
  explicit TcpLine(const NetworkOptions& options) : NetworkLine(options) {}

  bool KeepsLineSettings() const override { return false; }

 protected:
  bool Wrap(const uint8_t* frame, uint16_t size, std::vector<uint8_t>& out) override;
  void Unwrap(const uint8_t* bytes, uint32_t count) override;
};
