// The files a command of zv3 reads and writes, checked before it writes
// any of them (and before it sends anything): an output that exists must
// be what it can be written as, no output may be one of the inputs, and no
// two outputs one file, however their paths are spelled (file_identity.h).
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "log/log_rotation.h"

enum class OutputUse {
  // Lines added at the end (log --output): a FIFO, a terminal or a device
  // such as /dev/null takes them as well as a file.
  kAppended,
  // A new file renamed over it (log --status, plot's picture): only a
  // file can be replaced so, never a device or a folder.
  kReplaced,
};

struct InputFile {
  std::string label;  // "the log"
  std::string path;
};

struct OutputFile {
  std::string label;  // "--status", "the picture"
  std::string path;
  OutputUse use = OutputUse::kReplaced;
  // A rotated log's --output is a pattern of files: the one of `now` is
  // compared by what it is, the others by their folder and name.
  LogRotation rotation = LogRotation::kNone;
  std::string advice;  // after a refusal, such as ": give another -o FILE"
};

// False with `error`, one sentence, for the first of these faults.
bool CheckFiles(const std::vector<InputFile>& inputs, const std::vector<OutputFile>& outputs,
                std::chrono::system_clock::time_point now, std::string& error);
