// --mqtt URL of `zv3 log`: the log as a gateway to an MQTT broker. The
// client starts before the line hears anything: a broker that refuses the
// gateway, or that it does not trust, ends the log; one that is away is
// waited for while the log goes on. Each unit's readings, its status and
// its info (read back once it is known by its serial number) are published
// (mqtt_gateway.h); at the end the messages not yet acknowledged are
// waited for a while, and told.
#pragma once

#include <string>
#include <vector>

#include "log/log_output_options.h"
#include "log/log_output_start.h"
#include "log/output_files.h"

cmdline::Rules<LogOutputOptions> MqttOutputRules();
bool MqttOutputAsked(const LogOutputOptions& options);
bool CheckMqttOutput(const LogOutputOptions& options, const std::string& port, std::string& error);
// The files of --mqtt-ca and the like, which it reads.
std::vector<InputFile> MqttOutputFiles(const LogOutputOptions& options);
LogOutputStart StartMqttOutput(const LogOutputSetup& setup);
