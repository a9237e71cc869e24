// What one `zv3 set` asks for: the line to reach the transmitter on, the
// value to write of each setting, and how to go about it. The command's
// run and the checks of its read-back both take it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "cli/link_options.h"
#include "cli/match_options.h"
#include "cli/set_settings.h"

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
  // A matched sensor's curve (--sensor cvd), and what it makes, before
  // anything is sent: the table, range and code to write, and the fit of
  // the calibration points when they gave the curve.
  MatchOptions match;
  std::optional<MatchedSensor> matched;
  std::optional<CurveFit> pointsFit;

  std::optional<uint16_t> ChangeOf(const SetSetting& setting) const {
    return changes[PositionOf(setting)];
  }
  bool ChangesComm() const;
  bool ChangesAnything() const;
};
