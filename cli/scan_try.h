// One try of a scan: an identity request to one address at one rate and
// parity, with the scan's short time-out, confirmed at the master's own.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "cli/scan_plan.h"
#include "transmitter/transmitter.h"

// "19200 bit/s, Even parity".
std::string LineSettingText(const LineSetting& setting);

enum class TryOutcome { kSilent, kZv3, kOther };

class ScanTry {
 public:
  // `beforeTelling` clears whatever the caller shows before a line is told.
  ScanTry(Transmitter& transmitter, uint32_t waitMs, std::function<void()> beforeTelling = {})
      : transmitter(transmitter), waitMs(waitMs), beforeTelling(std::move(beforeTelling)) {}

  // Leaves the transmitter at `setting` and `address`, with the master's
  // own time-outs after an answer, else the scan's.
  TryOutcome Try(const LineSetting& setting, uint8_t address);

 private:
  Transmitter& transmitter;
  const uint32_t waitMs;
  const std::function<void()> beforeTelling;
  bool lateTold = false;
};
