// FirmwareCodes: the values the transmitter's firmware expects before a
// guarded write (the unlock value, two words) and as the restart command.
// They differ between firmwares, so a program takes them at start from its
// firmware file; what the file does not name keeps the build's value.
#pragma once

#include <cstdint>

#include "transmitter/built_firmware_codes.h"

struct FirmwareCodes {
  uint16_t unlock[2];  // to registers 1028 and 1029
  uint16_t restart;    // to register 1040

  bool operator==(const FirmwareCodes&) const = default;
};

constexpr FirmwareCodes kBuiltFirmwareCodes = {{zv3::kUnlockValue[0], zv3::kUnlockValue[1]},
                                               zv3::kRestartCommand};

// The codes every Transmitter made afterwards uses. A program sets them
// once at start, after reading its firmware file and before it reaches a
// transmitter; until then they are the build's.
void UseFirmwareCodes(const FirmwareCodes& codes);
const FirmwareCodes& ProgramFirmwareCodes();
