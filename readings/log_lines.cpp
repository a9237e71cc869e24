/*
 * Cuts pieces of bytes into numbered lines: a line that lies whole in one piece goes to the sink
 * as a view of it, without a copy, and one that spans pieces is gathered in held first.
 */
#include "readings/log_lines.h"

bool LogLineSplitter::HandOn(std::string_view text, bool tooLong) {
  const LogLine line = {++number, text.substr(0, kMaxLogLineBytes), tooLong};
  stopped = !sink(line);
  return !stopped;
}

void LogLineSplitter::Hold(std::string_view bytes) {
  const size_t room = kMaxLogLineBytes - held.size();
  if (bytes.size() > room) heldTooLong = true;
  held.append(bytes.substr(0, room));
}

bool LogLineSplitter::Take(std::string_view bytes) {
  while (!stopped && !bytes.empty()) {
    const size_t end = bytes.find('\n');
    if (end == std::string_view::npos) {
      Hold(bytes);
      break;
    }
    const std::string_view part = bytes.substr(0, end);
    bytes.remove_prefix(end + 1);
    if (held.empty() && !heldTooLong) {
      HandOn(part, part.size() > kMaxLogLineBytes);
      continue;
    }
    Hold(part);
    HandOn(held, heldTooLong);
    // The line's text is a view of held, so held is cleared only after the sink has returned.
    held.clear();
    heldTooLong = false;
  }
  return !stopped;
}

bool LogLineSplitter::Finish() {
  if (stopped) return false;
  if (held.empty() && !heldTooLong) return true;
  const bool going = HandOn(held, heldTooLong);
  held.clear();
  heldTooLong = false;
  return going;
}
