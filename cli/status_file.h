// A file that `zv3 log` replaces after every interval (--status,
// --prometheus): a reader finds the whole of one content, never a part. A file that cannot be
// written is told once, with the system's reason, and once more when it
// can be written again; the log goes on meanwhile.
#pragma once

#include <string>

#include "cli/trouble.h"

class StatusFile {
 public:
  StatusFile(std::string path, Tell tell);
  // Replaces the file's content by `content`; false when it could not.
  bool Write(const std::string& content);

 private:
  std::string path;
  Trouble trouble;
};
