/*
 * Turns one reading, or the lack of one, into a finished line of text, CSV or JSON. An empty
 * optional stands for a missed reading. CSV and JSON print from a Field, which pairs a value's
 * number with its flag, while text prints the measured values themselves and takes only the fault
 * and nan flags from the Fields. Nothing is kept between calls, and each line brings its own
 * newline.
 */
#include "cli/log_line.h"

#include <vector>

#include "cli/json_writer.h"
#include "cli/value_text.h"
#include "texts/ui_texts.h"

namespace {

constexpr char kResistanceName[] = "resistance";
constexpr char kTemperatureName[] = "temperature";
constexpr char kMissedText[] = "missed";

// One measured value of a reading, or of a missed one.
struct Field {
  const char* name;
  std::string number;  // empty without one
  ValueFlag flag;
};

// The member pointer picks the value, so resistance and temperature share one rule for a miss: no
// number, and the flag kMissed.
Field FieldOf(const char* name, const std::optional<Measurement>& reading,
              float Measurement::*value) {
  if (!reading) return {name, "", ValueFlag::kMissed};
  return {name, MachineNumber((*reading).*value), FlagOf((*reading).*value)};
}

Field Resistance(const std::optional<Measurement>& reading) {
  return FieldOf(kResistanceName, reading, &Measurement::resistance);
}

Field Temperature(const std::optional<Measurement>& reading) {
  return FieldOf(kTemperatureName, reading, &Measurement::temperature);
}

// "fault: resistance, temperature", "nan: temperature"; empty when none has it.
std::string Flagged(ValueFlag flag, const Field& a, const Field& b) {
  std::string names;
  for (const Field* field : {&a, &b}) {
    if (field->flag == flag) names += (names.empty() ? "" : ", ") + std::string(field->name);
  }
  // The two leading spaces belong to the result, so a line without this flag gets no stray
  // separator at its end.
  return names.empty() ? "" : "  " + std::string(FlagName(flag)) + ": " + names;
}

// A number with its unit; a fault text alone.
std::string WithUnit(float value, const char* faultText, const char* unit) {
  const std::string text = MeasuredText(value, faultText);
  return IsNoValue(value) ? text : text + " " + unit;
}

void AddJson(JsonObject& json, const std::string& key, const Field& field) {
  // Number and flag are tested apart, and both keys are written either way, so every JSON line has
  // the same keys. The flag's key comes from the field's name, not from `key`: resistance_ohm goes
  // with resistance_flag.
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

std::string LogTextLine(const std::string& time, const std::optional<Measurement>& reading) {
  // Must come first: the code below dereferences the reading.
  if (!reading) return time + "  " + kMissedText + "\n";
  const Field resistance = Resistance(reading), temperature = Temperature(reading);
  return time + "  " + WithUnit(reading->resistance, ui::kResistanceFault, "Ohm") + "  " +
         WithUnit(reading->temperature, ui::kTemperatureFault, "°C") +
         Flagged(ValueFlag::kFault, resistance, temperature) +
         Flagged(ValueFlag::kNan, resistance, temperature) + "\n";
}

std::string LogCsvHeader() {
  // The order of these columns must stay that of LogCsvLine, which writes its cells by position.
  return "time,resistance_ohm,resistance_flag,temperature_c,temperature_flag\n";
}

std::string LogCsvLine(const std::string& time, const std::optional<Measurement>& reading) {
  const Field resistance = Resistance(reading), temperature = Temperature(reading);
  return time + "," + resistance.number + "," + FlagName(resistance.flag) + "," +
         temperature.number + "," + FlagName(temperature.flag) + "\n";
}

std::string LogJsonLine(const std::string& time, const std::optional<Measurement>& reading) {
  JsonObject json;
  json.String("time", time);
  AddJson(json, "resistance_ohm", Resistance(reading));
  AddJson(json, "temperature_c", Temperature(reading));
  return json.Inline() + "\n";
}
