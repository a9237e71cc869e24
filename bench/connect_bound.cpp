// The wire-time bound of choosing a port in the window tool, for
// bench/tool.sh: the identity read and the read-back, as the tool's steps
// send them, every byte of every request and reply at 11 bits, and t3.5
// before each frame. The first of those silences is the one the master
// listens for after opening the port, before its first request; the tool
// opens the port once the port is chosen, so it is part of the time taken.
//
//   connect_bound RATE    prints "REQUESTS BYTES SILENCES MS"
#include <cstdio>
#include <cstdlib>
#include <span>

#include "transmitter/step_requests.h"

namespace {

constexpr int kFramesPerRequest = 2;  // the request and its reply
constexpr double kUsPerMs = 1000.0;

}  // namespace

int main(int argc, char** argv) {
  const uint32_t rate = argc > 1 ? uint32_t(std::strtoul(argv[1], nullptr, 10)) : 0;
  if (rate == 0) {
    std::fprintf(stderr, "usage: connect_bound RATE\n");
    return 2;
  }
  const std::span<const modbus::RequestShape> parts[] = {IdentityRequests(), ReadBackRequests()};
  size_t requests = 0;
  uint32_t bytes = 0;
  int64_t us = 0;
  for (const auto& part : parts) {
    requests += part.size();
    for (const modbus::RequestShape& request : part)
      bytes += modbus::RequestSize(request) + modbus::ReplySize(request);
    us += LineTimeUs(part, rate);
  }
  std::printf("%zu %u %zu %.1f\n", requests, bytes, kFramesPerRequest * requests,
              double(us) / kUsPerMs);
  return 0;
}
