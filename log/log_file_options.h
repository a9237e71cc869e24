// --output FILE, --rotate hour|day, --status FILE and --prometheus FILE of
// `zv3 log`: the files it writes instead of and beside standard output.
// Pure.
#pragma once

#include <string>

#include "cmdline/option_rules.h"
#include "log/log_rotation.h"

struct LogFileOptions {
  std::string output;  // empty: standard output
  LogRotation rotation = LogRotation::kNone;
  std::string status;      // empty: none
  std::string prometheus;  // empty: none
};

// --output and --rotate, under the heading of the files' help.
cmdline::Rules<LogFileOptions> OutputFileRules();
cmdline::Rules<LogFileOptions> StatusFileRules();
cmdline::Rules<LogFileOptions> PrometheusFileRules();

// What single options cannot tell: --rotate without --output. False with
// `error`, one sentence. (Files that are one file, whatever their names,
// are found when the log starts: output_files.h.)
bool CheckLogFile(const LogFileOptions& options, std::string& error);
