// A transmitter on the platform's serial port: the only part of the
// transmitter that needs a serial backend.
#include <memory>

#include "link/serial_line.h"
#include "transmitter/transmitter.h"

Transmitter::Transmitter() : Transmitter(ProgramFirmwareCodes()) {}

Transmitter::Transmitter(const FirmwareCodes& firmware)
    : Transmitter(std::make_unique<SerialLine>(), firmware) {}
