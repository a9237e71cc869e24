// zv3 set: the window tool's change handlers, one a setting of the
// settings table, then the read-back and, with --restart, the restart.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "cli/link_options.h"
#include "cli/set_settings.h"
#include "cmdline/option_rules.h"
#include "transmitter/sensor_catalogue.h"

struct SetOptions {
  LinkOptions link;
  // The value to write of each setting, by its row in SetSettings();
  // absent: not changed.
  std::vector<std::optional<uint16_t>> changes =
      std::vector<std::optional<uint16_t>>(SetSettings().size());
  bool restart = false;
  // Print the requests instead of sending them.
  bool dryRun = false;
  // A profile (zv3 info --json) whose settings fill what the options leave;
  // its communication settings only with `withComm`.
  std::string profile;
  bool withComm = false;

  std::optional<uint16_t> ChangeOf(const SetSetting& setting) const {
    return changes[PositionOf(setting)];
  }
  bool ChangesComm() const;
  bool ChangesAnything() const;
};

cmdline::Rules<SetOptions> SetRules(const SensorCatalogue& catalogue);
bool CheckSet(const SetOptions& options, std::string& error);
std::string SetHelp(const SensorCatalogue& catalogue);
int RunSet(const SetOptions& options, const SensorCatalogue& catalogue);
