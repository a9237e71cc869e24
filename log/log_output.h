// log/: zv3 log below its command: the rounds, the units, their health and the outputs.
//
// Where the readings of `zv3 log` go: its lines (standard output or
// --output), the --status file, the --prometheus file, an MQTT broker. Each
// output is told of every reading as it is logged, of the end of every
// round with the health of all units, and of the end of the log, where it
// gives its part of the summary. The outputs of a log are told in the
// order of the table (log_outputs.h), so that a reading is on its line
// before it is in the status, the metrics or a broker's queue.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "log/bus_unit.h"
#include "readings/log_line.h"

// The log's own clock: milliseconds since it started, as BusUnit keeps
// them, and the time of its start on the system's clock.
class LogClock {
 public:
  LogClock()
      : start(std::chrono::steady_clock::now()),
        startEpochMs(std::chrono::duration_cast<std::chrono::milliseconds>(
                         std::chrono::system_clock::now().time_since_epoch())
                         .count()) {}
  int64_t NowMs() const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                 start)
        .count();
  }
  int64_t StartEpochMs() const { return startEpochMs; }

 private:
  std::chrono::steady_clock::time_point start;
  int64_t startEpochMs;
};

// One line of the log, of one unit.
struct LogReading {
  // Named by its unit's address and serial number (when known), even on a
  // log of one, whose lines do not show them.
  const LogEntry& entry;
  const BusUnit& unit;
  // It has not missed two readings in a row, and its port is there.
  bool answering = false;
  // When it was read: the file of a rotated log it belongs to.
  std::chrono::system_clock::time_point when;
};

// What a unit that has just told its identity and serial number is, read
// back from it for an output that publishes more than its readings.
struct UnitInfo {
  std::string firmware;  // its version, as `zv3 info` shows it
  std::string json;      // the object of `zv3 info --json`, on one line
};
// Reads the info of the unit identified; none when a value of it could
// not be read (it is asked again when the unit is identified again).
using ReadUnitInfo = std::function<std::optional<UnitInfo>()>;

// An output's part of the summary at the end of the log.
struct LogOutputEnd {
  // Appended to "N readings, M missed": ", 3 dropped", "; MQTT: ...".
  std::string summary;
  // Readings it did not take: the log ends with its own exit status.
  bool readingsLost = false;
};

class LogOutput {
 public:
  virtual ~LogOutput() = default;

  // Whether it names units by their serial numbers: the log reads the
  // serial number of each unit only when some output does.
  virtual bool NeedsSerials() const = 0;
  // A unit has told its identity and, when some output needs it, its
  // serial number; `readInfo` asks it for the rest, on the line.
  virtual void Identified(const BusUnit& unit, const ReadUnitInfo& readInfo) {
    (void)unit;
    (void)readInfo;
  }
  virtual void Logged(const LogReading& reading) = 0;
  // After each round: every unit of the log, dropped ones too.
  virtual void RoundEnded(const std::vector<BusUnit>& units, const LogClock& clock) = 0;
  // Once, after the last round.
  virtual LogOutputEnd Ended(const std::vector<BusUnit>& units, const LogClock& clock) = 0;
};

// The outputs of a log, in the order of the table.
using LogOutputs = std::vector<std::unique_ptr<LogOutput>>;
