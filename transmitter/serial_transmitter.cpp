// A transmitter on the platform's lines: the only part of the transmitter
// that needs a serial backend or sockets.
#include "link/platform_line.h"
#include "transmitter/transmitter.h"

Transmitter::Transmitter() : Transmitter(ProgramFirmwareCodes()) {}

Transmitter::Transmitter(const FirmwareCodes& firmware) : Transmitter(MakePlatformLine, firmware) {}
