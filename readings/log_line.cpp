/*
 * Writes one entry as a text line, a CSV row or a JSON object, by walking the fields' table in
 * order. Each walk drops the address and serial when the entry has no unit, so the helpers may
 * read entry.unit unchecked. ValueOf gives CSV, JSON and the text line's flag list the same number
 * and flag; the measured texts are made separately, in MeasuredTextOf. Text lines leave out the
 * values of a missed reading, while CSV and JSON keep their columns and put the flag there.
 */
#include "readings/log_line.h"

#include <vector>

#include "readings/json_writer.h"
#include "readings/reading_fields.h"
#include "readings/value_text.h"

namespace {

constexpr char kTextSeparator[] = "  ";
constexpr char kMissedText[] = "missed";
constexpr char kOfflineText[] = "missed (offline)";
constexpr char kUnknownSerialText[] = "?";
// The missed flags have no place here, as LogTextLine ends a line without a reading before it
// looks at these.
constexpr ValueFlag kTextLineFlags[] = {ValueFlag::kFault, ValueFlag::kNan};

bool HasUnits(const LogEntry& entry) { return entry.unit.has_value(); }

// Joins with commas and no quoting, and an element may itself hold two cells: a time, then
// "108.41," and "21.50," become time,108.41,,21.50, which is five cells.
std::string CsvRow(const std::vector<std::string>& cells) {
  std::string row;
  for (size_t i = 0; i < cells.size(); ++i)
    row += (i == 0 ? "" : ",") + cells[i];
  return row + "\n";
}

// A measured value of a reading as the lines write it, or of a missed one.
struct Value {
  std::string number;  // empty without one
  ValueFlag flag;
};

// Only for a measured field, whose member pointer picks the value out of the reading. The reading
// is tested first, so a miss gives an empty number with kOffline or kMissed and nothing is
// dereferenced.
Value ValueOf(const ReadingField& field, const LogEntry& entry) {
  if (!entry.reading) return {"", entry.offline ? ValueFlag::kOffline : ValueFlag::kMissed};
  const float value = (*entry.reading).*field.measured;
  return {MachineNumber(value), FlagOf(value)};
}

std::string SerialCell(const LogUnit& unit) {
  return unit.serial ? std::to_string(*unit.serial) : "";
}

// A field's cells of a CSV line.
std::string CsvCells(const ReadingField& field, const LogEntry& entry) {
  switch (field.kind) {
    case FieldKind::kTime: return entry.time;
    case FieldKind::kAddress: return std::to_string(entry.unit->address);
    case FieldKind::kSerial: return SerialCell(*entry.unit);
    case FieldKind::kMeasured: break;
  }
  const Value value = ValueOf(field, entry);
  return value.number + "," + FlagName(value.flag);
}

void AddJson(JsonObject& json, const ReadingField& field, const LogEntry& entry) {
  switch (field.kind) {
    case FieldKind::kTime: json.String(field.column, entry.time); return;
    case FieldKind::kAddress: json.Int(field.column, entry.unit->address); return;
    case FieldKind::kSerial:
      if (entry.unit->serial) {
        json.Int(field.column, *entry.unit->serial);
      } else {
        json.Null(field.column);
      }
      return;
    case FieldKind::kMeasured: break;
  }
  const Value value = ValueOf(field, entry);
  // An empty number turns into null, so the member is there even on a miss.
  if (value.number.empty()) {
    json.Null(field.column);
  } else {
    json.Number(field.column, value.number);
  }
  if (value.flag == ValueFlag::kNone) {
    json.Null(field.flagColumn);
  } else {
    json.String(field.flagColumn, FlagName(value.flag));
  }
}

// A number with its unit; a fault text alone.
std::string MeasuredTextOf(const ReadingField& field, float value) {
  const std::string text = MeasuredText(value, field.faultText);
  return IsNoValue(value) ? text : text + " " + field.textUnit;
}

// A field's text on a text line; a missed reading has none of its values.
std::string TextOf(const ReadingField& field, const LogEntry& entry) {
  switch (field.kind) {
    case FieldKind::kTime: return entry.time;
    case FieldKind::kAddress: return std::to_string(entry.unit->address);
    case FieldKind::kSerial:
      return entry.unit->serial ? std::to_string(*entry.unit->serial) : kUnknownSerialText;
    case FieldKind::kMeasured: break;
  }
  return MeasuredTextOf(field, (*entry.reading).*field.measured);
}

// "  fault: resistance, temperature", "  nan: temperature"; empty when no
// value has the flag.
std::string Flagged(ValueFlag flag, const LogEntry& entry) {
  std::string names;
  for (const ReadingField& field : ReadingFields()) {
    // A field adds its name only when its flag is the one asked for: with resistance at kFault and
    // temperature at kNone, asking for kFault names resistance alone.
    if (field.kind != FieldKind::kMeasured || ValueOf(field, entry).flag != flag) continue;
    names += (names.empty() ? "" : ", ") + std::string(field.name);
  }
  return names.empty() ? "" : kTextSeparator + std::string(FlagName(flag)) + ": " + names;
}

}  // namespace

std::string LogTextLine(const LogEntry& entry) {
  std::string line;
  for (const ReadingField& field : ReadingFields()) {
    if (!OnLine(field, HasUnits(entry))) continue;
    // TextOf dereferences the reading for a measured field, so a miss must skip those fields here.
    if (field.kind == FieldKind::kMeasured && !entry.reading) continue;
    line += field.textBefore + TextOf(field, entry);
  }
  if (!entry.reading)
    return line + kTextSeparator + (entry.offline ? kOfflineText : kMissedText) + "\n";
  for (ValueFlag flag : kTextLineFlags)
    line += Flagged(flag, entry);
  return line + "\n";
}

std::string LogCsvHeader(bool units) { return CsvRow(LineColumns(units)); }

std::string LogCsvLine(const LogEntry& entry) {
  std::vector<std::string> cells;
  for (const ReadingField& field : ReadingFields()) {
    if (OnLine(field, HasUnits(entry))) cells.push_back(CsvCells(field, entry));
  }
  return CsvRow(cells);
}

std::string LogJsonLine(const LogEntry& entry) { return LogJsonObject(entry).Inline() + "\n"; }

JsonObject LogJsonObject(const LogEntry& entry) {
  JsonObject json;
  for (const ReadingField& field : ReadingFields()) {
    if (OnLine(field, HasUnits(entry))) AddJson(json, field, entry);
  }
  return json;
}
