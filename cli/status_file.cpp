/*
 * Replaces the whole file on each call and passes both outcomes to a Trouble, which needs the
 * successes to notice that writing works again.
 */
#include "cli/status_file.h"

#include <utility>

#include "cli/file_io.h"

StatusFile::StatusFile(std::string path, Tell tell)
    : path(std::move(path)), trouble(std::move(tell)) {}

bool StatusFile::Write(const std::string& content) {
  std::string why;
  if (!ReplaceFileContent(path, content, why)) {
    trouble.Failed("cannot write the status to " + path + ": " + why);
    return false;
  }
  trouble.Worked("the status is written to " + path + " again");
  return true;
}
