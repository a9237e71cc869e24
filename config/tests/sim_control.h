// The simulated transmitter behind a COM port of the test prefix, seen from
// a Win32 test under Wine: its control commands over loopback TCP and its
// request log, both reached through the Z: drive.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

class SimControl {
 public:
  // `portFile` and `logFile` are the simulator's Unix paths.
  SimControl(const char* portFile, const char* logFile);
  ~SimControl();
  SimControl(const SimControl&) = delete;
  SimControl& operator=(const SimControl&) = delete;

  bool connected() const { return socket_ != ~0u; }
  // Sends one command and returns its answer ("ok" or "error ...").
  std::string Command(const std::string& line);
  // What other tests changed in the transmitter, back as it started: its
  // serial number, sensor (code, range, table and its own curve), faults,
  // communication settings, wiring, filter and temperature.
  bool Restore();
  // The request log, one entry a line.
  std::vector<std::string> LogLines() const;

 private:
  unsigned socket_ = ~0u;  // a SOCKET
  std::string logPath_;
};

// The value of "key" in a log line, as written ("" when absent).
std::string LogField(const std::string& line, const std::string& key);

// "function:first" of each request received since log line `from`.
std::vector<std::string> RequestsSince(const std::vector<std::string>& log, size_t from);
// Only the writes among them (functions 6 and 16).
std::vector<std::string> WritesSince(const std::vector<std::string>& log, size_t from);

// What became of the first request "function:first" received since log
// line `from`: not received or not yet dealt with, answered, or dropped
// (as in the silence after a restart).
enum class RequestFate { kPending, kAnswered, kDropped };
RequestFate FateSince(const std::vector<std::string>& log, size_t from, const std::string& request);

// Waits until the transmitter answers again, as after the silence of its
// restart: `probe` has the tool read the measurement once (a request 4:32),
// again after each one dropped; `step` runs between the looks at the log.
::testing::AssertionResult AwaitAnswering(const SimControl& sim, const std::function<void()>& probe,
                                          const std::function<void()>& step);
