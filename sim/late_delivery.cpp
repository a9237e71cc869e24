/*
 * Each byte waits in one queue with its own due time; HandOver writes all that are due in one call
 * and erases only as many as the writer took.
 */
#include "sim/late_delivery.h"

#include <algorithm>
#include <climits>
#include <vector>

namespace sim {

namespace {
// A full terminal: try again this much later.
constexpr int64_t kHandOverRetryUs = 1000;
}  // namespace

void LateDelivery::Hold(const uint8_t* bytes, size_t count, int64_t nowUs) {
  for (size_t i = 0; i < count; ++i)
    held.push_back({bytes[i], nowUs + delayUs});
}

void LateDelivery::HandOver(int64_t nowUs, const Writer& write) {
  if (nowUs < NextDueUs()) return;
  std::vector<uint8_t> due;
  for (const Held& byte : held) {
    // Stops at the first byte not yet due, even when a delay shortened since makes a later one
    // due: order comes first.
    if (byte.dueUs > nowUs) break;
    due.push_back(byte.byte);
  }
  const long put = write(due.data(), due.size());
  if (put <= 0) {
    retryUs = nowUs + kHandOverRetryUs;
    return;
  }
  held.erase(held.begin(), held.begin() + std::min<long>(put, long(due.size())));
}

int64_t LateDelivery::NextDueUs() const {
  if (held.empty()) return INT64_MAX;
  return std::max(held.front().dueUs, retryUs);
}

}  // namespace sim
