// The lines of a control connection: commands whichever way the bytes are
// split, and an end to connections that are no control client's.
#include "sim/control_lines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using End = sim::ControlLines::End;
using Lines = std::vector<std::string>;

// The lines handed on, with the bytes in chunks of `chunk` (0: at once).
std::pair<Lines, End> Split(const std::string& bytes, size_t chunk, bool socket = true) {
  sim::ControlLines lines(socket);
  Lines got;
  End end = End::kOpen;
  const size_t step = chunk == 0 ? bytes.size() : chunk;
  for (size_t at = 0; at < bytes.size(); at += step) {
    end = lines.Take(bytes.data() + at, std::min(step, bytes.size() - at),
                     [&](const std::string& line) { got.push_back(line); });
  }
  return {got, end};
}

TEST(HttpRequestLineTest, AMethodATargetAndTheVersion) {
  const std::pair<const char*, bool> cases[] = {
      {"GET / HTTP/1.1", true},     {"POST /control?x=1 HTTP/1.0", true},
      {"OPTIONS * HTTP/1.1", true}, {"clear / HTTP/1.1", true},  // any token is a method to fetch()
      {"temperature 30", false},    {"GET /", false},
      {"GET / HTTP/1", false},      {"identity HTTP/1.1", false},  // no target
      {"G(T / HTTP/1.1", false},    {" GET / HTTP/1.1", false},
      {"GET / HTTP/1.1 ", false},   {"GET / XTTP/1.1", false},
  };
  for (const auto& [line, http] : cases) {
    EXPECT_EQ(sim::IsHttpRequestLine(line), http) << line;
  }
}

TEST(ControlLinesTest, CommandsAreTheSameHoweverTheBytesAreSplit) {
  const std::string bytes = "clear\r\n\n  \t\nunit 2 silence on\ndelay 5\r\npartial";
  const Lines expected = {"clear", "unit 2 silence on", "delay 5"};
  for (size_t chunk : {0, 1, 2, 7}) {
    EXPECT_EQ(Split(bytes, chunk), std::make_pair(expected, End::kOpen)) << chunk;
  }
}

// A web page can send a request to 127.0.0.1: its body's lines are never
// run, and the connection ends at its first line.
TEST(ControlLinesTest, AnHttpRequestOnASocketIsNoCommands) {
  const std::string request =
      "POST / HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: text/plain\r\n\r\nbroken on\r\n";
  for (size_t chunk : {0, 1, 5}) {
    EXPECT_EQ(Split(request, chunk), std::make_pair(Lines{}, End::kHttp)) << chunk;
  }
  // Only as the first line; and the standard input is no web page's.
  EXPECT_EQ(Split("\r\nclear\nGET / HTTP/1.1\n", 0),
            std::make_pair(Lines{"clear", "GET / HTTP/1.1"}, End::kOpen));
  EXPECT_EQ(Split("GET / HTTP/1.1\nclear\n", 0, false).first, (Lines{"GET / HTTP/1.1", "clear"}));
}

TEST(ControlLinesTest, ALineTooLongEndsTheConnection) {
  const std::string longest(sim::kMaxControlLine, 'x');
  for (size_t chunk : {0, 1, 1000}) {
    EXPECT_EQ(Split(longest + "\r\n" + longest + "\n", chunk).first, (Lines{longest, longest}));
    EXPECT_EQ(Split("clear\n" + longest + "xx\r\nclear\n", chunk),
              std::make_pair(Lines{"clear"}, End::kTooLong))
        << chunk;
    // Told before its end comes.
    EXPECT_EQ(Split(longest + "xx", chunk).second, End::kTooLong) << chunk;
  }
}

}  // namespace
