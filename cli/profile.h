// A profile for commissioning: what `zv3 info --json` wrote of one
// transmitter, applied to another by `zv3 set --from`.
#pragma once

#include <string>

#include "cli/set_options.h"
#include "transmitter/sensor_catalogue.h"

// Fills the changes of `set` that its options left out from the profile
// `json`: the input's settings, and with `set.withComm` the communication
// settings. False with `error` for text that is not such a profile, a
// member info never writes, or a value out of range; then nothing is to be
// sent. Pure.
bool ApplyProfile(const std::string& json, const SensorCatalogue& catalogue, SetOptions& set,
                  std::string& error);

// The same from the file `set.profile`.
bool LoadProfile(const SensorCatalogue& catalogue, SetOptions& set, std::string& error);
