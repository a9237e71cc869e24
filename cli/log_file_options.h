// --output FILE, --rotate hour|day, --status FILE and --prometheus FILE of
// `zv3 log`: the files it writes instead of and beside standard output.
// Pure.
#pragma once

#include <string>

#include "cli/log_rotation.h"
#include "cmdline/option_rules.h"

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

// What single options cannot tell: --rotate without --output, and two of
// the files naming the same one. False with `error`, one sentence.
bool CheckLogFile(const LogFileOptions& options, std::string& error);
