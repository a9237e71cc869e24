#include "link/platform_line.h"

#include "link/serial_line.h"
#include "link/tcp_line.h"

std::unique_ptr<Line> MakePlatformLine(LineKind kind, const NetworkOptions& network) {
  switch (kind) {
    case LineKind::kRtuOverTcp: return std::make_unique<TcpLine>(network);
    case LineKind::kRfc2217:
    case LineKind::kModbusTcp:
    case LineKind::kSerial: break;
  }
  return std::make_unique<SerialLine>();
}
