// The round ticks of `zv3 plot`'s axes. Pure.
//
// Values: steps of 1, 2 or 5 times a power of ten, the axis widened by a
// margin and to whole steps. Times: steps of round seconds, minutes,
// hours or days of the log's local time, labelled hh:mm:ss or hh:mm, with
// the date at the first tick of each day once the span passes midnight.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct ValueScale {
  double low = 0, high = 1, step = 1;
  int decimals = 0;  // of the step
  std::vector<double> ticks;
};

// An axis has at most this many ticks, however tall the picture.
constexpr int kMaxValueTicks = 50;

// The scale of values from `min` to `max` with about `maxTicks` steps (at
// least 1) and at most kMaxValueTicks ticks; a single value, or values
// closer than the labels' last decimal, get the margin of a flat line, and
// max < min (no values at all) the scale 0 to 1. None when the ticks
// cannot be told apart at the values' size: values a long way from zero
// that differ in digits a double does not carry.
std::optional<ValueScale> RoundScale(double min, double max, int maxTicks);
// A tick's text with the scale's decimals; never "-0".
std::string TickText(double value, int decimals);

struct TimeTick {
  int64_t utcMs = 0;
  std::string label;  // hh:mm:ss, hh:mm, or the date for steps of days
  std::string date;   // YYYY-MM-DD at the first tick of a day, when the span passes midnight
};

// Ticks from `fromMs` to `toMs` (UTC) in the zone `offsetMinutes` ahead of
// it, at most `maxTicks` of them.
std::vector<TimeTick> TimeTicks(int64_t fromMs, int64_t toMs, int offsetMinutes, int maxTicks);
// "2024-05-01" of a local time in ms since 1970.
std::string LocalDateText(int64_t localMs);
