/*
 * Sorts readings into series by a key that tells their units apart, and picks the value to plot.
 */
#include "plot/plot_series.h"

const char kStandardInput[] = "-";

// Key and name differ on purpose: logs a/x and b/x are two series, both named x.
size_t SeriesNames::IndexOf(const LoggedReading& reading, const std::string& log) {
  std::string key, name;
  if (reading.unit && reading.unit->serial) {
    name = std::to_string(*reading.unit->serial);
    key = "serial " + name;
  } else if (reading.unit) {
    name = "#" + std::to_string(reading.unit->address);
    key = "address " + name;
  } else {
    name = BaseName(log);
    key = "file " + log;
  }
  // names.size() is the index a new name is about to get; a known key keeps its own.
  auto [found, added] = indexOfKey.try_emplace(std::move(key), names.size());
  if (added) names.push_back(std::move(name));
  return found->second;
}

const LoggedValue& PlottedValue(const LoggedReading& reading, PlotQuantity quantity) {
  return quantity == PlotQuantity::kTemperature ? reading.temperature : reading.resistance;
}

bool IsShown(ValueFlag flag) { return flag == ValueFlag::kNone || flag == ValueFlag::kFault; }

std::string BaseName(const std::string& path) {
  if (path == kStandardInput) return "standard input";
  const size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}
