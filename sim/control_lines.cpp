/*
 * Cuts a stream of bytes into command lines and hands the non-blank ones to a callback. Bytes may
 * come in pieces of any size, as Take keeps an unfinished line in `pending` for the next call. A
 * line that is too long, or a first line that is an HTTP request when those are refused, ends the
 * stream, and later calls return that end at once.
 */
#include "sim/control_lines.h"

#include <cstring>

namespace sim {

namespace {

constexpr char kBlanks[] = " \t";
constexpr char kHttpVersion[] = "HTTP/";

// A character of an HTTP token (a method's name).
bool TokenCharacter(char c) {
  // strchr also finds the string's closing zero, so a zero byte has to be ruled out first.
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
         (c != 0 && std::strchr("!#$%&'*+-.^_`|~", c) != nullptr);
}

bool Digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

bool IsHttpRequestLine(const std::string& line) {
  const size_t methodEnd = line.find(' ');
  if (methodEnd == 0 || methodEnd == std::string::npos) return false;
  for (size_t i = 0; i < methodEnd; ++i) {
    if (!TokenCharacter(line[i])) return false;
  }
  // " HTTP/1.1" at the end, with a target between.
  const size_t versionSize = std::strlen(kHttpVersion) + 3;
  // Room for the method, a blank, one target character, a blank and the version: "GET / HTTP/1.1"
  // needs 3 + 2 + 8 + 1 = 14 and just passes.
  if (line.size() < methodEnd + 2 + versionSize + 1) return false;
  const size_t version = line.size() - versionSize;
  return line[version - 1] == ' ' && line.compare(version, versionSize - 3, kHttpVersion) == 0 &&
         Digit(line[line.size() - 3]) && line[line.size() - 2] == '.' && Digit(line.back());
}

ControlLines::End ControlLines::Take(const char* bytes, size_t count,
                                     const std::function<void(const std::string&)>& each) {
  if (end != End::kOpen) return end;
  size_t at = 0;
  while (at < count) {
    const char* newline = static_cast<const char*>(std::memchr(bytes + at, '\n', count - at));
    const size_t stop = newline == nullptr ? count : size_t(newline - bytes);
    pending.append(bytes + at, stop - at);
    if (newline == nullptr) {
      // Too long already, whatever ends it: at most a "\r" is not the line's.
      if (pending.size() > kMaxControlLine + 1) return end = End::kTooLong;
      break;
    }
    at = stop + 1;
    std::string line;
    line.swap(pending);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() > kMaxControlLine) return end = End::kTooLong;
    if (line.find_first_not_of(kBlanks) == std::string::npos) continue;
    if (!firstSeen) {
      firstSeen = true;
      if (refuseHttp && IsHttpRequestLine(line)) return end = End::kHttp;
    }
    each(line);
  }
  return end;
}

}  // namespace sim
