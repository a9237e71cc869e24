/*
 * Turns log lines back into readings. LogReading::Line drops a trailing CR, passes over blank
 * lines, and sends a line to JsonLine when it begins with a brace, otherwise to CsvLine. Both walk
 * the fields' table and report a LineResult: a reading, a reason, or for CSV also a header. Line
 * then keeps the reading or gives it to the sink, records a skipped line, or returns false when
 * the format changes. ReadLog runs this over a whole text through LogLineSplitter.
 */
#include "readings/log_reader.h"

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "cmdline/number_value.h"
#include "readings/json_reader.h"
#include "readings/log_layout.h"
#include "readings/reading_fields.h"
#include "readings/time_stamp.h"
#include "transmitter/comm_settings.h"

namespace {

constexpr ValueFlag kFlags[] = {ValueFlag::kMissed, ValueFlag::kOffline, ValueFlag::kFault,
                                ValueFlag::kNan};
// Longer than any number the log writes.
constexpr size_t kMaxNumberLength = 48;

// What one line turned out to be.
enum class LogLineKind { kBlank, kHeader, kReading, kNotReading };

// Starts as kNotReading, so a parser may return at any failed step once it has set why; kind
// becomes kReading only after the last field has been read.
struct LineResult {
  LogLineKind kind = LogLineKind::kNotReading;
  LoggedFormat format = LoggedFormat::kUnknown;  // of a header or a reading
  std::string why;                               // of a line that is not a reading
  LoggedReading reading;                         // of a reading
};

bool FlagValue(std::string_view text, ValueFlag& flag) {
  if (text.empty()) {
    flag = ValueFlag::kNone;
    return true;
  }
  for (ValueFlag known : kFlags) {
    if (text == FlagName(known)) {
      flag = known;
      return true;
    }
  }
  return false;
}

// What a transmitter's single can hold.
bool InRange(double number) { return std::isfinite(number) && std::abs(number) <= FLT_MAX; }

// A number as the log writes it: decimal, no "inf" or "nan" spelt out.
bool NumberText(std::string_view text, double& number) {
  // The length is checked before the copy into the fixed buffer, which leaves one byte for the
  // ending zero that strtod needs.
  if (text.empty() || text.size() > kMaxNumberLength) return false;
  const size_t first = text[0] == '-' ? 1 : 0;
  // A digit must come first, after an optional minus, which keeps out inf, nan, +5 and .5; the set
  // of characters keeps out hexadecimal such as 0x1F, which strtod would take.
  if (first >= text.size() || text[first] < '0' || text[first] > '9' ||
      text.find_first_not_of("0123456789.eE+-") != std::string_view::npos) {
    return false;
  }
  char buffer[kMaxNumberLength + 1];
  text.copy(buffer, text.size());
  buffer[text.size()] = '\0';
  char* end = nullptr;
  number = std::strtod(buffer, &end);
  // strtod stops at the first character it cannot use, so 1.5-2 passes the set above but ends
  // after 1.5 and is refused. 1e400 becomes infinity and 1e39 exceeds FLT_MAX, so InRange refuses
  // both.
  return end == buffer + text.size() && InRange(number);
}

bool WholeNumber(std::string_view text, uint64_t most, uint64_t& number) {
  // Ten digits hold the largest 32-bit number, 4294967295, and cannot overflow the uint64_t below;
  // the limit is compared only after the loop.
  if (text.empty() || text.size() > 10) return false;
  number = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    number = number * 10 + uint64_t(c - '0');
  }
  return number <= most;
}

bool AddressText(std::string_view text, LogUnit& unit, std::string& why) {
  uint64_t number;
  if (!WholeNumber(text, kMaxSlaveAddress, number) || number < kMinSlaveAddress) {
    why = "not an address: " + QuotedText(text);
    return false;
  }
  unit.address = uint8_t(number);
  return true;
}

bool SerialText(std::string_view text, LogUnit& unit, std::string& why) {
  uint64_t number;
  if (!WholeNumber(text, UINT32_MAX, number)) {
    why = "not a serial number: " + QuotedText(text);
    return false;
  }
  unit.serial = uint32_t(number);
  return true;
}

// A value with its number or its flag, not both and not neither.
bool Consistent(const LoggedValue& value, bool hasNumber, const char* name, std::string& why) {
  // Right when exactly one is there: 108.41 with no flag, or no number with the flag fault. 108.41
  // with fault, or two empty cells, gives a reason.
  if (hasNumber == (value.flag == ValueFlag::kNone)) return true;
  why = hasNumber ? std::string(name) + " has both a number and a flag"
                  : std::string(name) + " has neither a number nor a flag";
  return false;
}

bool TimeOf(std::string_view text, LoggedReading& reading, std::string& why) {
  ParsedTimeStamp stamp;
  if (!ParseTimeStamp(text, stamp)) {
    why = "not a time stamp: " + QuotedText(text);
    return false;
  }
  reading.utcMs = stamp.utcMs;
  reading.offsetMinutes = stamp.offsetMinutes;
  return true;
}

