/*
 * Finds the executable's folder through the /proc/self/exe link and reads the named file there.
 */
#include <unistd.h>

#include <climits>

#include "platform/program_file.h"

FileRead ReadFileBesideProgram(const char* name, size_t limit, std::string& path,
                               std::string& contents, std::string& why) {
  char self[PATH_MAX];
  const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
  if (length <= 0) return OpenFailure(errno, why);
  // readlink writes no terminating NUL, so the string is bounded by the length it returned.
  const std::string executable(self, size_t(length));
  path = executable.substr(0, executable.rfind('/') + 1) + name;
  return ReadWholeFile(path, limit, contents, why);
}

std::FILE* OpenToRead(const std::string& path) { return std::fopen(path.c_str(), "rb"); }
