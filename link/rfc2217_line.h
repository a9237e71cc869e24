// Rfc2217Line: RTU frames through a remote serial port (rfc2217://HOST:PORT),
// over telnet with the COM-PORT-OPTION, as a serial device server in
// telnet mode serves its port. The frames pass as on the raw line, with
// the data byte 0xFF doubled on the way out and undoubled on the way in;
// the server's telnet commands in between are taken out.
//
// Configure sets the server's serial port to the rate and parity asked
// for (8 data bits, one stop bit) and waits, within a bound of its own,
// for the server to confirm each setting; a server that does not, or that
// takes other values, fails Configure with kSettingsRefused. A new
// connection made for the next request is set up the same way before it
// carries a frame. So the line keeps its settings as a UART does.
#pragma once

#include "link/network_line.h"
#include "link/telnet_stream.h"

class Rfc2217Line final : public NetworkLine {
 public:
  explicit Rfc2217Line(const NetworkOptions& options) : NetworkLine(options) {}

  bool KeepsLineSettings() const override { return true; }

 protected:
  bool Wrap(const uint8_t* frame, uint16_t size, std::vector<uint8_t>& out) override;
  void Unwrap(const uint8_t* bytes, uint32_t count) override;
  bool Greet() override;
  bool Apply(const LineSettings& settings, int& code) override;
  void Restart() override { telnet = TelnetStream(); }

 private:
  // Reads until `done` holds or `deadlineUs` has come; whether it holds.
  template <typename Done>
  bool ReceiveUntil(Done done, int64_t deadlineUs);

  TelnetStream telnet;
  std::vector<uint8_t> answers;
  std::vector<uint8_t> commands;
};
