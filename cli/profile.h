// A profile for commissioning: what `zv3 info --json` wrote of one
// transmitter, applied to another by `zv3 set --from`. Pure.
#pragma once

#include <string>

#include "cli/arguments.h"
#include "transmitter/sensor_catalogue.h"

// Fills the changes of `set` that its options left out from the profile
// `json`: wiring, sensor and filter, and with `set.withComm` the address,
// baud rate and parity. False with `error` for text that is not such a
// profile, a member info never writes, or a value out of range; then
// nothing is to be sent.
bool ApplyProfile(const std::string& json, const SensorCatalogue& catalogue, SetOptions& set,
                  std::string& error);
