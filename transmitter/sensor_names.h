// The names of the catalogue's sensor types on command lines: the display
// name ("Pt 1000 (3850)") or one short name ("pt1000"), for every program.
#pragma once

#include <string>

#include "transmitter/sensor_catalogue.h"

// "pt100", "ni1000-6180", ...; empty for a type the table does not know.
const char* SensorShortName(const SensorType& type);

// The entry named `name`, by its display name (exactly) or its short name
// (in any case); null for none.
const SensorType* FindSensorByName(const SensorCatalogue& catalogue, const std::string& name);

// The short names in the catalogue's order, separated by ", ".
std::string SensorShortNames(const SensorCatalogue& catalogue);
