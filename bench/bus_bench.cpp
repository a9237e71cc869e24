// Benchmark of zv3 log on a line of 8 transmitters at 19200 bit/s, the
// simulator paced both ways and hearing as a bus does, the log as fast as
// the line allows (--interval 0).
//
// 1. All 8 answer: readings per second against the line's bound, each
//    reading's request and reply on the wire with the silence after each.
// 2. One of them silent: the others' readings per second against the same
//    bound less the time-out of each request to the silent one (one a
//    back-off period).
//
// Figures only; nothing here passes or fails.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "bench/csv_log_span.h"
#include "cli/tests/zv3_process.h"
#include "link/modbus_master.h"
#include "sim/tests/sim_process.h"

namespace {

constexpr uint32_t kRate = 19200;
constexpr int kUnits = 8;
constexpr int kSilentUnit = 3;
constexpr uint32_t kRequestBytes = 8, kReplyBytes = 13;

double ReadingMs() {
  return (modbus::WireUs(kRate, kRequestBytes + kReplyBytes) +
          2 * modbus::SilentIntervalUs(kRate)) /
         1000.0;
}

// What a request that nobody answers costs: the request and its silence
// on the wire, and the wait for the first bytes of the reply.
double TimeoutMs() {
  const LineTimeouts t = ModbusMaster::TimeoutsFor(kRate);
  return (modbus::WireUs(kRate, kRequestBytes) + modbus::SilentIntervalUs(kRate)) / 1000.0 +
         t.readPerByteMs * modbus::kReplyHeaderSize + t.readConstantMs;
}

struct Run {
  double spanMs = 0;   // from the first line to the last
  int readings = 0;    // with values, after the first line
  int silentAsks = 0;  // requests to the silent unit
  bool failed = false;
};

Run LogBus(int rounds, bool oneSilent) {
  std::vector<std::string> simArgs = {"--units", std::to_string(kUnits), "--pace"};
  if (oneSilent) simArgs.insert(simArgs.end(), {"--fault", "unit 3 silence on"});
  SimProcess sim(simArgs);
  Run run;
  if (!sim.ready()) {
    run.failed = true;
    return run;
  }
  const ProgramResult log = RunZv3({"log", "--port", sim.link(), "--address", "1-8", "--interval",
                                    "0", "--count", std::to_string(rounds), "--csv"});
  const CsvLogSpan span = SpanOfCsvLog(log.out);
  run.readings = span.readings;
  run.spanMs = span.spanMs;
  for (const std::string& entry : sim.LogLines()) {
    run.silentAsks +=
        LogField(entry, "dir") == "rx" && LogField(entry, "slave") == std::to_string(kSilentUnit);
  }
  run.failed = log.status != 0 || !span.anyLine;
  return run;
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(10, std::atoi(argv[1])) : 200;
  const double readingMs = ReadingMs();
  std::printf(
      "zv3 log of %d units at %u bit/s, paced both ways, --interval 0 (%d rounds);\n"
      "a reading is %.2f ms on the wire; goal: ratio at least 0.9\n",
      kUnits, kRate, rounds, readingMs);
  const Run all = LogBus(rounds, false);
  if (all.failed) {
    std::printf("  all answer: the log failed\n");
  } else {
    const double rate = all.readings * 1000.0 / all.spanMs, bound = 1000.0 / readingMs;
    std::printf("  all answer:  %7.1f readings/s, bound %6.1f, ratio %.2f\n", rate, bound,
                rate / bound);
  }
  const Run one = LogBus(rounds, true);
  if (one.failed) {
    std::printf("  one silent: the log failed\n");
  } else {
    const double timeoutMs = TimeoutMs();
    const double busyMs = one.spanMs - one.silentAsks * timeoutMs;
    const double rate = one.readings * 1000.0 / one.spanMs;
    const double bound = busyMs / readingMs * 1000.0 / one.spanMs;
    std::printf(
        "  one silent:  %7.1f readings/s, bound %6.1f (%d time-outs of %.1f ms in %.1f s), "
        "ratio %.2f\n",
        rate, bound, one.silentAsks, timeoutMs, one.spanMs / 1000.0, rate / bound);
  }
  return 0;
}
