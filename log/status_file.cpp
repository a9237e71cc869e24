/*
 * Replaces a file's content as a whole and passes the outcome of each attempt to a Trouble, which
 * tells the user.
 */
#include "log/status_file.h"

#include <utility>

#include "platform/file_io.h"

StatusFile::StatusFile(std::string path, Tell tell, std::string what, FileForm form)
    : path(std::move(path)), what(std::move(what)), form(form), trouble(std::move(tell)) {}

bool StatusFile::Write(const std::string& content) {
  std::string why;
  if (!ReplaceFileContent(path, content, why, form)) {
    trouble.Failed("cannot write " + what + " to " + path + ": " + why);
    return false;
  }
  // Called after every success, but told only when a failure came before.
  trouble.Worked(what + " is written to " + path + " again");
  return true;
}
