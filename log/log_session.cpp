#include "log/log_session.h"

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <utility>

#include "cmdline/option_values.h"
#include "log/bus_health.h"
#include "log/log_outputs.h"
#include "platform/console.h"
#include "platform/stop_request.h"
#include "readings/failure_text.h"
#include "readings/log_line.h"
#include "readings/time_stamp.h"
#include "readings/value_text.h"
#include "runtime/time_units.h"
#include "transmitter/transmitter_steps.h"

namespace {

using Clock = std::chrono::steady_clock;

int64_t EpochMs(std::chrono::system_clock::time_point when) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(when.time_since_epoch()).count();
}

// How often a port that has gone is tried again.
constexpr std::chrono::milliseconds kReopenInterval(1000);
// A reading: the request of 8 bytes and the answer of 13 (4 registers),
// each followed by the silence that ends a frame.
constexpr uint32_t kRequestBytes = 8;
constexpr uint32_t kAnswerBytes = 13;
constexpr uint32_t kFramesPerReading = 2;

// The port of the log, opened again after its device went away, or the
// connection of a line behind the network made again after it dropped.
class Port {
 public:
  Port(Transmitter& transmitter, LogLink& link, const LogSessionOptions& options, const Tell& tell)
      : transmitter(transmitter), link(link), options(options), tell(tell) {}

  bool Present() const { return !gone; }
  // After a failed request: tells when the device has gone.
  void Failed() {
    if (gone || transmitter.PortState().kind != PortError::kGone) return;
    transmitter.Close();
    Gone(options.network
             ? "the connection to " + options.port + " has dropped; connecting again once a second"
             : "the device on " + options.port +
                   " has gone; trying to open it again once a second");
  }
  // After a round that ends with the line closed till the next.
  void CloseForRound() {
    if (gone) return;
    transmitter.Close();
    closed = true;
  }
  // Before a round: opens what CloseForRound closed; what does not open
  // is gone, and tried again as a device that has gone is.
  void OpenForRound() {
    if (!closed) return;
    closed = false;
    std::string refusal;
    if (link.Reopen(refusal)) return;
    Gone(!refusal.empty() ? refusal + "; trying again once a second"
                          : "cannot connect to " + options.port +
                                " again: " + PortErrorText(transmitter.PortState()) +
                                "; trying again once a second");
  }
  // While gone: one try when its time has come; true when it is back.
  bool TryAgain() {
    if (!gone || Clock::now() < nextTry) return false;
    nextTry = Clock::now() + kReopenInterval;
    std::string refusal;
    if (!link.Reopen(refusal)) {
      if (refusal.empty()) return false;
      // Told once: a driver that refuses now refuses at every try.
      if (!refusalTold) tell(refusal);
      refusalTold = true;
      return false;
    }
    gone = false;
    refusalTold = false;
    tell(options.network ? "connected to " + options.port + " again" : options.port + " is back");
    return true;
  }
  // The time to wake up for the next try, no later than `until`.
  Clock::time_point WakeBy(Clock::time_point until) const {
    return gone ? std::min(until, nextTry) : until;
  }

 private:
  void Gone(const std::string& told) {
    gone = true;
    tell(told);
    nextTry = Clock::now() + kReopenInterval;
  }

  Transmitter& transmitter;
  LogLink& link;
  const LogSessionOptions& options;
  const Tell& tell;
  bool gone = false;
  bool closed = false;  // by CloseForRound
  bool refusalTold = false;
  Clock::time_point nextTry;
};

uint32_t ReadingMs(uint32_t rate) {
  const int64_t us = modbus::WireUs(rate, kRequestBytes + kAnswerBytes) +
                     kFramesPerReading * modbus::SilentIntervalUs(rate);
  return uint32_t((us + kUsPerMs - 1) / kUsPerMs);
}

// Says once when the readings of a round take longer on the wire than the
// interval.
void TellWhenTheIntervalIsTooShort(const LogSessionOptions& options, size_t units,
                                   const Tell& tell) {
  if (options.intervalMs == 0) return;  // as fast as the line allows
  const uint32_t rate = BaudRateTable[options.comm.baudIndex];
  const uint32_t roundMs = uint32_t(units) * ReadingMs(rate);
  if (roundMs <= options.intervalMs) return;
  const std::string what = units == 1 ? std::string("a reading takes")
                                      : "the readings of " + std::to_string(units) + " units take";
  tell(what + " at least " + std::to_string(roundMs) + " ms on the wire at " +
       std::to_string(rate) + " bit/s, longer than the interval of " +
       std::to_string(options.intervalMs) + " ms: " + (units == 1 ? "readings" : "rounds") +
       " will come about every " + std::to_string(roundMs) + " ms");
}

