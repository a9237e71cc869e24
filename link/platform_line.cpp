#include "link/platform_line.h"

#include "link/serial_line.h"

std::unique_ptr<Line> MakePlatformLine(LineKind kind, const NetworkOptions&) {
  switch (kind) {
    case LineKind::kSerial:
    case LineKind::kRtuOverTcp:
    case LineKind::kRfc2217:
    case LineKind::kModbusTcp: break;
  }
  return std::make_unique<SerialLine>();
}
