/*
 * Finds sensor types by name or by identity, walking the catalogue in its order.
 */
#include "transmitter/sensor_names.h"

#include <cctype>
#include <cstring>

namespace {

bool SameIgnoringCase(const std::string& a, const char* b) {
  // Equal lengths keep b[i] inside its string below.
  if (a.size() != std::strlen(b)) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    // tolower is undefined for negative values other than EOF, hence the casts.
    if (std::tolower(uint8_t(a[i])) != std::tolower(uint8_t(b[i]))) return false;
  }
  return true;
}

}  // namespace

const SensorType* FindSensorByName(const SensorCatalogue& catalogue, const std::string& name) {
  const SensorType* found = nullptr;
  catalogue.ForEach([&](const SensorType& type) {
    // ForEach cannot be stopped early, so this test keeps the first match.
    if (found == nullptr &&
        (SameIgnoringCase(name, type.Name()) || SameIgnoringCase(name, type.ShortName()))) {
      found = &type;
    }
  });
  return found;
}

std::string SensorShortNames(const SensorCatalogue& catalogue) {
  std::string names;
  catalogue.ForEach([&](const SensorType& type) {
    names += (names.empty() ? "" : ", ") + std::string(type.ShortName());
  });
  return names;
}

bool SensorPosition(const SensorCatalogue& catalogue, const SensorType* type, int& position) {
  for (int i = 0; type != nullptr && i < kSensorTypeCount; ++i) {
    // Compared by address: an equal type from another catalogue is not found, and position then
    // stays unchanged.
    if (&catalogue.At(i) != type) continue;
    position = i;
    return true;
  }
  return false;
}
