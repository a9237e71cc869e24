// A reading as a log of `zv3 log --csv` or `--jsonl` gives it back: its
// time, its unit on a log of several, and each measured value with its
// number or its flag. Pure.
#pragma once

#include <cstdint>
#include <optional>

#include "readings/log_line.h"
#include "readings/value_text.h"

// One measured value of a line: its number, or the flag that says why it
// has none.
struct LoggedValue {
  double number = 0;
  ValueFlag flag = ValueFlag::kNone;  // kNone: `number` holds the value
};

struct LoggedReading {
  int64_t utcMs = 0;
  int offsetMinutes = 0;  // of the local time the line was written in
  std::optional<LogUnit> unit;
  LoggedValue resistance, temperature;
};
