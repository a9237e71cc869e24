/*
 * Keeps one program-wide set of codes; a reference handed out earlier shows later replacements.
 */
#include "transmitter/firmware_codes.h"

namespace {
FirmwareCodes programCodes = kBuiltFirmwareCodes;
}

void UseFirmwareCodes(const FirmwareCodes& codes) { programCodes = codes; }

const FirmwareCodes& ProgramFirmwareCodes() { return programCodes; }
