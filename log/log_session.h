// The rounds of zv3 log, once its units are known: each interval every
// unit is read once, in address order, on a fixed schedule from the first
// round; a round that takes longer than the interval moves the schedule on
// rather than bunching the next ones.
//
// An unattended logger does not give up. A unit silent at first is asked
// for its identity until it answers; a port whose device goes away (a USB
// adapter pulled out) is opened again once it is back, and every unit is
// identified again; the readings meanwhile are logged as missed. A dropped
// connection to a line behind the network is made again the same way. On a log
// of several units one that fails does not hold up the others (the
// back-off of BusUnit), one that is no longer a ZV3 is dropped, and one
// that comes back with another serial number is told as replaced.
//
// Each reading goes to the log's outputs (log_outputs.h), in the order of
// their table: its line, then the status, the metrics, MQTT.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "log/log_link.h"
#include "log/log_output.h"
#include "log/trouble.h"
#include "transmitter/comm_settings.h"
#include "transmitter/transmitter.h"

struct LogSessionOptions {
  std::string port;  // as given, for what is told
  // The line's rate and parity; its address is that of a log of one.
  CommSettings comm = kDefaultCommSettings;
  uint32_t intervalMs = 0;        // 0: as fast as the line allows
  std::optional<uint32_t> count;  // absent: until a stop is asked for
  bool bus = false;               // a log of several units
  // A line behind the network, whose connection drops where a device goes.
  bool network = false;
  // The line is closed after each round and opened again for the next, for
  // a server or gateway that needs that; a connection that cannot be made
  // then is one that has dropped.
  bool closeEachRound = false;
};

// How a log ended, which the command tells by its exit status.
enum class LogResult {
  kLogged,
  // Readings its outputs did not take: dropped, or still held at the end.
  kReadingsLost,
  // No reading succeeded.
  kNothingLogged,
  // The one unit of a log is not a ZV3, or no unit that is is left.
  kNoZv3,
};

// `transmitter` is open and configured for the link of `link`;
// `identified`: the one unit of a log of one has answered already.
// `outputs`: started already. `tell` says what happens meanwhile.
LogResult RunLogSession(const LogSessionOptions& options, LogLink& link, LogOutputs& outputs,
                        Transmitter& transmitter, const std::vector<uint8_t>& addresses,
                        bool identified, Tell tell);
