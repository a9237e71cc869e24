#include "cli/log_line.h"

#include <vector>

#include "cli/value_text.h"
#include "config/ui_texts.h"

namespace {

constexpr char kResistanceFlag[] = "resistance";
constexpr char kTemperatureFlag[] = "temperature";
constexpr char kMissedFlag[] = "missed";

std::vector<std::string> FaultFlags(const Measurement& reading) {
  std::vector<std::string> flags;
  if (IsNoValue(reading.resistance)) flags.push_back(kResistanceFlag);
  if (IsNoValue(reading.temperature)) flags.push_back(kTemperatureFlag);
  return flags;
}

std::string Joined(const std::vector<std::string>& words, const char* separator) {
  std::string text;
  for (size_t i = 0; i < words.size(); ++i)
    text += (i ? separator : "") + words[i];
  return text;
}

// A number with its unit; a fault text alone.
std::string WithUnit(float value, const char* faultText, const char* unit) {
  const std::string text = MeasuredText(value, faultText);
  return IsNoValue(value) ? text : text + " " + unit;
}

}  // namespace

std::string LogTextLine(const std::string& time, const std::optional<Measurement>& reading) {
  if (!reading) return time + "  " + kMissedFlag + "\n";
  std::string line = time + "  " + WithUnit(reading->resistance, ui::kResistanceFault, "Ohm") +
                     "  " + WithUnit(reading->temperature, ui::kTemperatureFault, "°C");
  const std::vector<std::string> flags = FaultFlags(*reading);
  if (!flags.empty()) line += "  fault: " + Joined(flags, ", ");
  return line + "\n";
}

std::string LogCsvHeader() { return "time,resistance_ohm,temperature_c,flags\n"; }

std::string LogCsvLine(const std::string& time, const std::optional<Measurement>& reading) {
  if (!reading) return time + ",,," + kMissedFlag + "\n";
  return time + "," + MeasuredText(reading->resistance, ui::kResistanceFault) + "," +
         MeasuredText(reading->temperature, ui::kTemperatureFault) + "," +
         Joined(FaultFlags(*reading), " ") + "\n";
}
