// The rounds of zv3 log, once its units are known: each interval every
// unit is read once, in address order, on a fixed schedule from the first
// round; a round that takes longer than the interval moves the schedule on
// rather than bunching the next ones.
//
// An unattended logger does not give up. A unit silent at first is asked
// for its identity until it answers; a port whose device goes away (a USB
// adapter pulled out) is opened again once it is back, and every unit is
// identified again; the readings meanwhile are logged as missed. On a log
// of several units one that fails does not hold up the others (the
// back-off of BusUnit), one that is no longer a ZV3 is dropped, and one
// that comes back with another serial number is told as replaced.
//
// Each reading goes to the log's outputs (log_outputs.h), in the order of
// their table: its line, then the status, the metrics, MQTT.
#pragma once

#include <vector>

#include "cli/log_command.h"
#include "log/log_output.h"
#include "transmitter/sensor_catalogue.h"
#include "transmitter/transmitter.h"

// `transmitter` is open and configured for `options.link`; `identified`:
// the one unit of a log of one has answered already. `catalogue`: for the
// info of a unit that an output asks for; `outputs`: started already.
int RunLogSession(const LogOptions& options, const SensorCatalogue& catalogue, LogOutputs& outputs,
                  Transmitter& transmitter, const std::vector<uint8_t>& addresses, bool identified);
