// One transmitter of a log of several on one line: what it is, whether it
// answers, when it is asked next, and its health. Pure: times are
// milliseconds on a clock the caller keeps.
//
// After two misses in a row a unit goes offline and is asked only once a
// back-off period: 2 intervals at first, doubled after each miss, at most
// 60 s or one interval, whichever is longer. A dead unit so costs at most
// one time-out a period, and the others keep their schedule.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "link/request_failure.h"
#include "transmitter/transmitter_steps.h"

// Failed requests by what went wrong, as the health table counts them.
enum class FailureKind { kNoAnswer, kCrcError, kBrokenReply, kException, kStray };
constexpr size_t kFailureKindCount = 5;
FailureKind FailureKindOf(const RequestFailure& failure);
// "no answer", "CRC error", "broken reply", "exception", "stray".
const char* FailureKindText(FailureKind kind);
// "no_answer", "crc_error", "broken_reply", "exception", "stray".
const char* FailureKindKey(FailureKind kind);

constexpr uint32_t kMissesBeforeOffline = 2;
constexpr uint32_t kFirstBackoffIntervals = 2;
constexpr uint32_t kBackoffCapMs = 60000;

struct UnitHealth {
  uint64_t readings = 0;  // lines logged, missed ones included
  uint64_t missed = 0;
  std::array<uint64_t, kFailureKindCount> failures = {};
  int64_t longestOutageMs = 0;
};

class BusUnit {
 public:
  // `intervalMs`: the log's interval, or the time its round of readings
  // takes on the wire when that is longer (so never 0). `backsOff`: whether
  // it goes offline at all; the one unit of a log is asked at every
  // interval whatever it answers.
  BusUnit(uint8_t address, uint32_t intervalMs, bool backsOff = true)
      : address(address), intervalMs(intervalMs), backsOff(backsOff) {}

  enum class Change { kNone, kOffline, kBack };

  uint8_t Address() const { return address; }
  // False while offline and its back-off period has not passed.
  bool Due(int64_t nowMs) const { return !offline || nowMs >= nextAskMs; }
  Change Failed(FailureKind kind, int64_t nowMs);
  Change Answered(int64_t nowMs);
  // A line of the log for this unit; `missed` without a reading.
  void Logged(bool missed);
  bool Online() const { return !offline; }
  // Whether its last request failed: its identity is read again before it
  // is trusted.
  bool Missing() const { return missesInRow > 0; }
  // Whether it has not missed two readings in a row, backing off or not.
  bool Answering() const { return missesInRow < kMissesBeforeOffline; }
  uint32_t BackoffMs() const { return backoffMs; }
  // Its health, the outage still going on at `nowMs` included.
  UnitHealth HealthAt(int64_t nowMs) const;

  // What it is, once its identity has been read.
  std::optional<uint32_t> serial;
  bool identified = false;  // false: its identity and serial are read first
  bool dropped = false;     // no longer a ZV3: not asked again
  // The last reading that came, with its time stamp.
  std::optional<Measurement> lastReading;
  std::string lastReadingTime;
  int64_t lastReadingEpochMs = 0;

 private:
  uint8_t address;
  uint32_t intervalMs;
  bool backsOff;
  uint32_t missesInRow = 0;
  bool offline = false;
  uint32_t backoffMs = 0;
  int64_t nextAskMs = 0;
  int64_t outageStartMs = 0;
  UnitHealth health;
};
