#include "transmitter/sensor_names.h"

#include <cctype>
#include <cstring>

namespace {

struct SensorName {
  const char* name;
  const char* shortName;
};

// The platinum types come in one alloy each, so their short names need none.
constexpr SensorName kSensorNames[] = {
    {"Pt 100 (3850)", "pt100"},        {"Ni 100 (5000)", "ni100-5000"},
    {"Ni 100 (6180)", "ni100-6180"},   {"Pt 1000 (3850)", "pt1000"},
    {"Ni 1000 (5000)", "ni1000-5000"}, {"Ni 1000 (6180)", "ni1000-6180"},
};

bool SameIgnoringCase(const std::string& a, const char* b) {
  if (a.size() != std::strlen(b)) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(uint8_t(a[i])) != std::tolower(uint8_t(b[i]))) return false;
  }
  return true;
}

}  // namespace

const char* SensorShortName(const SensorType& type) {
  for (const SensorName& entry : kSensorNames) {
    if (std::strcmp(entry.name, type.Name()) == 0) return entry.shortName;
  }
  return "";
}

const SensorType* FindSensorByName(const SensorCatalogue& catalogue, const std::string& name) {
  const SensorType* found = nullptr;
  catalogue.ForEach([&](const SensorType& type) {
    if (found == nullptr &&
        (name == type.Name() || SameIgnoringCase(name, SensorShortName(type)))) {
      found = &type;
    }
  });
  return found;
}

std::string SensorShortNames(const SensorCatalogue& catalogue) {
  std::string names;
  catalogue.ForEach([&](const SensorType& type) {
    names += (names.empty() ? "" : ", ") + std::string(SensorShortName(type));
  });
  return names;
}
