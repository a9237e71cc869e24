/*
 * Drives the simulated transmitter by newline-ended text commands over one loopback connection,
 * and judges what the tool did from the log the simulator writes. The two channels are
 * independent: the log can be read without a connection. The log helpers work on a snapshot of
 * lines plus a start index, so a caller notes the log's size before an action and passes it
 * afterwards as `from`. The wait at the end combines both ideas, taking a fresh snapshot at each
 * look.
 */
#include "config/tests/sim_control.h"

// clang-format off
#include <winsock2.h>
#include <windows.h>
// clang-format on

#include <fstream>

#include "config/tests/wine_paths.h"
#include "tests/support/await.h"

namespace {

constexpr char kLoopback[] = "127.0.0.1";
constexpr DWORD kAnswerWaitMs = 10000;

}  // namespace

// Each early return leaves `socket_` at ~0u, which is how `connected()` reports failure.
SimControl::SimControl(const char* portFile, const char* logFile) : logPath_(WindowsPath(logFile)) {
  WSADATA data;
  if (WSAStartup(MAKEWORD(2, 2), &data) != 0) return;
  std::ifstream file(WindowsPath(portFile));
  int port = 0;
  if (!(file >> port)) return;
  SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in address = {};
  address.sin_family = AF_INET;
  address.sin_port = htons(u_short(port));
  address.sin_addr.s_addr = inet_addr(kLoopback);
  if (s == INVALID_SOCKET ||
      connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    if (s != INVALID_SOCKET) closesocket(s);
    return;
  }
  const DWORD wait = kAnswerWaitMs;
  // Winsock takes this timeout as a DWORD of milliseconds. Without it `Command` would block for
  // good on an answer that never comes.
  setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&wait), sizeof wait);
  socket_ = unsigned(s);
}

SimControl::~SimControl() {
  if (connected()) closesocket(SOCKET(socket_));
  WSACleanup();
}

std::string SimControl::Command(const std::string& line) {
  if (!connected()) return "error not connected";
  const std::string text = line + "\n";
  send(SOCKET(socket_), text.data(), int(text.size()), 0);
  std::string answer;
  char c;
  // Reading a byte at a time stops exactly at the line end, so nothing of a later answer is
  // swallowed. A timeout or closed connection also ends the loop, returning what has arrived so
  // far.
  while (recv(SOCKET(socket_), &c, 1, 0) == 1 && c != '\n')
    answer += c;
  return answer;
}

bool SimControl::Restore() {
  // The start-up transmitter again (its serial number, sensor code, range
  // and table), at the communication settings it last took; then its faults
  // off and those settings as they were at start, and the sensor the
  // family's own.
  for (const char* command : {"serial 23050017", "clear", "set 512 1", "set 513 4", "set 514 2",
                              "set 773 1", "set 256 2", "temperature 21.5", "sensor-cvd off"}) {
    if (Command(command) != "ok") return false;
  }
  return true;
}

std::vector<std::string> SimControl::LogLines() const {
  std::vector<std::string> lines;
  // Opened anew on each call to see lines added since; a log that cannot be opened gives an empty
  // list.
  std::ifstream log(logPath_);
  for (std::string line; std::getline(log, line);)
    lines.push_back(line);
  return lines;
}

std::string LogField(const std::string& line, const std::string& key) {
  // The quotes and colon keep a key from matching inside a longer one. From
  // {"dir":"rx","function":4}, "dir" gives rx and "function" gives 4.
  const std::string quoted = "\"" + key + "\":";
  const size_t at = line.find(quoted);
  if (at == std::string::npos) return "";
  size_t start = at + quoted.size();
  if (line[start] == '"') {
    const size_t end = line.find('"', start + 1);
    return line.substr(start + 1, end - start - 1);
  }
  size_t end = start;
  if (line[start] == '[') {
    // An array is returned whole with its brackets, since its commas would end a bare value early.
    end = line.find(']', start) + 1;
  } else {
    while (end < line.size() && line[end] != ',' && line[end] != '}')
      ++end;
  }
  return line.substr(start, end - start);
}

std::vector<std::string> RequestsSince(const std::vector<std::string>& log, size_t from) {
  std::vector<std::string> requests;
  for (size_t i = from; i < log.size(); ++i) {
    // Every frame received has its "rx" line, answered or not.
    if (LogField(log[i], "dir") != "rx" || LogField(log[i], "function").empty()) continue;
    requests.push_back(LogField(log[i], "function") + ":" + LogField(log[i], "first"));
  }
  return requests;
}

std::vector<std::string> WritesSince(const std::vector<std::string>& log, size_t from) {
  std::vector<std::string> writes;
  for (const std::string& request : RequestsSince(log, from)) {
    // `rfind` at position 0 is a prefix test. With the colon, "6:772" and "16:768" pass but "4:32"
    // does not.
    if (request.rfind("6:", 0) == 0 || request.rfind("16:", 0) == 0) writes.push_back(request);
  }
  return writes;
}

RequestFate FateSince(const std::vector<std::string>& log, size_t from,
                      const std::string& request) {
  auto is = [&](const std::string& line, const char* dir) {
    return LogField(line, "dir") == dir &&
           LogField(line, "function") + ":" + LogField(line, "first") == request;
  };
  size_t at = from;
  while (at < log.size() && !is(log[at], "rx"))
    ++at;
  // Steps past the "rx" line found; if there was none, the loop does not run and the request
  // counts as pending.
  for (++at; at < log.size(); ++at) {
    if (is(log[at], "tx")) return RequestFate::kAnswered;
    if (is(log[at], "drop")) return RequestFate::kDropped;
  }
  return RequestFate::kPending;
}

::testing::AssertionResult AwaitAnswering(const SimControl& sim, const std::function<void()>& probe,
                                          const std::function<void()>& step) {
  constexpr char kReading[] = "4:32";
  size_t probed = 0;
  bool pending = false;
  return Await(
      "the transmitter to answer a reading again",
      [&] {
        const std::vector<std::string> log = sim.LogLines();
        if (!pending) {
          // Marked before the probe, so an earlier reading's answer cannot count for this one.
          probed = log.size();
          probe();
          pending = true;
          return false;
        }
        switch (FateSince(log, probed, kReading)) {
          case RequestFate::kAnswered: return true;
          // The next look sends a new probe with a new mark; while one is merely pending, no
          // second is sent.
          case RequestFate::kDropped: pending = false; break;
          case RequestFate::kPending: break;
        }
        return false;
      },
      step);
}
