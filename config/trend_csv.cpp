/*
 * Builds the CSV text oldest reading first, passing each reading through the log's own line
 * formatter and exchanging the line end.
 */
#include "config/trend_csv.h"

#include <chrono>

#include "readings/log_line.h"
#include "readings/time_stamp.h"

namespace {

constexpr char kLineEnd[] = "\r\n";

// The log's lines end in a line feed alone.
void AddLine(std::string& text, const std::string& line) {
  text.append(line, 0, line.size() - 1);
  text += kLineEnd;
}

}  // namespace

std::string TrendCsv(const TrendRing& ring) {
  std::string text;
  AddLine(text, LogCsvHeader(false));
  for (size_t i = 0; i < ring.Size(); ++i) {
    const TrendReading& reading = ring.At(i);
    LogEntry entry;
    entry.time = LocalTimeStamp(
        std::chrono::system_clock::time_point(std::chrono::milliseconds(reading.timeMs)));
    // Copied without a check for missing values: a missed reading still gets its line.
    entry.reading = reading.values;
    AddLine(text, LogCsvLine(entry));
  }
  return text;
}
