/*
 * Reads a whole file into a string under a byte limit. ReadWholeFile opens the path and passes the
 * stream to ReadAndClose, which takes it in pieces and closes it whatever the outcome; a failed
 * open goes to OpenFailure, which tells an absent file from other errors.
 */
#include "platform/program_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

std::string LimitText(size_t limit) { return std::to_string(limit / kMiB) + " MiB"; }

FileRead ReadAndClose(std::FILE* file, size_t limit, std::string& contents, std::string& why) {
  contents.clear();
  char buffer[4096];
  size_t count;
  // One byte past the limit tells a file that is larger from one that fills it.
  while (contents.size() <= limit &&
         (count = std::fread(buffer, 1, std::min(sizeof buffer, limit + 1 - contents.size()),
                             file)) > 0) {
    contents.append(buffer, count);
  }
  const bool failed = std::ferror(file) != 0;
  // Kept before fclose, which may change errno.
  const int error = errno;
  std::fclose(file);
  if (failed) {
    why = std::strerror(error);
    return FileRead::kFailed;
  }
  if (contents.size() <= limit) return FileRead::kRead;
  contents.clear();
  // clear() alone keeps the capacity; this asks for the memory of up to limit + 1 bytes back.
  contents.shrink_to_fit();
  why = "it is larger than " + LimitText(limit);
  return FileRead::kTooLarge;
}

FileRead OpenFailure(int error, std::string& why) {
  why = std::strerror(error);
  return error == ENOENT ? FileRead::kAbsent : FileRead::kFailed;
}

FileRead ReadWholeFile(const std::string& path, size_t limit, std::string& contents,
                       std::string& why) {
  std::FILE* file = OpenToRead(path);
  if (file == nullptr) return OpenFailure(errno, why);
  return ReadAndClose(file, limit, contents, why);
}
