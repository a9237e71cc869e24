// A file that `zv3 log` replaces after every interval (--status,
// --prometheus): a reader finds the whole of one content, never a part. A file that cannot be
// written is told once, with the system's reason, and once more when it
// can be written again; the log goes on meanwhile.
#pragma once

#include <string>

#include "log/trouble.h"
#include "platform/file_io.h"

class StatusFile {
 public:
  // `what` names the content in what is told: "the status".
  StatusFile(std::string path, Tell tell, std::string what = "the status",
             FileForm form = FileForm::kText);
  // Replaces the file's content by `content`; false when it could not.
  bool Write(const std::string& content);

 private:
  std::string path;
  std::string what;
  FileForm form;
  Trouble trouble;
};
