// Reads back the logs of `zv3 log --csv` and `--jsonl` (log_line.h), of one
// unit or of several, for `zv3 plot`. Pure: it gets the file's lines
// (log_lines.h), or its text.
//
// A file holds one format: a CSV header (and its rows), or JSON objects one
// a line. A line that is not a reading is skipped and told with its number;
// a line of the other format ends the reading there, since the file is then
// no log of either. A line longer than kMaxLogLineBytes is skipped as too
// long. What a skipped line is told with quotes at most kQuotedBytes of
// it, made printable (QuotedText).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "readings/log_line.h"
#include "readings/log_lines.h"
#include "readings/logged_reading.h"
#include "readings/value_text.h"

enum class LoggedFormat { kUnknown, kCsv, kJsonLines };

// A line skipped, by its number (from 1) and why.
struct SkippedLine {
  size_t line = 0;
  std::string why;
};

// How many skipped lines are kept with their reason; the rest are counted.
constexpr size_t kSkippedLinesTold = 10;

struct LogContents {
  std::vector<LoggedReading> readings;
  LoggedFormat format = LoggedFormat::kUnknown;
  std::vector<SkippedLine> skipped;  // the first kSkippedLinesTold
  size_t skippedCount = 0;
  size_t textLines = 0;  // of those, the lines of a text log (zv3 log without --csv)
  // The line where the format changes; the lines from it on are not read.
  size_t formatChangeLine = 0;  // 0: none
};

// Takes a reading as its line is read.
using LoggedReadingSink = std::function<void(const LoggedReading&)>;

// A log read line by line, as its lines come: its readings kept in its
// contents, or handed to a sink and not kept.
class LogReading {
 public:
  LogReading() = default;
  explicit LogReading(LoggedReadingSink sink) : sink(std::move(sink)) {}
  // False once the log has changed its format: the lines from there on
  // are not read.
  bool Line(const LogLine& line);
  const LogContents& Contents() const { return contents; }
  LogContents Take() { return std::move(contents); }

 private:
  LogContents contents;
  LoggedReadingSink sink;
};

// A log held whole.
LogContents ReadLog(std::string_view text);
// "CSV", "JSON lines".
const char* LoggedFormatName(LoggedFormat format);
