// zv3 write: holding registers as they are, a guarded one only after the
// unlock.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "cli/link_options.h"
#include "cmdline/option_rules.h"
#include "transmitter/sensor_catalogue.h"

struct WriteOptions {
  LinkOptions link;
  std::optional<uint16_t> first;
  std::vector<uint16_t> values;
  // Send the unlock sequence first, as a guarded register needs.
  bool unlock = false;
};

cmdline::Rules<WriteOptions> WriteRules(const SensorCatalogue& catalogue);
bool WritePositional(size_t position, const std::string& value, WriteOptions& options,
                     std::string& why);
bool CheckWrite(const WriteOptions& options, std::string& error);
std::string WriteHelp(const SensorCatalogue& catalogue);
int RunWrite(const WriteOptions& options, const SensorCatalogue& catalogue);
