// The metrics of a log's units in the Prometheus text format, for the
// textfile collector of node_exporter or windows_exporter. Pure.
//
//   # HELP zv3_temperature_celsius Temperature of the transmitter's last reading.
//   # TYPE zv3_temperature_celsius gauge
//   zv3_temperature_celsius{address="3",serial="23050017",port="/dev/ttyUSB0"} 21.49
//
// A value is absent while its unit has none: after a miss, or for a sensor
// fault; never 0 or NaN.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "log/bus_unit.h"

// `startEpochMs`: when the log started, in ms since the epoch; `nowMs`:
// the log's clock, for the outages still going on.
std::string PrometheusText(const std::vector<BusUnit>& units, const std::string& port,
                           int64_t startEpochMs, int64_t nowMs);

// A label value with backslash, double quote and line feed escaped.
std::string PrometheusLabel(const std::string& value);
