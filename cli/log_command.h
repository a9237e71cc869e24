// zv3 log: one measurement a line at every interval, until a count or
// Ctrl-C, as text, CSV or JSON lines.
#pragma once

#include <cstdint>
#include <optional>

#include "cli/link_options.h"
#include "cmdline/option_rules.h"
#include "transmitter/sensor_catalogue.h"

constexpr uint32_t kDefaultLogIntervalMs = 1000;

enum class LogFormat { kText, kCsv, kJsonLines };

struct LogOptions {
  LinkOptions link;
  uint32_t intervalMs = kDefaultLogIntervalMs;
  std::optional<uint32_t> count;  // absent: until Ctrl-C
  LogFormat format = LogFormat::kText;
};

cmdline::Rules<LogOptions> LogRules(const SensorCatalogue& catalogue);
std::string LogHelp(const SensorCatalogue& catalogue);
int RunLog(const LogOptions& options, const SensorCatalogue& catalogue);
