// zv3 log: one measurement a line at every interval, until a count or
// Ctrl-C, as text, CSV or JSON lines; of one transmitter, or of several on
// one line.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "cli/link_options.h"
#include "cmdline/option_rules.h"
#include "log/log_output_options.h"
#include "readings/log_layout.h"
#include "transmitter/sensor_catalogue.h"

constexpr uint32_t kDefaultLogIntervalMs = 1000;

struct LogOptions {
  LinkOptions link;
  // Given as a list: the units of a log of several, in address order.
  std::vector<uint8_t> addresses;
  // Every ZV3 that a scan of the line at its rate and parity finds.
  bool all = false;
  uint32_t intervalMs = kDefaultLogIntervalMs;
  std::optional<uint32_t> count;  // absent: until Ctrl-C
  LogFormat format = LogFormat::kText;
  // A line behind the network: its connection closed after each round and
  // made again for the next, for a gateway that holds few connections or
  // drops idle ones.
  bool netClose = false;
  LogOutputOptions outputs;  // where its readings go beside, or instead of, standard output
  std::string configFile;    // the options' file, already applied
};

cmdline::Rules<LogOptions> LogRules(const SensorCatalogue& catalogue);
std::string LogHelp(const SensorCatalogue& catalogue);
// What single options cannot tell: --all with --address, and the checks
// of the outputs (log_outputs.h).
bool CheckLogOptions(const LogOptions& options, std::string& error);
// A log of several units, whose lines name their unit.
bool IsBusLog(const LogOptions& options);
int RunLog(const LogOptions& options, const SensorCatalogue& catalogue);
