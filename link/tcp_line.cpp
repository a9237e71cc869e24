/*
 * Passes frame bytes unchanged in both directions.
 */
#include "link/tcp_line.h"

bool TcpLine::Wrap(const uint8_t* frame, uint16_t size, std::vector<uint8_t>& out) {
  out.insert(out.end(), frame, frame + size);
  return true;
}

void TcpLine::Unwrap(const uint8_t* bytes, uint32_t count) {
  // Appends, because TCP may deliver a frame in pieces.
  Received().insert(Received().end(), bytes, bytes + count);
}
