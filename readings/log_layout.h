// What a log of `zv3 log` writes, in which format and with which columns,
// and whether a file that holds lines already may take its lines: a log
// is appended only to a log of its own layout, never to one of another
// format, other CSV columns or other units. Pure.
#pragma once

#include <optional>
#include <string>
#include <string_view>

enum class LogFormat { kText, kCsv, kJsonLines };

struct LogLayout {
  LogFormat format = LogFormat::kText;
  bool units = false;  // a log of several units: address and serial after the time
  bool operator==(const LogLayout&) const = default;
};

// The layout a line of a log shows: a CSV header or row, a JSON object
// with a time, a text line; none for any other line.
std::optional<LogLayout> LineLayout(std::string_view line);

// "a CSV log with the columns time,resistance_ohm,...", "a text log of
// one transmitter".
std::string LayoutText(const LogLayout& layout);

// Whether a file whose first line is `line` takes the lines of a log of
// `layout`: one of the same layout does, and so does one whose first line
// is no log's and no CSV's (a heading someone wrote), or the beginning of
// the header that a crash cut. False with `why`, such as "holds a text log
// of one transmitter; this log writes JSON lines of one transmitter".
bool FirstLineFits(const std::string& line, const LogLayout& layout, std::string& why);
