// The control language of the simulator: one command a line, answered with
// "ok" or "error <why>". The same commands serve the control socket, the
// standard input and the start-up fault options.
#pragma once

#include <cstdint>
#include <string>

#include "sim/device_model.h"
#include "sim/faults.h"

namespace sim {

// The commands, as --help lists them.
extern const char kControlCommandHelp[];

// Carries out one command line at `nowMs` and returns the answer line
// (without its newline).
std::string RunControlCommand(const std::string& line, DeviceModel& model, Faults& faults,
                              int64_t nowMs);

}  // namespace sim
