// The lines of `zv3 log`: one reading each, with its time stamp, or a miss.
// Pure.
//
// Text, in the window tool's texts (its fault texts for a value whose bits
// are all set):
//   2024-05-01T14:03:22.004+02:00  108.41 Ohm  21.50 °C
//   2024-05-01T14:03:23.004+02:00  Porucha  Neplatná  fault: resistance, temperature
//   2024-05-01T14:03:24.004+02:00  missed
// CSV and JSON lines carry numbers only; a value without one is an empty
// cell or null, with its flag: missed, fault or nan.
//   time,resistance_ohm,resistance_flag,temperature_c,temperature_flag
//   2024-05-01T14:03:22.004+02:00,108.41,,21.50,
//   2024-05-01T14:03:23.004+02:00,,fault,,fault
//   2024-05-01T14:03:24.004+02:00,,missed,,missed
//   {"time": "2024-05-01T14:03:22.004+02:00", "resistance_ohm": 108.41,
//    "resistance_flag": null, "temperature_c": 21.50, "temperature_flag": null}
#pragma once

#include <optional>
#include <string>

#include "transmitter/transmitter_steps.h"

std::string LogTextLine(const std::string& time, const std::optional<Measurement>& reading);
std::string LogCsvHeader();
std::string LogCsvLine(const std::string& time, const std::optional<Measurement>& reading);
std::string LogJsonLine(const std::string& time, const std::optional<Measurement>& reading);
