/*
 * Splits the text at the colon before the port and checks both halves; on failure `where` may
 * already hold the host.
 */
#include "sim/host_port.h"

#include "cmdline/number_value.h"

namespace sim {

bool ParseHostPort(const std::string& text, HostPort& where, std::string& why) {
  // Set first, so that each early return leaves the reason in place; only success clears it.
  why = Quoted(text) + " is not HOST:PORT (an IPv6 address in brackets, a port 0-65535)";
  size_t colon;
  if (!text.empty() && text[0] == '[') {
    // In "[::1]:502" the bracket closes at 4, so the host is "::1" and the colon is at 5.
    const size_t close = text.find(']');
    if (close == std::string::npos || close + 1 >= text.size() || text[close + 1] != ':')
      return false;
    where.host = text.substr(1, close - 1);
    if (where.host.empty()) return false;
    colon = close + 1;
  } else {
    colon = text.rfind(':');
    if (colon == std::string::npos) return false;
    where.host = text.substr(0, colon);
    // An IPv6 address needs its brackets, for its own colons.
    if (where.host.find(':') != std::string::npos) return false;
  }
  uint64_t port;
  if (!ParseNumber(text.substr(colon + 1), 0, UINT16_MAX, port)) return false;
  where.port = uint16_t(port);
  why.clear();
  return true;
}

}  // namespace sim
