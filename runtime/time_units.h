// Units of time, named once for every program.
#pragma once

#include <cstdint>

constexpr int64_t kMsPerSecond = 1000;
constexpr int64_t kMsPerMinute = 60 * kMsPerSecond;
constexpr int64_t kMsPerHour = 60 * kMsPerMinute;
constexpr int64_t kMsPerDay = 24 * kMsPerHour;
constexpr int64_t kUsPerMs = 1000;
constexpr int64_t kUsPerSecond = kUsPerMs * kMsPerSecond;
constexpr int64_t kNsPerUs = 1000;
