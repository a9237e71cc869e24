/*
 * Maps a line kind to a newly made, still unopened line that the caller owns; only the network
 * kinds receive the options.
 */
#include "link/platform_line.h"

#include "link/modbus_tcp_line.h"
#include "link/rfc2217_line.h"
#include "link/serial_line.h"
#include "link/tcp_line.h"

std::unique_ptr<Line> MakePlatformLine(LineKind kind, const NetworkOptions& network) {
  switch (kind) {
    case LineKind::kRtuOverTcp: return std::make_unique<TcpLine>(network);
    case LineKind::kModbusTcp: return std::make_unique<ModbusTcpLine>(network);
    case LineKind::kRfc2217: return std::make_unique<Rfc2217Line>(network);
    // Leaves the switch for the return below, as would a kind without a case, so the result is
    // never null.
    case LineKind::kSerial: break;
  }
  return std::make_unique<SerialLine>();
}
