// A log's file read for zv3 plot a piece at a time, never whole: a
// file's size, or a line's, costs no memory (log_lines.h), and its
// readings are handed on as they are read, not kept.
#pragma once

#include <cstdint>
#include <string>

#include "platform/program_file.h"
#include "readings/log_reader.h"

// What the reading of a log's file goes by.
struct LogFileRead {
  // The bytes read at most: a second reading of a log that grows stops
  // where the first did.
  uint64_t maxBytes = UINT64_MAX;
  uint64_t bytes = 0;  // read
};

// Reads the log at `path` (standard input for kStandardInput) to its end,
// or to the line where its format changes, handing each reading to `sink`;
// `contents` gets what was skipped and the format, not the readings.
// kFailed or kAbsent with the system's `why` when it cannot be opened or a
// read fails.
FileRead ReadLogFile(const std::string& path, const LoggedReadingSink& sink, LogFileRead& read,
                     LogContents& contents, std::string& why);
