/*
 * Puts the local date, and for hourly rotation the hour, into a log file's name ahead of its
 * extension. The name depends only on path, rotation and time, so all times within one period give
 * the same file.
 */
#include "cli/log_rotation.h"

#include <cstdio>

namespace {

constexpr int kBaseYear = 1900;
// Either separator: a backslash in a POSIX file name is rare enough.
constexpr char kSeparators[] = "/\\";

std::string DateText(LogRotation rotation, const std::tm& local) {
  char text[32];
  if (rotation == LogRotation::kHour) {
    // tm counts years from 1900 and months from 0, hence the two additions.
    std::snprintf(text, sizeof text, "-%04d-%02d-%02dT%02d", local.tm_year + kBaseYear,
                  local.tm_mon + 1, local.tm_mday, local.tm_hour);
  } else {
    std::snprintf(text, sizeof text, "-%04d-%02d-%02d", local.tm_year + kBaseYear, local.tm_mon + 1,
                  local.tm_mday);
  }
  return text;
}

}  // namespace

std::string RotatedPath(const std::string& path, LogRotation rotation, const std::tm& local) {
  if (rotation == LogRotation::kNone) return path;
  const size_t separator = path.find_last_of(kSeparators);
  const size_t name = separator == std::string::npos ? 0 : separator + 1;
  const size_t dot = path.find_last_of('.');
  // The dot must lie after the name's first character: neither logs.d/line1 nor .line1 has an
  // extension, so their date goes at the end. For logs/line1.csv, name is 5 and dot 10, giving
  // logs/line1-2024-05-01.csv by day.
  const bool extension = dot != std::string::npos && dot > name;
  const size_t at = extension ? dot : path.size();
  return path.substr(0, at) + DateText(rotation, local) + path.substr(at);
}

std::string LocalRotatedPath(const std::string& path, LogRotation rotation,
                             std::chrono::system_clock::time_point when) {
  if (rotation == LogRotation::kNone) return path;
  const std::time_t seconds = std::chrono::system_clock::to_time_t(when);
  // One thread: the static result is copied before the next call.
  const std::tm local = *std::localtime(&seconds);
  return RotatedPath(path, rotation, local);
}
