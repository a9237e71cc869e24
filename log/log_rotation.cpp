#include "log/log_rotation.h"

#include <cstdio>

namespace {

constexpr int kBaseYear = 1900;
// Either separator: a backslash in a POSIX file name is rare enough.
constexpr char kSeparators[] = "/\\";

std::string DateText(LogRotation rotation, const std::tm& local) {
  char text[32];
  if (rotation == LogRotation::kHour) {
    std::snprintf(text, sizeof text, "-%04d-%02d-%02dT%02d", local.tm_year + kBaseYear,
                  local.tm_mon + 1, local.tm_mday, local.tm_hour);
  } else {
    std::snprintf(text, sizeof text, "-%04d-%02d-%02d", local.tm_year + kBaseYear, local.tm_mon + 1,
                  local.tm_mday);
  }
  return text;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Where the date goes in `path`: before the extension of its file's name.
size_t DateAt(const std::string& path) {
  const size_t separator = path.find_last_of(kSeparators);
  const size_t name = separator == std::string::npos ? 0 : separator + 1;
  const size_t dot = path.find_last_of('.');
  const bool extension = dot != std::string::npos && dot > name;
  return extension ? dot : path.size();
}

}  // namespace

std::string RotatedPath(const std::string& path, LogRotation rotation, const std::tm& local) {
  if (rotation == LogRotation::kNone) return path;
  const size_t at = DateAt(path);
  return path.substr(0, at) + DateText(rotation, local) + path.substr(at);
}

bool IsRotatedName(const std::string& logName, LogRotation rotation, const std::string& name) {
  if (rotation == LogRotation::kNone) return name == logName;
  // The date as DateText writes it, of any day: its digits stand for any.
  const std::string shape = DateText(rotation, std::tm{});
  const size_t at = DateAt(logName);
  if (name.size() != logName.size() + shape.size() || name.compare(0, at, logName, 0, at) != 0 ||
      name.compare(at + shape.size(), std::string::npos, logName, at) != 0) {
    return false;
  }
  for (size_t i = 0; i < shape.size(); ++i) {
    const char c = name[at + i];
    if (IsDigit(shape[i]) ? !IsDigit(c) : c != shape[i]) return false;
  }
  return true;
}

std::string LocalRotatedPath(const std::string& path, LogRotation rotation,
                             std::chrono::system_clock::time_point when) {
  if (rotation == LogRotation::kNone) return path;
  const std::time_t seconds = std::chrono::system_clock::to_time_t(when);
  // One thread: the static result is copied before the next call.
  const std::tm local = *std::localtime(&seconds);
  return RotatedPath(path, rotation, local);
}
