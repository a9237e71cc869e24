// ControlLines: the commands of one control connection as its bytes come
// in, however they are split: a line each, ended by "\n" or "\r\n"; blank
// lines are passed over. A line longer than kMaxControlLine is no command,
// and a first line that is an HTTP request's is a web page talking (a
// browser reaches 127.0.0.1 too, and the lines of a request's body would
// be run as commands): either ends the connection, and nothing after it
// is a command.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

namespace sim {

constexpr size_t kMaxControlLine = 4096;

// "POST /x HTTP/1.1": a method token, a target and the HTTP version.
bool IsHttpRequestLine(const std::string& line);

class ControlLines {
 public:
  enum class End {
    kOpen,     // more may come
    kTooLong,  // a line longer than kMaxControlLine
    kHttp,     // its first line was an HTTP request's
  };

  // `refuseHttp`: a connection of a socket, which a web page may reach.
  explicit ControlLines(bool refuseHttp) : refuseHttp(refuseHttp) {}

  // Takes the next `count` bytes and hands each command line in them to
  // `each`, without its line end, until the connection ends.
  End Take(const char* bytes, size_t count, const std::function<void(const std::string&)>& each);
  End Ended() const { return end; }

 private:
  bool refuseHttp;
  bool firstSeen = false;
  End end = End::kOpen;
  std::string pending;  // a line not yet complete
};

}  // namespace sim
