// zv3 set: the window tool's change handlers, one a setting of the
// settings table, then the read-back and, with --restart, the restart.
#pragma once

#include <string>

#include "cli/set_options.h"
#include "cmdline/option_rules.h"
#include "transmitter/sensor_catalogue.h"

cmdline::Rules<SetOptions> SetRules(const SensorCatalogue& catalogue);
bool CheckSet(const SetOptions& options, std::string& error);
std::string SetHelp(const SensorCatalogue& catalogue);
int RunSet(const SetOptions& options, const SensorCatalogue& catalogue);
