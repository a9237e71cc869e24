#include "plot/plot_ticks.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "readings/round_steps.h"
#include "readings/time_stamp.h"
#include "runtime/time_units.h"

namespace {

// A flat line's margin: a part of its value, at least kFlatMargin.
constexpr double kFlatMarginPart = 0.01;
constexpr double kFlatMargin = 0.5;
// Of the span of the values, above and below.
constexpr double kMarginPart = 0.05;
// Past any precision a log holds; the largest single needs 39 digits.
constexpr int kMaxDecimals = 9;
// Values closer than a label's last decimal (the kMaxDecimals-th) are one
// flat line.
constexpr double kLeastLabelled = 1e-9;
// A tick is a whole number of steps from zero, told apart from its
// neighbours, in a double and in its label's digits, up to this many: two
// of a double's 16 digits are left for the rounding of the step's
// multiples.
constexpr double kMostSteps = 1e14;
constexpr size_t kMaxTickText = 64;

int64_t FloorDiv(int64_t a, int64_t b) { return FloorToStep(a, b) / b; }

}  // namespace

std::optional<ValueScale> RoundScale(double min, double max, int maxTicks) {
  maxTicks = std::clamp(maxTicks, 1, kMaxValueTicks);
  if (!(max >= min) || !std::isfinite(min) || !std::isfinite(max)) {
    min = 0;
    max = 1;
  } else if (max - min < kLeastLabelled) {
    const double margin = std::max(std::abs(min) * kFlatMarginPart, kFlatMargin);
    min -= margin;
    max += margin;
  } else {
    const double margin = (max - min) * kMarginPart;
    min -= margin;
    max += margin;
  }
  if (!std::isfinite(max - min)) return std::nullopt;
  ValueScale scale;
  scale.step = RoundStepAtLeast((max - min) / maxTicks);
  for (;;) {
    const double first = std::floor(min / scale.step), last = std::ceil(max / scale.step);
    if (!(std::abs(first) <= kMostSteps && std::abs(last) <= kMostSteps)) return std::nullopt;
    const int64_t from = int64_t(first), to = int64_t(last);
    if (to - from < kMaxValueTicks) {
      scale.low = first * scale.step;
      scale.high = last * scale.step;
      for (int64_t k = from; k <= to; ++k)
        scale.ticks.push_back(double(k) * scale.step);
      break;
    }
    const double wider = NextRoundStep(scale.step);
    if (!(wider > scale.step)) return std::nullopt;
    scale.step = wider;
  }
  scale.decimals = DecimalsOfStep(scale.step);
  return scale;
}

std::string TickText(double value, int decimals) {
  char text[kMaxTickText];
  decimals = std::min(decimals, kMaxDecimals);
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  std::string result = text;
  if (result.find_first_not_of("-0.") == std::string::npos && result[0] == '-') result.erase(0, 1);
  return result;
}

std::string LocalDateText(int64_t localMs) {
  int64_t year;
  int month, day;
  CivilFromDays(FloorDiv(localMs, kMsPerDay), year, month, day);
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", int(year), month, day);
  return text;
}

std::vector<TimeTick> TimeTicks(int64_t fromMs, int64_t toMs, int offsetMinutes, int maxTicks) {
  const int64_t offsetMs = offsetMinutes * kMsPerMinute;
  const int64_t localFrom = fromMs + offsetMs, localTo = toMs + offsetMs;
  const int64_t span = std::max<int64_t>(localTo - localFrom, 1);
  maxTicks = std::max(maxTicks, 1);
  const int64_t step =
      RoundTimeStep(span, maxTicks).value_or((span / maxTicks / kMsPerDay + 1) * kMsPerDay);
  const bool days = step >= kMsPerDay;
  const bool passesMidnight = FloorDiv(localFrom, kMsPerDay) != FloorDiv(localTo, kMsPerDay);
  std::vector<TimeTick> ticks;
  int64_t lastDay = INT64_MIN;
  for (int64_t local = FloorDiv(localFrom + step - 1, step) * step; local <= localTo;
       local += step) {
    TimeTick tick;
    tick.utcMs = local - offsetMs;
    tick.label = days ? LocalDateText(local) : ClockText(local, step < kMsPerMinute);
    const int64_t day = FloorDiv(local, kMsPerDay);
    if (passesMidnight && !days && day != lastDay) tick.date = LocalDateText(local);
    lastDay = day;
    ticks.push_back(std::move(tick));
  }
  return ticks;
}
