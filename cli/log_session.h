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
// With MQTT every line of a unit known by its serial number is published,
// with the unit's status when it changes and its info once it is known.
#pragma once

#include <vector>

#include "cli/log_command.h"
#include "log/bus_unit.h"
#include "log/log_file.h"
#include "log/mqtt/mqtt_client.h"
#include "transmitter/transmitter.h"

// Where a log's readings go beside its lines and files.
struct LogSinks {
  const SensorCatalogue& catalogue;  // for the info of a unit published
  LogFile* output = nullptr;         // open already; null: standard output
  MqttClient* mqtt = nullptr;        // null: no MQTT
  const MqttSettings* mqttSettings = nullptr;
  uint32_t mqttEndWaitMs = 0;  // for the last acknowledgements
};

// `transmitter` is open and configured for `options.link`; `identified`:
// the one unit of a log of one has answered already.
int RunLogSession(const LogOptions& options, const LogSinks& sinks, Transmitter& transmitter,
                  const std::vector<uint8_t>& addresses, bool identified);
