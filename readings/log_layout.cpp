/*
 * Recognizes the layout of a log from a single line and decides whether a file may go on with a
 * given layout. LineLayout tries the exact CSV headers, then JSON, then a leading time stamp;
 * FirstLineFits compares its answer with the wanted layout and words the refusal through
 * LayoutText. Headers and cell counts come from the fields' table, so a new column changes
 * recognition too.
 */
#include "readings/log_layout.h"

#include <algorithm>
#include <optional>

#include "readings/json_reader.h"
#include "readings/log_line.h"
#include "readings/reading_fields.h"
#include "readings/time_stamp.h"
#include "readings/value_text.h"

namespace {

// Two spaces part the fields of a text line.
constexpr char kTextSeparator[] = "  ";

// The commas of a CSV row of one unit or of several: one fewer than its cells.
size_t CommasOf(bool units) { return LineColumns(units).size() - 1; }

std::string Header(bool units) {
  std::string header = LogCsvHeader(units);
  header.pop_back();  // its newline
  return header;
}

std::optional<LogLayout> CsvLayout(bool units) { return LogLayout{LogFormat::kCsv, units}; }

}  // namespace

std::optional<LogLayout> LineLayout(std::string_view line) {
  for (bool units : {false, true}) {
    if (line == Header(units)) return CsvLayout(units);
  }
  // A line that opens with a brace is judged as JSON alone and never falls through to the time
  // stamp test below. The time member makes it a log's, the address member one of several units.
  if (!line.empty() && line.front() == '{') {
    JsonValue object;
    std::string error;
    if (ParseJson(std::string(line), object, error) && object.kind == JsonValue::kObject &&
        object.Member(FieldOfKind(FieldKind::kTime).column) != nullptr) {
      const char* address = FieldOfKind(FieldKind::kAddress).column;
      return LogLayout{LogFormat::kJsonLines, object.Member(address) != nullptr};
    }
    return std::nullopt;
  }
  const size_t stampEnd = line.find_first_of(" ,");
  ParsedTimeStamp stamp;
  if (stampEnd == std::string_view::npos || !ParseTimeStamp(line.substr(0, stampEnd), stamp))
    return std::nullopt;
  const std::string_view afterStamp = line.substr(stampEnd);
  if (afterStamp.starts_with(kTextSeparator)) {
    // A unit's "#3" follows the time.
    const bool units = afterStamp.starts_with(FieldOfKind(FieldKind::kAddress).textBefore);
    return LogLayout{LogFormat::kText, units};
  }
  // A row, whose header may be missing.
  const size_t commas = size_t(std::count(line.begin(), line.end(), ','));
  // With the stamp and a comma in front, the number of commas tells the units:
  // 2024-05-01T14:03:22.004+02:00,108.41,,21.50, has 4 for the 5 columns of one unit, while a row
  // of several has 6 for 7.
  if (commas == CommasOf(false) || commas == CommasOf(true))
    return CsvLayout(commas == CommasOf(true));
  return std::nullopt;
}

std::string LayoutText(const LogLayout& layout) {
  const std::string of = layout.units ? "several transmitters" : "one transmitter";
  switch (layout.format) {
    case LogFormat::kCsv: return "a CSV log with the columns " + Header(layout.units);
    case LogFormat::kJsonLines: return "JSON lines of " + of;
    case LogFormat::kText: break;
  }
  return "a text log of " + of;
}

bool FirstLineFits(const std::string& line, const LogLayout& layout, std::string& why) {
  if (line.empty()) return true;
  // Tested before LineLayout, since a header cut to time,resist has a comma but no stamp and would
  // be refused below as a foreign CSV.
  if (layout.format == LogFormat::kCsv && Header(layout.units).rfind(line, 0) == 0) return true;
  std::string held;
  if (const std::optional<LogLayout> found = LineLayout(line)) {
    if (*found == layout) return true;
    held = LayoutText(*found);
  } else if (line.front() == '{') {
    held = "JSON that is not a log of zv3 log";
  } else if (line.find(',') != std::string::npos) {
    // Printable, so that a file's control bytes never reach the terminal.
    const bool longer = line.size() > kQuotedBytes;
    held = "a CSV file with the columns " + PrintableText(line.substr(0, kQuotedBytes)) +
           (longer ? "..." : "");
  } else {
    return true;  // a heading someone wrote, or any text
  }
  why = "holds " + held + "; this log writes " + LayoutText(layout);
  return false;
}
