// zv3 scan: finds a ZV3 whose rate, parity or address is unknown, or every
// ZV3 on the line.
#pragma once

#include <cstdint>
#include <optional>

#include "cli/link_options.h"
#include "cmdline/option_rules.h"
#include "transmitter/sensor_catalogue.h"

// The allowance for the transmitter's answer in each try of the scan.
constexpr uint32_t kDefaultScanWaitMs = 20;
constexpr uint32_t kMinScanWaitMs = 1;
constexpr uint32_t kMaxScanWaitMs = 1000;

struct ScanOptions {
  LinkOptions link;  // its port: the rest is what the scan finds
  uint32_t waitMs = kDefaultScanWaitMs;
  // Given: only this rate or parity is tried.
  std::optional<uint8_t> baudIndex;
  std::optional<uint8_t> parityIndex;
  // Every ZV3 on the line, not just the first.
  bool all = false;
  bool json = false;
};

cmdline::Rules<ScanOptions> ScanRules(const SensorCatalogue& catalogue);
std::string ScanHelp(const SensorCatalogue& catalogue);
int RunScan(const ScanOptions& options, const SensorCatalogue& catalogue);
