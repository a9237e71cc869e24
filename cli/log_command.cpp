// zv3 log: a reading at every interval, on a fixed schedule from the first
// one; a reading that takes longer than the interval moves the schedule on
// rather than bunching the next ones. An unattended logger does not give
// up: a transmitter silent at first is asked for its identity at every
// reading until it answers, and a port whose device goes away (a USB
// adapter pulled out) is opened again once it is back; the readings
// meanwhile are logged as missed.
#include "cli/log_command.h"

#include <algorithm>
#include <chrono>

#include "cli/connection.h"
#include "cli/console.h"
#include "cli/exit_codes.h"
#include "cli/help_text.h"
#include "cli/log_line.h"
#include "cli/option_values.h"
#include "cli/stop_request.h"
#include "cli/time_stamp.h"
#include "cli/value_text.h"
#include "cmdline/number_value.h"
#include "runtime/time_units.h"
#include "texts/ui_texts.h"
#include "transmitter/transmitter_steps.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr uint64_t kMaxLogCount = UINT32_MAX;

// How often a port that has gone is tried again.
constexpr std::chrono::milliseconds kReopenInterval(1000);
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

// --csv and --jsonl, of which one may be given.
cmdline::Rule<LogOptions> FormatRule(const char* name, LogFormat format, std::string help) {
  return cmdline::Exclusive(name, &LogOptions::format, format, LogFormat::kText,
                            "one format only: --csv or --jsonl", std::move(help));
}

}  // namespace

cmdline::Rules<LogOptions> LogRules(const SensorCatalogue&) {
  cmdline::Rules<LogOptions> rules = LinkRulesOf<LogOptions>();
  rules.push_back(cmdline::Valued("interval", "S", &LogOptions::intervalMs, IntervalValue,
                                  "seconds between readings, " + IntervalText(kMinLogIntervalMs) +
                                      "-" + std::to_string(kMaxLogIntervalSeconds) + " (default " +
                                      IntervalText(kDefaultLogIntervalMs) + ")"));
  rules.push_back(cmdline::Valued("count", "N", &LogOptions::count,
                                  WholeIn<uint32_t, 1, kMaxLogCount>,
                                  "stop after N readings (default: until Ctrl-C)"));
  rules.push_back(FormatRule("csv", LogFormat::kCsv,
                             "a header line, then time,resistance_ohm,resistance_flag,\n"
                             "temperature_c,temperature_flag: numbers only, and for\n"
                             "a value without one an empty cell and its flag:\n"
                             "missed, fault (all bits set) or nan"));
  rules.push_back(FormatRule("jsonl", LogFormat::kJsonLines,
                             "one JSON object a reading, with the fields of --csv"));
  return rules;
}

std::string LogHelp(const SensorCatalogue& catalogue) {
  return "usage: zv3 log --port P [LINK]... [--interval S] [--count N] [--csv|--jsonl]\n"
         "Connects as the window tool does, then reads the measurement at every\n"
         "interval and prints one line a reading: the time (ISO 8601, local time with\n"
         "its offset from UTC), the resistance in ohms and the temperature in °C with\n"
         "two decimals, or \"" +
         std::string(ui::kResistanceFault) + "\" and \"" + ui::kTemperatureFault +
         "\" with their fault flags. A\n"
         "reading without an answer is a \"missed\" line. A transmitter that is silent\n"
         "at first is waited for; a port whose device goes away is opened again once\n"
         "it is back. Ends after N readings or at Ctrl-C, with exit status " +
         std::to_string(kExitOk) +
         " when a\n"
         "reading succeeded, else " +
         std::to_string(kExitFailure) +
         ". It says once when a reading cannot fit the\n"
         "interval at the rate.\n"
         "\n" +
         OptionsHelp(LogRules(catalogue)) + "\n" + ExitHelp();
}

int RunLog(const LogOptions& options, const SensorCatalogue&) {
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
