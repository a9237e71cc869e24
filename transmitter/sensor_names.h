// The names of the catalogue's sensor types on command lines: the display
// name ("Pt 1000 (3850)") or the short name ("pt1000"), for every program.
#pragma once

#include <string>

#include "transmitter/sensor_catalogue.h"

// The entry named `name`, by its display name or its short name, in any
// case; null for none.
const SensorType* FindSensorByName(const SensorCatalogue& catalogue, const std::string& name);

// The short names in the catalogue's order, separated by ", ".
std::string SensorShortNames(const SensorCatalogue& catalogue);

// The catalogue position of `type`; false for null or a type of no
// catalogue.
bool SensorPosition(const SensorCatalogue& catalogue, const SensorType* type, int& position);
