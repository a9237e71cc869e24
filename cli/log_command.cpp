// zv3 log: a reading at every interval, on a fixed schedule from the first
// one; a reading that takes longer than the interval moves the schedule on
// rather than bunching the next ones. A port whose device goes away (a USB
// adapter pulled out) is opened again once it is back: the log goes on,
// with missed readings meanwhile.
#include <algorithm>
#include <chrono>

#include "cli/commands.h"
#include "cli/connection.h"
#include "cli/console.h"
#include "cli/exit_codes.h"
#include "cli/log_line.h"
#include "cli/stop_request.h"
#include "cli/time_stamp.h"
#include "transmitter/transmitter_steps.h"

namespace {

using Clock = std::chrono::steady_clock;

// How often a port that has gone is tried again.
constexpr std::chrono::milliseconds kReopenInterval(1000);

// The port of the log, opened again after its device went away.
class Port {
 public:
  Port(Transmitter& transmitter, const LinkOptions& link) : transmitter(transmitter), link(link) {}

  bool Present() const { return !gone; }
  // After a failed reading: tells when the device has gone.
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
    transmitter.Configure(BaudRateTable[link.comm.baudIndex], link.comm.parityIndex,
                          link.comm.address);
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

}  // namespace

int RunLog(const LogOptions& options) {
  Transmitter transmitter;
  const Connection connection = Connect(transmitter, options.link);
  if (connection.outcome != ConnectOutcome::kConnected) {
    PrintError(ConnectError(connection, options.link));
    return ExitStatusOf(connection.outcome);
  }
  CatchStopRequests();
  if (options.csv) PrintOut(LogCsvHeader());

  Port port(transmitter, options.link);
  const Clock::duration interval = std::chrono::milliseconds(options.intervalMs);
  Clock::time_point next = Clock::now();
  uint32_t readings = 0, missed = 0;
  while (!StopRequested()) {
    const std::string time = LocalTimeStamp(std::chrono::system_clock::now());
    std::optional<Measurement> reading;
    if (port.Present()) {
      reading = ReadMeasurement(transmitter);
      if (!reading) port.Failed();
    }
    PrintOut(options.csv ? LogCsvLine(time, reading) : LogTextLine(time, reading));
    ++readings;
    if (!reading) ++missed;
    if (options.count && readings >= *options.count) break;

    next += interval;
    next = std::max(next, Clock::now());
    if (!WaitUntil(next, port)) break;
  }
  PrintErr(std::to_string(readings) + " readings, " + std::to_string(missed) + " missed.\n");
  return kExitOk;
}
