// --output FILE, --rotate hour|day, --status FILE and --prometheus FILE of
// `zv3 log`: the files it writes instead of and beside standard output.
// Pure.
#pragma once

#include <string>
#include <vector>

#include "cmdline/option_rules.h"
#include "log/log_rotation.h"
#include "log/output_files.h"

struct LogFileOptions {
  std::string output;  // empty: standard output
  LogRotation rotation = LogRotation::kNone;
  std::string status;      // empty: none
  std::string prometheus;  // empty: none
};

// The four, under the heading of their help.
cmdline::Rules<LogFileOptions> LogFileRules();

// The same as rules of a command's options, whose `file` they fill.
template <typename Options>
cmdline::Rules<Options> LogFileRulesOf() {
  return cmdline::Within(&Options::file, LogFileRules());
}

// What single options cannot tell: --rotate without --output. False with
// `error`, one sentence. (Files that are one file, whatever their names,
// are found when the log starts: output_files.h.)
bool CheckLogFile(const LogFileOptions& options, std::string& error);

// The files of `options`, as output_files.h checks them.
std::vector<OutputFile> LogOutputs(const LogFileOptions& options);
