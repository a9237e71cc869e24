// zv3 log: a reading at every interval, on a fixed schedule from the first
// one; a reading that takes longer than the interval moves the schedule on
// rather than bunching the next ones.
#include <chrono>

#include "cli/commands.h"
#include "cli/connection.h"
#include "cli/console.h"
#include "cli/exit_codes.h"
#include "cli/log_line.h"
#include "cli/stop_request.h"
#include "cli/time_stamp.h"
#include "transmitter/transmitter_steps.h"

int RunLog(const LogOptions& options) {
  Transmitter transmitter;
  const Connection connection = Connect(transmitter, options.link);
  if (connection.outcome != ConnectOutcome::kConnected) {
    PrintError(ConnectError(connection, options.link));
    return ExitStatusOf(connection.outcome);
  }
  CatchStopRequests();
  if (options.csv) PrintOut(LogCsvHeader());

  using Clock = std::chrono::steady_clock;
  const Clock::duration interval = std::chrono::milliseconds(options.intervalMs);
  Clock::time_point next = Clock::now();
  uint32_t readings = 0, missed = 0;
  while (!StopRequested()) {
    const std::string time = LocalTimeStamp(std::chrono::system_clock::now());
    const std::optional<Measurement> reading = ReadMeasurement(transmitter);
    PrintOut(options.csv ? LogCsvLine(time, reading) : LogTextLine(time, reading));
    ++readings;
    if (!reading) ++missed;
    if (options.count && readings >= *options.count) break;

    next += interval;
    const Clock::time_point now = Clock::now();
    if (next < now) next = now;
    const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(next - now);
    if (!SleepUnlessStopped(uint32_t(wait.count()))) break;
  }
  PrintErr(std::to_string(readings) + " readings, " + std::to_string(missed) + " missed.\n");
  return kExitOk;
}
