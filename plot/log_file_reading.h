// A log's file read for zv3 plot a piece at a time, never whole: a
// file's size, or a line's, costs no memory (log_lines.h); only the
// readings that the reading keeps do.
#pragma once

#include <string>

#include "platform/program_file.h"
#include "readings/log_reader.h"

// Reads the log at `path` to its end, or to the line where its format
// changes; kFailed or kAbsent with the system's `why` when it cannot be
// opened or a read fails.
FileRead ReadLogFile(const std::string& path, LogContents& contents, std::string& why);
