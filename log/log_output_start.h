// The start of an output of `zv3 log`, before the line hears anything:
// what it is made with, and why it could not be made.
#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "log/log_output.h"
#include "log/log_output_options.h"
#include "log/trouble.h"
#include "readings/log_layout.h"

struct LogOutputSetup {
  const LogOutputOptions& options;
  const std::string& port;  // the log's serial port, as given
  LogLayout layout;         // of its lines
  Tell tell;                // what goes wrong, then and while the log runs
  std::chrono::system_clock::time_point now;
};

// Why the outputs could not all be started, told already; the command
// gives each its exit status.
enum class LogStartFault {
  kNone,
  // A file of the log that cannot be written or read, an MQTT option or
  // TLS file that cannot be used: the command line's fault.
  kUnusable,
  // The MQTT broker refuses the gateway, or the gateway does not trust it.
  kRefused,
};

struct LogOutputStart {
  std::unique_ptr<LogOutput> output;  // null with a fault
  LogStartFault fault = LogStartFault::kNone;
};
