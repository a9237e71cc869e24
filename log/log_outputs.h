// The outputs of `zv3 log`, one row each: a new output is a row here and
// its own file. Their options follow zv3 log's own in the help in the
// order of the rows, and the outputs of a log are told of each reading,
// round and end in that order.
#pragma once

#include <string>
#include <vector>

#include "cmdline/option_rules.h"
#include "log/log_output.h"
#include "log/log_output_options.h"
#include "log/log_output_start.h"
#include "log/output_files.h"

struct LogOutputRow {
  const char* name;
  cmdline::Rules<LogOutputOptions> (*rules)();
  // Whether the command line asks for it.
  bool (*asked)(const LogOutputOptions& options);
  // What single options cannot tell, asked or not (options of an output
  // not asked for are refused there); null: nothing. False with `error`,
  // one sentence.
  bool (*check)(const LogOutputOptions& options, const std::string& port, std::string& error);
  // The files it writes and reads, checked against those of all the others
  // before any is opened (output_files.h); null: none.
  std::vector<OutputFile> (*writes)(const LogOutputOptions& options);
  std::vector<InputFile> (*reads)(const LogOutputOptions& options);
  // Makes it, once it is asked for and the files are checked.
  LogOutputStart (*start)(const LogOutputSetup& setup);
};

// The table, in the order of the help.
const std::vector<LogOutputRow>& LogOutputRows();

// The options of every row, in order.
cmdline::Rules<LogOutputOptions> LogOutputRules();
// The checks of every row, in order: false with the first one's `error`.
bool CheckLogOutputs(const LogOutputOptions& options, const std::string& port, std::string& error);
// The files of every row checked together, then the outputs asked for
// started in order into `outputs`; at the first fault, told, it stops and
// those started are closed again.
LogStartFault StartLogOutputs(const LogOutputSetup& setup, LogOutputs& outputs);
// Whether some output names units by their serial numbers.
bool NeedSerials(const LogOutputs& outputs);
