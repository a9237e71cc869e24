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
// On a log of several transmitters every line names its unit, by address
// and serial number, after the time; a reading missed while the unit is
// offline has the flag offline:
//   2024-05-01T14:03:22.004+02:00  #3 23050017  108.38 Ohm  21.49 °C
//   2024-05-01T14:03:23.004+02:00  #4 23050018  missed (offline)
//   time,address,serial,resistance_ohm,resistance_flag,temperature_c,temperature_flag
//   2024-05-01T14:03:22.004+02:00,3,23050017,108.38,,21.49,
//   2024-05-01T14:03:23.004+02:00,4,23050018,,offline,,offline
// A serial number not read yet is "?" in text, an empty cell or null.
// The fields, their columns and their text forms are the rows of
// readings/reading_fields.h.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "readings/json_writer.h"
#include "transmitter/transmitter_steps.h"

// The unit a line is of, on a log of several.
struct LogUnit {
  uint8_t address = 0;
  std::optional<uint32_t> serial;
};

struct LogEntry {
  std::string time;
  std::optional<LogUnit> unit;         // absent on a log of one transmitter
  std::optional<Measurement> reading;  // absent: missed
  bool offline = false;                // missed while its unit is offline
};

std::string LogTextLine(const LogEntry& entry);
// With the address and serial columns of a log of several units.
std::string LogCsvHeader(bool units);
std::string LogCsvLine(const LogEntry& entry);
std::string LogJsonLine(const LogEntry& entry);
// The object of a JSON line.
JsonObject LogJsonObject(const LogEntry& entry);
