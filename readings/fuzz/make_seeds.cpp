// Writes the seed corpus of log_reader_fuzz into the folder given:
//   log_reader_fuzz_seeds readings/fuzz/corpus
// Logs as zv3 log writes them, of one unit and of several, with faults,
// misses and offline units; and logs with what the reader skips or refuses.
#include <bit>
#include <string>
#include <vector>

#include "readings/log_line.h"
#include "tests/support/seed_files.h"
#include "transmitter/transmitter_steps.h"

namespace {

// A sensor fault: all 32 bits set.
const float kFault = std::bit_cast<float>(0xFFFFFFFFu);

// Measurement takes the temperature first, while callers here give the resistance first, in the
// order of a log line. Both are floats, so the compiler would not notice them exchanged.
Measurement Reading(float resistance, float temperature) { return {temperature, resistance}; }

// The four times step over midnight between the second and the third entry. With units the
// addresses run 3, 4, 3, 4; the second entry lacks a serial, and the third has no reading and is
// offline. Without units the third is a plain miss.
std::vector<LogEntry> Entries(bool units) {
  std::vector<LogEntry> entries;
  const char* const times[] = {"2024-05-01T23:59:58.004+02:00", "2024-05-01T23:59:59.004+02:00",
                               "2024-05-02T00:00:00.004+02:00", "2024-05-02T00:00:01.004+02:00"};
  for (int i = 0; i < 4; ++i) {
    LogEntry entry;
    entry.time = times[i];
    if (units) entry.unit = LogUnit{uint8_t(3 + i % 2), std::nullopt};
    // `units` is tested first because entry.unit is empty without it. The serial follows the
    // address: 23050017 for address 3, 23050018 for address 4.
    if (units && i != 1) entry.unit->serial = 23050017u + uint32_t(i % 2);
    if (i != 2) entry.reading = Reading(108.38f + i, 21.49f + i);
    entry.offline = i == 2 && units;
    entries.push_back(entry);
  }
  // A copy of the first entry, time included, so the log ends with a fault whose time is earlier
  // than that of the line before it.
  LogEntry fault = entries.front();
  fault.reading = Reading(kFault, kFault);
  entries.push_back(fault);
  return entries;
}

Bytes BytesOf(const std::string& text) { return Bytes(text.begin(), text.end()); }

std::string Csv(bool units, const std::string& lineEnd = "\n") {
  std::string text = LogCsvHeader(units);
  for (const LogEntry& entry : Entries(units))
    text += LogCsvLine(entry);
  // The log lines end in a bare '\n'; for another line end each of these is replaced, and all
  // other characters are copied.
  if (lineEnd == "\n") return text;
  std::string converted;
  for (char c : text)
    converted += c == '\n' ? lineEnd : std::string(1, c);
  return converted;
}

std::string Jsonl(bool units) {
  std::string text;
  for (const LogEntry& entry : Entries(units))
    text += LogJsonLine(entry);
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  // "mixed" changes from CSV to JSON lines midway, with no second CSV header. The two seeds after
  // it append bad lines to a good log, among them a month 13, numbers too large for a double
  // (1e999, 1e400) and a last line that breaks off inside its time.
  const std::vector<SeedFile> seeds = {
      {"csv-one-unit", BytesOf(Csv(false))},
      {"csv-bus", BytesOf(Csv(true))},
      {"csv-crlf", BytesOf(Csv(true, "\r\n"))},
      {"jsonl-one-unit", BytesOf(Jsonl(false))},
      {"jsonl-bus", BytesOf(Jsonl(true))},
      {"mixed", BytesOf(Csv(true) + Jsonl(true))},
      {"skipped-lines",
       BytesOf(Csv(false) + "2024-05-01T14:03:22.004+02:00  108.38 Ohm  21.49 °C\n" +
               "2024-13-01T14:03:22.004+02:00,1,,2,\n2024-05-01T14:03:22+02:00,1e999,,x,fault\n" +
               "2024-05-01T14:03:22.004+02:00,3,23050017,108.38,fault,,\n" +
               "2024-05-01T14:03:22.004+02:00,0,1,1,,1,\n2024-05-01T14:03:2")},
      {"jsonl-skipped",
       BytesOf(Jsonl(true) + "{\"time\": 1}\n{\"time\": \"2024-05-01T14:03:22.004+02:00\"}\n" +
               "[1, 2]\n{\"time\": \"2024-05-01T14:03:22Z\", \"resistance_ohm\": null, "
               "\"resistance_flag\": \"fault\", \"temperature_c\": 1e400, "
               "\"temperature_flag\": null}\n")},
  };
  return WriteSeedFiles(argc, argv, seeds);
}
