// Units of time, named once for every program.
#pragma once

#include <cstdint>

constexpr int64_t kMsPerSecond = 1000;
constexpr int64_t kUsPerMs = 1000;
constexpr int64_t kUsPerSecond = kUsPerMs * kMsPerSecond;
constexpr int64_t kNsPerUs = 1000;
