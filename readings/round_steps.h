// The round steps of an axis, for every picture of readings (the window
// tool's trend and zv3 plot): values at 1, 2 or 5 times a power of ten,
// times at round seconds, minutes, hours or days of local time. Pure.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

// The steps an axis takes, at least and at most: below the one a value's
// multiples of it fall among the subnormals, above the other twice it is
// no number.
constexpr double kLeastRoundStep = 1e-300;
constexpr double kMostRoundStep = 1e300;

// The smallest step of 1, 2 or 5 times a power of ten that is at least
// `least`, give or take a rounding error; kLeastRoundStep for a `least`
// below it (0, a NaN), kMostRoundStep for one above it.
double RoundStepAtLeast(double least);
// The round step after `step`: 1 → 2 → 5 → 10; kMostRoundStep stays.
double NextRoundStep(double step);
// The decimals a label of a round `step` needs: 0.2 → 1, 5 → 0; 0 for a
// step that is no positive number.
int DecimalsOfStep(double step);

// The smallest round time step that gives fewer than `maxTicks` steps over
// `spanMs`; none when even a week's step gives more.
std::optional<int64_t> RoundTimeStep(int64_t spanMs, int maxTicks);
// `value` rounded down to a whole `step`, before 1970 too.
int64_t FloorToStep(int64_t value, int64_t step);
// "14:03" of a local time in ms since 1970, or "14:03:22" with `seconds`.
std::string ClockText(int64_t localMs, bool seconds);
