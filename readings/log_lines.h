// The lines of a log as they come, from a file read a piece at a time or
// from a text held whole: a line is held up to kMaxLogLineBytes, so that
// reading a log takes the same memory however long the file or its lines
// are (a log that grows as it is read, /dev/zero). Pure.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

// No line a log writes comes near it.
constexpr size_t kMaxLogLineBytes = 64 * 1024;

struct LogLine {
  size_t number = 0;      // from 1
  std::string_view text;  // without its LF; of a line too long, its first bytes
  bool tooLong = false;   // longer than kMaxLogLineBytes
};

// Takes a line; false to stop the reading there.
using LogLineSink = std::function<bool(const LogLine&)>;

class LogLineSplitter {
 public:
  explicit LogLineSplitter(LogLineSink sink) : sink(std::move(sink)) {}
  // The next bytes of the log, any number of them; hands on each line they
  // end. False once the sink has stopped the reading (the bytes after that
  // line are not looked at).
  bool Take(std::string_view bytes);
  // The end of the log: hands on its last line when no LF ended it.
  bool Finish();

 private:
  bool HandOn(std::string_view text, bool tooLong);
  // Bytes of a line that the next piece goes on with.
  void Hold(std::string_view bytes);

  LogLineSink sink;
  std::string held;  // at most kMaxLogLineBytes
  bool heldTooLong = false;
  size_t number = 0;
  bool stopped = false;
};
