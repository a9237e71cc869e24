// zv3 log: a reading at every interval, on a fixed schedule from the first
// one; a reading that takes longer than the interval moves the schedule on
// rather than bunching the next ones. An unattended logger does not give
// up: a transmitter silent at first is asked for its identity at every
// reading until it answers, and a port whose device goes away (a USB
// adapter pulled out) is opened again once it is back; the readings
// meanwhile are logged as missed.
#include <algorithm>
#include <chrono>

#include "cli/commands.h"
#include "cli/connection.h"
#include "cli/console.h"
#include "cli/exit_codes.h"
#include "cli/log_line.h"
#include "cli/stop_request.h"
#include "cli/time_stamp.h"
#include "cli/value_text.h"
#include "transmitter/transmitter_steps.h"

namespace {

using Clock = std::chrono::steady_clock;

// How often a port that has gone is tried again.
constexpr std::chrono::milliseconds kReopenInterval(1000);
constexpr int64_t kUsPerMs = 1000;
// A reading: the request of 8 bytes, the silence before the answer, and
// the answer of 13 bytes (4 registers).
constexpr uint32_t kReadingBytes = 8 + 13;

// The port of the log, opened again after its device went away.
class Port {
 public:
  Port(Transmitter& transmitter, const LinkOptions& link) : transmitter(transmitter), link(link) {}

  bool Present() const { return !gone; }
  // After a failed request: tells when the device has gone.
  void Failed() {
    if (gone || transmitter.PortState().kind != PortError::kGone) return;
    gone = true;
    transmitter.Close();
    PrintError("the device on " + link.port + " has gone; trying to open it again once a second");
    nextTry = Clock::now() + kReopenInterval;
  }
  // While gone: one try when its time has come.
  void TryAgain() {
    if (!gone || Clock::now() < nextTry) return;
    nextTry = Clock::now() + kReopenInterval;
    if (!transmitter.Open(link.port.c_str())) return;
    ConfigureLink(transmitter, link);
    gone = false;
    PrintError(link.port + " is back");
  }
  // The time to wake up for the next try, no later than `until`.
  Clock::time_point WakeBy(Clock::time_point until) const {
    return gone ? std::min(until, nextTry) : until;
  }

 private:
  Transmitter& transmitter;
  const LinkOptions& link;
  bool gone = false;
  Clock::time_point nextTry;
};

// Waits until `until`, trying the port meanwhile; false when a stop was asked for.
bool WaitUntil(Clock::time_point until, Port& port) {
  for (;;) {
    port.TryAgain();
    const Clock::time_point now = Clock::now();
    if (now >= until) return !StopRequested();
    const auto wait =
        std::chrono::duration_cast<std::chrono::milliseconds>(port.WakeBy(until) - now);
    if (!SleepUnlessStopped(uint32_t(std::max<int64_t>(wait.count(), 1)))) return false;
  }
}

// Says once when a reading takes longer on the wire than the interval.
void TellWhenTheIntervalIsTooShort(const LogOptions& options) {
  const uint32_t rate = BaudRateTable[options.link.comm.baudIndex];
  const int64_t readingUs = modbus::WireUs(rate, kReadingBytes) + modbus::SilentIntervalUs(rate);
  const uint32_t readingMs = uint32_t((readingUs + kUsPerMs - 1) / kUsPerMs);
  if (readingMs <= options.intervalMs) return;
  PrintError("a reading takes at least " + std::to_string(readingMs) + " ms on the wire at " +
             std::to_string(rate) + " bit/s, longer than the interval of " +
             std::to_string(options.intervalMs) + " ms: readings will come about every " +
             std::to_string(readingMs) + " ms");
}

std::string Line(LogFormat format, const std::string& time,
                 const std::optional<Measurement>& reading) {
  switch (format) {
    case LogFormat::kCsv: return LogCsvLine(time, reading);
    case LogFormat::kJsonLines: return LogJsonLine(time, reading);
    case LogFormat::kText: break;
  }
  return LogTextLine(time, reading);
}

}  // namespace

int RunLog(const LogOptions& options) {
  Transmitter transmitter;
  const Connection connection = Connect(transmitter, options.link);
  bool identified = connection.outcome == ConnectOutcome::kConnected;
  if (!identified && !IsSilence(connection)) {
    PrintError(ConnectError(connection, options.link));
    return ExitStatusOf(connection.outcome);
  }
  if (!identified) {
    PrintError("no answer yet on " + options.link.port + " at " +
               CommText(options.link.comm.baudIndex, options.link.comm.parityIndex,
                        options.link.comm.address) +
               "; logging missed readings until the transmitter answers");
  }
  CatchStopRequests();
  TellWhenTheIntervalIsTooShort(options);
  if (options.format == LogFormat::kCsv) PrintOut(LogCsvHeader());

  Port port(transmitter, options.link);
  const Clock::duration interval = std::chrono::milliseconds(options.intervalMs);
  Clock::time_point next = Clock::now();
  uint32_t readings = 0, missed = 0;
  while (!StopRequested()) {
    const std::string time = LocalTimeStamp(std::chrono::system_clock::now());
    std::optional<Measurement> reading;
    if (port.Present() && !identified) {
      const Connection late = Identify(transmitter);
      if (late.outcome == ConnectOutcome::kNotZv3) {
        PrintError(ConnectError(late, options.link));
        return ExitStatusOf(late.outcome);
      }
      identified = late.outcome == ConnectOutcome::kConnected;
      if (identified) PrintError("the transmitter on " + options.link.port + " answers");
      if (!identified) port.Failed();
    }
    if (port.Present() && identified) {
      reading = ReadMeasurement(transmitter);
      if (!reading) port.Failed();
    }
    PrintOut(Line(options.format, time, reading));
    ++readings;
    if (!reading) ++missed;
    if (options.count && readings >= *options.count) break;

    next += interval;
    next = std::max(next, Clock::now());
    if (!WaitUntil(next, port)) break;
  }
  PrintErr(CountText(readings, "reading", "readings") + ", " + std::to_string(missed) +
           " missed.\n");
  // A log of misses alone is no log.
  return readings > missed ? kExitOk : kExitFailure;
}
