/*
 * Chooses the tick steps of an axis and writes its clock labels, by arithmetic on the arguments
 * alone. RoundStepAtLeast finds a value step, and NextRoundStep feeds a slightly larger one back
 * through it. ClockText gets the time of day through FloorToStep, which rounds down where C++
 * division rounds toward zero.
 */
#include "readings/round_steps.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "runtime/time_units.h"

namespace {

constexpr double kRoundFactors[] = {1, 2, 5};
// A step a rounding error short of another counts as that one.
constexpr double kOnStep = 1e-9;
// Past a rounding error, short of the next step (which is at least twice).
constexpr double kPastStep = 1e-6;

constexpr int64_t kTimeSteps[] = {
    kMsPerSecond,      2 * kMsPerSecond,  5 * kMsPerSecond, 10 * kMsPerSecond, 15 * kMsPerSecond,
    30 * kMsPerSecond, kMsPerMinute,      2 * kMsPerMinute, 5 * kMsPerMinute,  10 * kMsPerMinute,
    15 * kMsPerMinute, 30 * kMsPerMinute, kMsPerHour,       2 * kMsPerHour,    3 * kMsPerHour,
    6 * kMsPerHour,    12 * kMsPerHour,   kMsPerDay,        2 * kMsPerDay,     7 * kMsPerDay,
};

}  // namespace

double RoundStepAtLeast(double least) {
  // Negated so that a NaN, which fails the comparison, stops here too and never reaches log10.
  if (!(least >= kLeastRoundStep)) return kLeastRoundStep;
  if (least >= kMostRoundStep) return kMostRoundStep;
  // For 30 the power starts at 10, and 10, 20, 50 are tried: 50. For 70 all three fall short, and
  // the next power gives 100.
  for (double power = std::pow(10.0, std::floor(std::log10(least)));; power *= 10) {
    for (double factor : kRoundFactors) {
      if (factor * power >= least * (1 - kOnStep)) return factor * power;
    }
  }
}

double NextRoundStep(double step) { return RoundStepAtLeast(step * (1 + kPastStep)); }

int DecimalsOfStep(double step) {
  if (!(step > 0) || !std::isfinite(step)) return 0;
  return std::max(0, -int(std::floor(std::log10(step) + kOnStep)));
}

std::optional<int64_t> RoundTimeStep(int64_t spanMs, int maxTicks) {
  for (int64_t step : kTimeSteps) {
    // An hour with maxTicks 6: ten minutes gives 6, not fewer, so fifteen minutes, with 4, is
    // taken.
    if (spanMs / step < maxTicks) return step;
  }
  return std::nullopt;
}

int64_t FloorToStep(int64_t value, int64_t step) {
  const int64_t quotient = value / step;
  // -1 with step 1000 has quotient 0 and remainder -1, so the result is -1000.
  return (value % step != 0 && value < 0 ? quotient - 1 : quotient) * step;
}

std::string ClockText(int64_t localMs, bool seconds) {
  const int64_t ofDay = localMs - FloorToStep(localMs, kMsPerDay);
  char text[16];
  const int hours = int(ofDay / kMsPerHour), minutes = int(ofDay / kMsPerMinute % 60);
  if (seconds) {
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", hours, minutes,
                  int(ofDay / kMsPerSecond % 60));
  } else {
    std::snprintf(text, sizeof text, "%02d:%02d", hours, minutes);
  }
  return text;
}
