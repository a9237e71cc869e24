#include "readings/log_reader.h"

#include <cfloat>
#include <cmath>
#include <cstdlib>

#include "cmdline/number_value.h"
#include "readings/json_reader.h"
#include "readings/log_layout.h"
#include "readings/time_stamp.h"
#include "transmitter/comm_settings.h"

namespace {

constexpr char kTimeName[] = "time";
constexpr char kAddressName[] = "address";
constexpr char kSerialName[] = "serial";
constexpr char kResistanceName[] = "resistance_ohm";
constexpr char kTemperatureName[] = "temperature_c";
constexpr char kResistanceFlagName[] = "resistance_flag";
constexpr char kTemperatureFlagName[] = "temperature_flag";
constexpr ValueFlag kFlags[] = {ValueFlag::kMissed, ValueFlag::kOffline, ValueFlag::kFault,
                                ValueFlag::kNan};
// Cells of a row of one unit, and of several (address and serial after the time).
constexpr size_t kCellsOfOne = 5;
constexpr size_t kCellsOfSeveral = 7;
// Longer than any number the log writes.
constexpr size_t kMaxNumberLength = 48;

// What one line turned out to be.
enum class LineKind { kBlank, kHeader, kReading, kNotReading };

struct LineResult {
  LineKind kind = LineKind::kNotReading;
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
  if (text.empty() || text.size() > kMaxNumberLength) return false;
  const size_t first = text[0] == '-' ? 1 : 0;
  if (first >= text.size() || text[first] < '0' || text[first] > '9' ||
      text.find_first_not_of("0123456789.eE+-") != std::string_view::npos) {
    return false;
  }
  char buffer[kMaxNumberLength + 1];
  text.copy(buffer, text.size());
  buffer[text.size()] = '\0';
  char* end = nullptr;
  number = std::strtod(buffer, &end);
  return end == buffer + text.size() && InRange(number);
}

bool WholeNumber(std::string_view text, uint64_t most, uint64_t& number) {
  if (text.empty() || text.size() > 10) return false;
  number = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    number = number * 10 + uint64_t(c - '0');
  }
  return number <= most;
}

bool Address(uint64_t number, LogUnit& unit) {
  if (number < kMinSlaveAddress || number > kMaxSlaveAddress) return false;
  unit.address = uint8_t(number);
  return true;
}

// A value with its number or its flag, not both and not neither.
bool Consistent(const LoggedValue& value, bool hasNumber, const char* name, std::string& why) {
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

LineResult CsvLine(std::string_view line) {
  LineResult result;
  result.format = LoggedFormat::kCsv;
  for (bool units : {false, true}) {
    std::string header = LogCsvHeader(units);
    header.pop_back();  // its newline
    if (line == header) {
      result.kind = LineKind::kHeader;
      return result;
    }
  }
  std::string_view cells[kCellsOfSeveral];
  size_t count = 0;
  for (size_t from = 0;; ++count) {
    const size_t comma = line.find(',', from);
    if (count < kCellsOfSeveral) cells[count] = line.substr(from, comma - from);
    if (comma == std::string_view::npos) break;
    from = comma + 1;
  }
  ++count;
  if (count == 1) {
    result.why = "neither a row of CSV nor a JSON object";
    return result;
  }
  if (count != kCellsOfOne && count != kCellsOfSeveral) {
    result.why = std::to_string(count) + (count == 1 ? " cell" : " cells") + " where a log has " +
                 std::to_string(kCellsOfOne) + " or " + std::to_string(kCellsOfSeveral);
    return result;
  }
  LoggedReading& reading = result.reading;
  if (!TimeOf(cells[0], reading, result.why)) return result;
  size_t next = 1;
  if (count == kCellsOfSeveral) {
    LogUnit unit;
    uint64_t number;
    if (!WholeNumber(cells[1], kMaxSlaveAddress, number) || !Address(number, unit)) {
      result.why = "not an address: " + QuotedText(cells[1]);
      return result;
    }
    if (!cells[2].empty()) {
      if (!WholeNumber(cells[2], UINT32_MAX, number)) {
        result.why = "not a serial number: " + QuotedText(cells[2]);
        return result;
      }
      unit.serial = uint32_t(number);
    }
    reading.unit = unit;
    next = 3;
  }
  if (!CsvValue(cells[next], cells[next + 1], kResistanceName, reading.resistance, result.why) ||
      !CsvValue(cells[next + 2], cells[next + 3], kTemperatureName, reading.temperature,
                result.why)) {
    return result;
  }
  result.kind = LineKind::kReading;
  return result;
}

// --- JSON lines ---

bool JsonMember(const JsonValue& object, const char* name, JsonValue::Kind a, JsonValue::Kind b,
                const JsonValue*& member, std::string& why) {
  member = object.Member(name);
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

LineResult JsonLine(std::string_view line) {
  LineResult result;
  result.format = LoggedFormat::kJsonLines;
  JsonValue object;
  if (!ParseJson(std::string(line), object, result.why)) return result;
  if (object.kind != JsonValue::kObject) {
    result.why = "not a JSON object";
    return result;
  }
  LoggedReading& reading = result.reading;
  const JsonValue* member;
  if (!JsonMember(object, kTimeName, JsonValue::kString, JsonValue::kString, member, result.why) ||
      !TimeOf(member->text, reading, result.why)) {
    return result;
  }
  if (const JsonValue* address = object.Member(kAddressName)) {
    LogUnit unit;
    uint64_t number;
    if (address->kind != JsonValue::kNumber ||
        !WholeNumber(address->text, kMaxSlaveAddress, number) || !Address(number, unit)) {
      result.why = "not an address: " + QuotedText(address->text);
      return result;
    }
    if (!JsonMember(object, kSerialName, JsonValue::kNumber, JsonValue::kNull, member,
                    result.why)) {
      return result;
    }
    if (member->kind == JsonValue::kNumber) {
      if (!WholeNumber(member->text, UINT32_MAX, number)) {
        result.why = "not a serial number: " + QuotedText(member->text);
        return result;
      }
      unit.serial = uint32_t(number);
    }
    reading.unit = unit;
  }
  if (!JsonLoggedValue(object, kResistanceName, kResistanceFlagName, reading.resistance,
                       result.why) ||
      !JsonLoggedValue(object, kTemperatureName, kTemperatureFlagName, reading.temperature,
                       result.why)) {
    return result;
  }
  result.kind = LineKind::kReading;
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
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  if (!logLine.tooLong && IsBlank(line)) return true;
  // Parsed whole before it is kept, so that a reading is the line's.
  LineResult result;
  if (logLine.tooLong) {
    result.why = "longer than " + std::to_string(kMaxLogLineBytes) + " bytes: " + QuotedText(line);
  } else {
    result = line.front() == '{' ? JsonLine(line) : CsvLine(line);
  }
  if (result.kind == LineKind::kNotReading) {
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
  if (contents.format == LoggedFormat::kUnknown) contents.format = result.format;
  if (result.format != contents.format) {
    contents.formatChangeLine = logLine.number;
    return false;
  }
  if (result.kind != LineKind::kReading) return true;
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
  if (lines.Take(text)) lines.Finish();
  return reading.Take();
}
