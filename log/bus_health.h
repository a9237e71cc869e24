// The health of a log's units: a table at its end, and the status file's
// JSON object after every interval. Pure. The table's columns: address,
// serial, readings, missed, the failures by kind (no answer, CRC error,
// broken reply, exception, stray), longest outage and online, each as
// wide as its widest cell.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "log/bus_unit.h"

std::string HealthTable(const std::vector<BusUnit>& units, int64_t nowMs);
// {"time": ..., "units": [{"address": 3, "serial": 23050017, "online": true, "dropped": false,
//  "readings": 120, "missed": 4, "failures": {"no_answer": 4, ...},
//  "longest_outage_s": 6.2, "last_reading": {"time": ..., ...} or null}]}
std::string StatusJson(const std::vector<BusUnit>& units, int64_t nowMs, const std::string& time);
