// What a benchmark reads off `zv3 log --csv`: the readings with values
// after the first line, and the time from the first line to the last.
#pragma once

#include <regex>
#include <sstream>
#include <string>

struct CsvLogSpan {
  double spanMs = 0;  // from the first line to the last
  int readings = 0;   // with values, after the first line
  bool anyLine = false;
};

// Milliseconds since midnight of an ISO 8601 time stamp.
inline double DayMs(const std::string& stamp) {
  static const std::regex time(R"(T(\d\d):(\d\d):(\d\d)\.(\d\d\d))");
  std::smatch m;
  if (!std::regex_search(stamp, m, time)) return 0;
  return ((std::stoi(m[1]) * 60 + std::stoi(m[2])) * 60 + std::stoi(m[3])) * 1000.0 +
         std::stoi(m[4]);
}

inline CsvLogSpan SpanOfCsvLog(const std::string& csv) {
  CsvLogSpan span;
  std::istringstream lines(csv);
  std::string line;
  std::getline(lines, line);  // the header
  double first = -1, last = 0;
  while (std::getline(lines, line)) {
    double at = DayMs(line);
    if (first < 0) {
      first = at;
      continue;
    }
    if (at < last) at += 24 * 3600 * 1000.0;  // past midnight
    last = at;
    span.readings +=
        line.find(",,missed") == std::string::npos && line.find(",,offline") == std::string::npos;
  }
  span.anyLine = first >= 0;
  span.spanMs = span.anyLine ? last - first : 0;
  return span;
}