// "the transmitter at address 3 (23050017)".
std::string UnitText(const BusUnit& unit) {
  return "the transmitter at address " + std::to_string(unit.Address()) +
         (unit.serial ? " (" + SerialNumberText(*unit.serial) + ")" : "");
}

class LogSession {
 public:
  LogSession(const LogSessionOptions& options, LogLink& link, LogOutputs& outputs,
             Transmitter& transmitter, const std::vector<uint8_t>& addresses, bool identified,
             Tell tell)
      : options(options),
        link(link),
        outputs(outputs),
        transmitter(transmitter),
        tell(std::move(tell)),
        port(transmitter, link, options, this->tell),
        bus(options.bus),
        namesUnits(NeedSerials(outputs)) {
    // At a short interval the schedule moves on at the pace of the line.
    const uint32_t roundMs =
        uint32_t(addresses.size()) * ReadingMs(BaudRateTable[options.comm.baudIndex]);
    for (uint8_t address : addresses) {
      units.emplace_back(address, std::max(options.intervalMs, roundMs), bus);
      units.back().identified = identified;
    }
    announced = identified;
  }

  LogResult Run();

 private:
  int64_t NowMs() const { return clock.NowMs(); }
  // One line for `unit`; false when the log has to end (a log of one unit
  // that is no longer a ZV3).
  bool Read(BusUnit& unit);
  // Its identity, and on a bus its serial number. False with `failure` when
  // a read failed; a device that is no longer a ZV3 is dropped.
  bool Identify(BusUnit& unit, RequestFailure& failure);
  void TellChange(const BusUnit& unit, BusUnit::Change change);
  // Waits until `until`, trying a gone port meanwhile; false when a stop
  // was asked for.
  bool WaitUntil(Clock::time_point until);
  void PortBack();
  bool AnyLeft() const {
    return std::any_of(units.begin(), units.end(), [](const BusUnit& u) { return !u.dropped; });
  }
  // Whether units are known by their serial numbers too, even on a log of
  // one: when an output names them so (the lines of a log of several do).
  bool NamesUnits() const { return namesUnits; }
  void EndRound() {
    for (const std::unique_ptr<LogOutput>& output : outputs)
      output->RoundEnded(units, clock);
  }

  const LogSessionOptions& options;
  LogLink& link;
  LogOutputs& outputs;
  Transmitter& transmitter;
  const Tell tell;
  Port port;
  const bool bus;
  const bool namesUnits;
  const LogClock clock;
  std::vector<BusUnit> units;
  bool announced = false;  // a log of one: its transmitter has answered
  std::optional<LogResult> endedEarly;
};

void LogSession::TellChange(const BusUnit& unit, BusUnit::Change change) {
  if (!bus) return;
  switch (change) {
    case BusUnit::Change::kNone: return;
    case BusUnit::Change::kOffline:
      tell(UnitText(unit) + " is offline; asking it again every " + IntervalText(unit.BackoffMs()) +
           " s at most");
      return;
    case BusUnit::Change::kBack: tell(UnitText(unit) + " is back"); return;
  }
}

bool LogSession::Identify(BusUnit& unit, RequestFailure& failure) {
  UnitIdentity answer = link.Identify();
  // Another device is asked once more before it is dropped: a reply of the
  // right length and CRC that was late for an earlier request (from a
  // killed program, or after a collision) can pass for the identity.
  if (answer.outcome == UnitIdentity::kOther) answer = link.Identify();
  if (answer.outcome == UnitIdentity::kNoAnswer) {
    failure = answer.failure;
    return false;
  }
  if (answer.outcome == UnitIdentity::kOther) {
    unit.dropped = true;
    if (!bus) {
      tell(link.NotZv3Text(answer.identity));
      endedEarly = LogResult::kNoZv3;
    } else {
      tell("the device at address " + std::to_string(unit.Address()) + " reports \"" +
           answer.identity + "\", not a ZV3; it is no longer logged");
    }
    return false;
  }
  if (NamesUnits()) {
    uint32_t serial = 0;
    if (!transmitter.ReadSerialNumber(serial)) {
      failure = transmitter.LastFailure();
      return false;
    }
    if (unit.serial && *unit.serial != serial) {
      tell("the transmitter at address " + std::to_string(unit.Address()) + " was replaced: " +
           SerialNumberText(*unit.serial) + ", now " + SerialNumberText(serial));
    }
    unit.serial = serial;
  }
  const ReadUnitInfo readInfo = [&] { return link.ReadInfo(unit.Address(), answer.identity); };
  for (const std::unique_ptr<LogOutput>& output : outputs)
    output->Identified(unit, readInfo);
  if (!bus && !announced) {
    tell("the transmitter on " + options.port + " answers");
  }
  announced = true;
  unit.identified = true;
  return true;
}

