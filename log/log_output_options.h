// The options of `zv3 log` that say where its readings go, as given on the
// command line: its files, and MQTT. Each output of the table
// (log_outputs.h) takes its own of them.
#pragma once

#include "log/log_file_options.h"
#include "log/mqtt/mqtt_options.h"

struct LogOutputOptions {
  LogFileOptions file;
  MqttOptions mqtt;
};
