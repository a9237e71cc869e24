// zv3 info: identity, firmware, serial number, settings and one
// measurement, as text or as a JSON profile.
#pragma once

#include "cli/link_options.h"
#include "cmdline/option_rules.h"
#include "transmitter/sensor_catalogue.h"

struct InfoOptions {
  LinkOptions link;
  bool json = false;
};

cmdline::Rules<InfoOptions> InfoRules(const SensorCatalogue& catalogue);
std::string InfoHelp(const SensorCatalogue& catalogue);
int RunInfo(const InfoOptions& options, const SensorCatalogue& catalogue);
