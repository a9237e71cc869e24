/*
 * Reads files through C stdio and turns errno into an outcome with its reason; opening and reading
 * are handled apart, so a caller that opens the file in another way can use both halves.
 */
#include "firmware/program_file.h"

#include <cerrno>
#include <cstring>

FileRead ReadAndClose(std::FILE* file, std::string& contents, std::string& why) {
  contents.clear();
  char buffer[4096];
  size_t count;
  while ((count = std::fread(buffer, 1, sizeof buffer, file)) > 0)
    contents.append(buffer, count);
  const bool failed = std::ferror(file) != 0;
  // Saved before fclose, which may change errno.
  const int error = errno;
  std::fclose(file);
  if (!failed) return FileRead::kRead;
  why = std::strerror(error);
  return FileRead::kFailed;
}

FileRead OpenFailure(int error, std::string& why) {
  why = std::strerror(error);
  return error == ENOENT ? FileRead::kAbsent : FileRead::kFailed;
}

FileRead ReadWholeFile(const std::string& path, std::string& contents, std::string& why) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return OpenFailure(errno, why);
  return ReadAndClose(file, contents, why);
}