// --- CSV ---

bool CsvValue(std::string_view number, std::string_view flag, const char* name, LoggedValue& value,
              std::string& why) {
  if (!FlagValue(flag, value.flag)) {
    why = "not a flag: " + QuotedText(flag);
    return false;
  }
  if (!number.empty() && !NumberText(number, value.number)) {
    why = "not a number: " + QuotedText(number);
    return false;
  }
  return Consistent(value, !number.empty(), name, why);
}

// The header of a log of one unit, or of several, without its newline.
std::string HeaderLine(bool units) {
  std::string header = LogCsvHeader(units);
  header.pop_back();
  return header;
}

// The cells of a row of one unit, and of several.
size_t CellsOf(bool units) {
  static const size_t one = LineColumns(false).size(), several = LineColumns(true).size();
  return units ? several : one;
}

// A field from its cells.
bool CsvField(const ReadingField& field, const std::string_view* cells, LoggedReading& reading,
              LogUnit& unit, std::string& why) {
  switch (field.kind) {
    case FieldKind::kTime: return TimeOf(cells[0], reading, why);
    case FieldKind::kAddress: return AddressText(cells[0], unit, why);
    // An empty serial cell is accepted and leaves unit.serial unset, whereas an empty address is
    // refused by WholeNumber.
    case FieldKind::kSerial: return cells[0].empty() || SerialText(cells[0], unit, why);
    case FieldKind::kMeasured: break;
  }
  // A measured field reads two cells, so cells must point at a pair here; CsvLine sees to that by
  // the count it checked.
  return CsvValue(cells[0], cells[1], field.column, reading.*field.logged, why);
}

LineResult CsvLine(std::string_view line) {
  LineResult result;
  result.format = LoggedFormat::kCsv;
  // Made once from the fields' table, not for every line read.
  static const std::string headers[] = {HeaderLine(false), HeaderLine(true)};
  for (const std::string& header : headers) {
    if (line == header) {
      result.kind = LogLineKind::kHeader;
      return result;
    }
  }
  const size_t most = CellsOf(true);
  std::vector<std::string_view> cells;
  cells.reserve(most);
  size_t count = 0;
  for (size_t from = 0;; ++count) {
    const size_t comma = line.find(',', from);
    // Cells beyond the widest row are counted for the message but not stored, so a line full of
    // commas takes no more memory than a row.
    if (count < most) cells.push_back(line.substr(from, comma - from));
    if (comma == std::string_view::npos) break;
    from = comma + 1;
  }
  // The loop leaves by break before its own increment, so the last cell is added here: a line with
  // 4 commas arrives with 4 and becomes 5.
  ++count;
  if (count == 1) {
    result.why = "neither a row of CSV nor a JSON object";
    return result;
  }
  if (count != CellsOf(false) && count != CellsOf(true)) {
    result.why = std::to_string(count) + (count == 1 ? " cell" : " cells") + " where a log has " +
                 std::to_string(CellsOf(false)) + " or " + std::to_string(CellsOf(true));
    return result;
  }
  const bool units = count == CellsOf(true);
  LoggedReading& reading = result.reading;
  LogUnit unit;
  size_t next = 0;
  for (const ReadingField& field : ReadingFields()) {
    if (!OnLine(field, units)) continue;
    // The position moves on by ColumnCount, one or two, in the order LineColumns lists them: on a
    // row of one unit the time is at 0, resistance at 1 and temperature at 3.
    if (!CsvField(field, &cells[next], reading, unit, result.why)) return result;
    next += ColumnCount(field);
  }
  if (units) reading.unit = unit;
  result.kind = LogLineKind::kReading;
  return result;
}

// --- JSON lines ---

bool JsonMember(const JsonValue& object, const char* name, JsonValue::Kind a, JsonValue::Kind b,
                const JsonValue*& member, std::string& why) {
  member = object.Member(name);
  // Two kinds may be allowed, such as number or null; a caller that allows just one passes it
  // twice.
  if (member != nullptr && (member->kind == a || member->kind == b)) return true;
  why = member == nullptr ? "no member " + QuotedText(name) : "a wrong type of " + QuotedText(name);
  return false;
}

bool JsonLoggedValue(const JsonValue& object, const char* name, const char* flagName,
                     LoggedValue& value, std::string& why) {
  const JsonValue *number, *flag;
  if (!JsonMember(object, name, JsonValue::kNumber, JsonValue::kNull, number, why) ||
      !JsonMember(object, flagName, JsonValue::kString, JsonValue::kNull, flag, why)) {
    return false;
  }
  // An empty string is refused here, though FlagValue would take it for kNone: in JSON the absence
  // of a flag is null, which leaves value.flag at its initial kNone.
  if (flag->kind == JsonValue::kString &&
      (flag->text.empty() || !FlagValue(flag->text, value.flag))) {
    why = "not a flag: " + QuotedText(flag->text);
    return false;
  }
  if (number->kind == JsonValue::kNumber && !InRange(number->number)) {
    why = "not a number a transmitter sends: " + QuotedText(number->text);
    return false;
  }
  value.number = number->number;
  return Consistent(value, number->kind == JsonValue::kNumber, name, why);
}

