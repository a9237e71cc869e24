// The lines of `zv3 log`, one a reading: on standard output, or appended
// to --output FILE (a new one each hour or day with --rotate). Lines that
// the output does not take wait in memory (log_file.h); those dropped or
// still waiting at the end are readings lost.
#pragma once

#include <string>
#include <vector>

#include "log/log_output_options.h"
#include "log/log_output_start.h"
#include "log/output_files.h"

cmdline::Rules<LogOutputOptions> LineOutputRules();
bool LineOutputAsked(const LogOutputOptions& options);
bool CheckLineOutput(const LogOutputOptions& options, const std::string& port, std::string& error);
std::vector<OutputFile> LineOutputFiles(const LogOutputOptions& options);
LogOutputStart StartLineOutput(const LogOutputSetup& setup);
