// Unix paths seen from a Win32 test under Wine: "/a/b" is "Z:\a\b".
#pragma once

#include <string>

inline std::string WindowsPath(const char* unixPath) {
  std::string path = std::string("Z:") + unixPath;
  for (char& c : path) {
    if (c == '/') c = '\\';
  }
  return path;
}
