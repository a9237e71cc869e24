#include "readings/log_line.h"

#include <vector>

#include "readings/json_writer.h"
#include "readings/value_text.h"
#include "texts/ui_texts.h"

namespace {

constexpr char kResistanceName[] = "resistance";
constexpr char kTemperatureName[] = "temperature";
constexpr char kMissedText[] = "missed";
constexpr char kOfflineText[] = "missed (offline)";
constexpr char kUnknownSerialText[] = "?";

// One measured value of a reading, or of a missed one.
struct Field {
  const char* name;
  std::string number;  // empty without one
  ValueFlag flag;
};

Field FieldOf(const char* name, const LogEntry& entry, float Measurement::*value) {
  if (!entry.reading) return {name, "", entry.offline ? ValueFlag::kOffline : ValueFlag::kMissed};
  return {name, MachineNumber((*entry.reading).*value), FlagOf((*entry.reading).*value)};
}

Field Resistance(const LogEntry& entry) {
  return FieldOf(kResistanceName, entry, &Measurement::resistance);
}

Field Temperature(const LogEntry& entry) {
  return FieldOf(kTemperatureName, entry, &Measurement::temperature);
}

std::string SerialCell(const LogUnit& unit) {
  return unit.serial ? std::to_string(*unit.serial) : "";
}

// "fault: resistance, temperature", "nan: temperature"; empty when none has it.
std::string Flagged(ValueFlag flag, const Field& a, const Field& b) {
  std::string names;
  for (const Field* field : {&a, &b}) {
    if (field->flag == flag) names += (names.empty() ? "" : ", ") + std::string(field->name);
  }
  return names.empty() ? "" : "  " + std::string(FlagName(flag)) + ": " + names;
}

// A number with its unit; a fault text alone.
std::string WithUnit(float value, const char* faultText, const char* unit) {
  const std::string text = MeasuredText(value, faultText);
  return IsNoValue(value) ? text : text + " " + unit;
}

void AddJson(JsonObject& json, const std::string& key, const Field& field) {
  if (field.number.empty()) {
    json.Null(key);
  } else {
    json.Number(key, field.number);
  }
  if (field.flag == ValueFlag::kNone) {
    json.Null(std::string(field.name) + "_flag");
  } else {
    json.String(std::string(field.name) + "_flag", FlagName(field.flag));
  }
}

}  // namespace

std::string LogTextLine(const LogEntry& entry) {
  std::string line = entry.time + "  ";
  if (entry.unit) {
    line += "#" + std::to_string(entry.unit->address) + " " +
            (entry.unit->serial ? std::to_string(*entry.unit->serial) : kUnknownSerialText) + "  ";
  }
  if (!entry.reading) return line + (entry.offline ? kOfflineText : kMissedText) + "\n";
  const Measurement& reading = *entry.reading;
  const Field resistance = Resistance(entry), temperature = Temperature(entry);
  return line + WithUnit(reading.resistance, ui::kResistanceFault, "Ohm") + "  " +
         WithUnit(reading.temperature, ui::kTemperatureFault, "°C") +
         Flagged(ValueFlag::kFault, resistance, temperature) +
         Flagged(ValueFlag::kNan, resistance, temperature) + "\n";
}

std::string LogCsvHeader(bool units) {
  return std::string("time,") + (units ? "address,serial," : "") +
         "resistance_ohm,resistance_flag,temperature_c,temperature_flag\n";
}

std::string LogCsvLine(const LogEntry& entry) {
  const Field resistance = Resistance(entry), temperature = Temperature(entry);
  std::string line = entry.time + ",";
  if (entry.unit) line += std::to_string(entry.unit->address) + "," + SerialCell(*entry.unit) + ",";
  return line + resistance.number + "," + FlagName(resistance.flag) + "," + temperature.number +
         "," + FlagName(temperature.flag) + "\n";
}

std::string LogJsonLine(const LogEntry& entry) { return LogJsonObject(entry).Inline() + "\n"; }

JsonObject LogJsonObject(const LogEntry& entry) {
  JsonObject json;
  json.String("time", entry.time);
  if (entry.unit) {
    json.Int("address", entry.unit->address);
    if (entry.unit->serial) {
      json.Int("serial", *entry.unit->serial);
    } else {
      json.Null("serial");
    }
  }
  AddJson(json, "resistance_ohm", Resistance(entry));
  AddJson(json, "temperature_c", Temperature(entry));
  return json;
}
