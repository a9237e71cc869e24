// --prometheus FILE of `zv3 log`: the units' metrics in the Prometheus
// text format (prometheus_text.h), in FILE after every round.
#pragma once

#include <string>
#include <vector>

#include "log/log_output_options.h"
#include "log/log_output_start.h"
#include "log/output_files.h"

cmdline::Rules<LogOutputOptions> PrometheusOutputRules();
bool PrometheusOutputAsked(const LogOutputOptions& options);
std::vector<OutputFile> PrometheusOutputFiles(const LogOutputOptions& options);
LogOutputStart StartPrometheusOutput(const LogOutputSetup& setup);
