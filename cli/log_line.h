// The lines of `zv3 log`: one reading each, with its time stamp and the
// window tool's texts of resistance and temperature (fault texts for
// values that are not there), or "missed" for a reading that failed. Pure.
//
//   text: 2024-05-01T14:03:22.004+02:00  108.41 Ohm  21.50 °C
//         2024-05-01T14:03:23.004+02:00  Porucha  Neplatná  fault: resistance, temperature
//         2024-05-01T14:03:24.004+02:00  missed
//   CSV:  time,resistance_ohm,temperature_c,flags
//         2024-05-01T14:03:22.004+02:00,108.41,21.50,
//         2024-05-01T14:03:23.004+02:00,Porucha,Neplatná,resistance temperature
//         2024-05-01T14:03:24.004+02:00,,,missed
#pragma once

#include <optional>
#include <string>

#include "transmitter/transmitter_steps.h"

std::string LogTextLine(const std::string& time, const std::optional<Measurement>& reading);
std::string LogCsvHeader();
std::string LogCsvLine(const std::string& time, const std::optional<Measurement>& reading);
