// Time-outs on the system tick, as the stand-ins for the port model them:
// a wait ends at the last tick before its end, though never before the
// next tick after it began.
#pragma once

#include <algorithm>
#include <cstdint>

inline int64_t TickEndUs(int64_t nowUs, int64_t endUs, int64_t tickUs) {
  return std::max(endUs / tickUs * tickUs, (nowUs / tickUs + 1) * tickUs);
}