bool LogSession::Read(BusUnit& unit) {
  const auto when = std::chrono::system_clock::now();
  LogEntry entry = {LocalTimeStamp(when), std::nullopt, std::nullopt};
  const int64_t nowMs = NowMs();
  if (port.Present() && unit.Due(nowMs)) {
    transmitter.SetAddress(unit.Address());
    RequestFailure failure;
    // After a miss the unit may have been swapped: who answers is asked first.
    const bool trusted =
        unit.identified && !(bus && unit.Missing()) && (unit.serial || !NamesUnits());
    const bool asked = trusted || Identify(unit, failure);
    if (unit.dropped) return !endedEarly;
    if (asked) {
      entry.reading = ReadMeasurement(transmitter);
      if (!entry.reading) failure = transmitter.LastFailure();
    }
    if (entry.reading) {
      TellChange(unit, unit.Answered(nowMs));
      unit.lastReading = entry.reading;
      unit.lastReadingTime = entry.time;
      unit.lastReadingEpochMs = EpochMs(when);
    } else {
      port.Failed();
      // A port gone is no fault of the unit's.
      if (port.Present()) TellChange(unit, unit.Failed(FailureKindOf(failure), nowMs));
    }
  }
  entry.unit = LogUnit{unit.Address(), unit.serial};
  entry.offline = !entry.reading && !unit.Online();
  const LogReading reading = {entry, unit, port.Present() && unit.Answering(), when};
  for (const std::unique_ptr<LogOutput>& output : outputs)
    output->Logged(reading);
  unit.Logged(!entry.reading);
  return true;
}

void LogSession::PortBack() {
  for (BusUnit& unit : units)
    unit.identified = false;
}

bool LogSession::WaitUntil(Clock::time_point until) {
  for (;;) {
    if (port.TryAgain()) PortBack();
    const Clock::time_point now = Clock::now();
    if (now >= until) return !StopRequested();
    const auto wait =
        std::chrono::duration_cast<std::chrono::milliseconds>(port.WakeBy(until) - now);
    if (!SleepUnlessStopped(uint32_t(std::max<int64_t>(wait.count(), 1)))) return false;
  }
}

LogResult LogSession::Run() {
  TellWhenTheIntervalIsTooShort(options, units.size(), tell);

  const Clock::duration interval = std::chrono::milliseconds(options.intervalMs);
  Clock::time_point next = Clock::now();
  uint32_t rounds = 0;
  bool stopped = false;
  while (!stopped && !StopRequested()) {
    port.OpenForRound();
    for (BusUnit& unit : units) {
      if (StopRequested()) break;
      if (unit.dropped) continue;
      if (!Read(unit)) break;
    }
    if (endedEarly) break;
    if (!AnyLeft()) {
      tell("no ZV3 left to log");
      endedEarly = LogResult::kNoZv3;
      break;
    }
    ++rounds;
    EndRound();
    if (options.count && rounds >= *options.count) break;
    if (options.closeEachRound) port.CloseForRound();
    next += interval;
    next = std::max(next, Clock::now());
    stopped = !WaitUntil(next);
  }
  std::string summary;
  bool readingsLost = false;
  for (const std::unique_ptr<LogOutput>& output : outputs) {
    const LogOutputEnd end = output->Ended(units, clock);
    summary += end.summary;
    readingsLost = readingsLost || end.readingsLost;
  }
  uint64_t readings = 0, missed = 0;
  for (const BusUnit& unit : units) {
    const UnitHealth health = unit.HealthAt(NowMs());
    readings += health.readings;
    missed += health.missed;
  }
  PrintErr(CountText(readings, "reading", "readings") + ", " + std::to_string(missed) + " missed" +
           summary + ".\n");
  if (bus) PrintErr(HealthTable(units, NowMs()));
  if (endedEarly) return *endedEarly;
  // A log of misses alone is no log.
  if (readings <= missed) return LogResult::kNothingLogged;
  return readingsLost ? LogResult::kReadingsLost : LogResult::kLogged;
}

}  // namespace

LogResult RunLogSession(const LogSessionOptions& options, LogLink& link, LogOutputs& outputs,
                        Transmitter& transmitter, const std::vector<uint8_t>& addresses,
                        bool identified, Tell tell) {
  return LogSession(options, link, outputs, transmitter, addresses, identified, std::move(tell))
      .Run();
}