// A field from its members.
bool JsonField(const ReadingField& field, const JsonValue& object, LoggedReading& reading,
               LogUnit& unit, std::string& why) {
  const JsonValue* member;
  switch (field.kind) {
    case FieldKind::kTime:
      return JsonMember(object, field.column, JsonValue::kString, JsonValue::kString, member,
                        why) &&
             TimeOf(member->text, reading, why);
    case FieldKind::kAddress:
      // The address is looked up without a null test, because JsonLine walks this field only after
      // it has found the member.
      member = object.Member(field.column);
      if (member->kind == JsonValue::kNumber) return AddressText(member->text, unit, why);
      why = "not an address: " + QuotedText(member->text);
      return false;
    case FieldKind::kSerial:
      if (!JsonMember(object, field.column, JsonValue::kNumber, JsonValue::kNull, member, why))
        return false;
      return member->kind == JsonValue::kNull || SerialText(member->text, unit, why);
    case FieldKind::kMeasured: break;
  }
  return JsonLoggedValue(object, field.column, field.flagColumn, reading.*field.logged, why);
}

LineResult JsonLine(std::string_view line) {
  LineResult result;
  result.format = LoggedFormat::kJsonLines;
  JsonValue object;
  if (!ParseJson(std::string(line), object, result.why)) return result;
  if (object.kind != JsonValue::kObject) {
    result.why = "not a JSON object";
    return result;
  }
  // A line of a log of several units is known by its address.
  const bool units = object.Member(FieldOfKind(FieldKind::kAddress).column) != nullptr;
  LoggedReading& reading = result.reading;
  LogUnit unit;
  for (const ReadingField& field : ReadingFields()) {
    if (OnLine(field, units) && !JsonField(field, object, reading, unit, result.why)) return result;
  }
  if (units) reading.unit = unit;
  result.kind = LogLineKind::kReading;
  return result;
}

bool IsBlank(std::string_view line) {
  return line.find_first_not_of(" \t") == std::string_view::npos;
}

}  // namespace

const char* LoggedFormatName(LoggedFormat format) {
  switch (format) {
    case LoggedFormat::kUnknown: break;
    case LoggedFormat::kCsv: return "CSV";
    case LoggedFormat::kJsonLines: return "JSON lines";
  }
  return "no format";
}

bool LogReading::Line(const LogLine& logLine) {
  std::string_view line = logLine.text;
  // A log with CRLF line ends would otherwise miss the exact match with the header and carry the
  // CR in its last cell.
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  // An empty line returns here, which line.front() below relies on.
  if (!logLine.tooLong && IsBlank(line)) return true;
  // Parsed whole before it is kept, so that a reading is the line's.
  LineResult result;
  if (logLine.tooLong) {
    result.why = "longer than " + std::to_string(kMaxLogLineBytes) + " bytes: " + QuotedText(line);
  } else {
    result = line.front() == '{' ? JsonLine(line) : CsvLine(line);
  }
  if (result.kind == LogLineKind::kNotReading) {
    // The text layout is asked for only after a parser has refused the line, to give a clearer
    // reason and a count; a line too long is cut and is not asked about.
    const std::optional<LogLayout> layout = logLine.tooLong ? std::nullopt : LineLayout(line);
    if (layout && layout->format == LogFormat::kText) {
      result.why = "a line of a text log";
      ++contents.textLines;
    }
    if (contents.skipped.size() < kSkippedLinesTold) {
      contents.skipped.push_back({logLine.number, std::move(result.why)});
    }
    ++contents.skippedCount;
    return true;
  }
  // The first header or reading settles the format; skipped lines have returned above and have no
  // say in it. After CSV, a JSON reading sets formatChangeLine and stops, while a broken one is
  // just skipped.
  if (contents.format == LoggedFormat::kUnknown) contents.format = result.format;
  if (result.format != contents.format) {
    contents.formatChangeLine = logLine.number;
    return false;
  }
  if (result.kind != LogLineKind::kReading) return true;
  if (sink) {
    sink(result.reading);
  } else {
    contents.readings.push_back(result.reading);
  }
  return true;
}

LogContents ReadLog(std::string_view text) {
  LogReading reading;
  LogLineSplitter lines([&reading](const LogLine& line) { return reading.Line(line); });
  // Take is false after a change of format, and the rest of the text, a last line without LF
  // included, is then left unread.
  if (lines.Take(text)) lines.Finish();
  return reading.Take();
}
