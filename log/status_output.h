// --status FILE of `zv3 log`: each unit's health and last reading, as one
// JSON object (bus_health.h), in FILE after every round.
#pragma once

#include <string>
#include <vector>

#include "log/log_output_options.h"
#include "log/log_output_start.h"
#include "log/output_files.h"

cmdline::Rules<LogOutputOptions> StatusOutputRules();
bool StatusOutputAsked(const LogOutputOptions& options);
std::vector<OutputFile> StatusOutputFiles(const LogOutputOptions& options);
LogOutputStart StartStatusOutput(const LogOutputSetup& setup);
