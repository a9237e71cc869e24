// zv3 read: input or holding registers as they are, for what the other
// commands do not cover.
#pragma once

#include <cstdint>
#include <optional>

#include "cli/link_options.h"
#include "cmdline/option_rules.h"
#include "transmitter/register_names.h"
#include "transmitter/sensor_catalogue.h"

struct ReadOptions {
  LinkOptions link;
  std::optional<zv3::RegisterKind> kind;  // --input or --holding
  std::optional<uint16_t> first;
  uint16_t count = 1;
  bool json = false;
};

cmdline::Rules<ReadOptions> ReadRules(const SensorCatalogue& catalogue);
bool ReadPositional(size_t position, const std::string& value, ReadOptions& options,
                    std::string& why);
bool CheckRead(const ReadOptions& options, std::string& error);
std::string ReadHelp(const SensorCatalogue& catalogue);
int RunRead(const ReadOptions& options, const SensorCatalogue& catalogue);
