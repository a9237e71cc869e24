// "HOST:PORT", "[::1]:502", ":502" (every interface): where a listener binds.
#pragma once

#include <cstdint>
#include <string>

namespace sim {

struct HostPort {
  std::string host;  // "": every interface
  uint16_t port = 0;
};

// False with `why` for text that is not HOST:PORT with a port 0-65535.
bool ParseHostPort(const std::string& text, HostPort& where, std::string& why);

}  // namespace sim
