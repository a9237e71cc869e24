// Benchmark of zv3 log of 8 transmitters at 19200 bit/s behind the
// network, as fast as the line allows (--interval 0), the simulator paced
// both ways:
//
// 1. on its pseudo-terminal directly, the reference;
// 2. behind ser2net, raw (tcp://), on that pseudo-terminal, as ser2net
//    comes; and with a character delay of half a character (at least
//    100 us) rather than its default two (at least 1 ms): how long it waits
//    after the serial side's last byte before it passes bytes on;
// 3. behind the simulator's own Modbus TCP gateway (modbus-tcp://), whose
//    serial side is paced as the line is.
//
// For each: readings per second against the wire bound of bench/bus.sh
// (each reading's request and reply with t3.5 after each), and the time
// the master adds to each request: from the simulator's request log, the
// gap between a reply going out and the next request being taken, less
// the wire time the simulator accounts for in between (on the line: the
// reply, t3.5 and the next request; behind the gateway none, its serial
// side's time comes before its reply goes). The gap on the line directly
// is the master's own; what the network adds is the rest. The gateway's
// serial side keeps one t3.5 an exchange, not two: its bound is higher.
//
// Figures only; nothing here passes or fails.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "bench/csv_log_span.h"
#include "cli/tests/zv3_process.h"
#include "link/modbus_master.h"
#include "sim/tests/sim_process.h"
#include "tests/support/ser2net_process.h"

namespace {

constexpr uint32_t kRate = 19200;
constexpr int kUnits = 8;
constexpr uint32_t kRequestBytes = 8, kReplyBytes = 13;
constexpr double kRatioGoal = 0.85;
constexpr char kSerialSetting[] = "19200e81";
// In tenths of a character, and microseconds.
constexpr char kShortCharDelay[] = "chardelay-scale: 5\nchardelay-min: 100";

double ReadingMs() {
  return (modbus::WireUs(kRate, kRequestBytes + kReplyBytes) +
          2 * modbus::SilentIntervalUs(kRate)) /
         1000.0;
}

// The bytes of a frame as the log writes them: "01 04 00 ...".
uint32_t HexBytes(const std::string& hex) { return uint32_t((hex.size() + 1) / 3); }

struct Run {
  double spanMs = 0;  // from the first line to the last
  int readings = 0;   // with values, after the first line
  std::vector<double> gapsMs;
  bool failed = false;
  std::string why;  // ": " and the first line zv3 said, when it failed
};

// The gaps between each reply and the next request, less the wire time
// the simulator's log leaves in between (`onTheLine`: the line's; else
// none).
std::vector<double> GapsMs(const std::vector<std::string>& log, bool onTheLine) {
  const double silenceMs = modbus::SilentIntervalUs(kRate) / 1000.0;
  std::vector<double> gaps;
  double replyAt = -1;
  uint32_t replyBytes = 0;
  for (const std::string& entry : log) {
    const std::string dir = LogField(entry, "dir");
    const double at = std::atof(LogField(entry, "t").c_str()) * 1000.0;
    if (dir == "tx") {
      replyAt = at;
      replyBytes = HexBytes(LogField(entry, "hex"));
    } else if (dir == "rx" && replyAt >= 0) {
      double wireMs = 0;
      if (onTheLine) {
        wireMs =
            (modbus::WireUs(kRate, replyBytes) + modbus::WireUs(kRate, kRequestBytes)) / 1000.0 +
            silenceMs;
      }
      gaps.push_back(at - replyAt - wireMs);
      replyAt = -1;
    }
  }
  return gaps;
}

Run LogThrough(const std::string& port, const SimProcess& sim, bool onTheLine, int rounds) {
  Run run;
  const ProgramResult log =
      RunZv3({"log", "--port", port, "--address", "1-" + std::to_string(kUnits), "--interval", "0",
              "--count", std::to_string(rounds), "--csv"});
  const CsvLogSpan span = SpanOfCsvLog(log.out);
  run.readings = span.readings;
  run.spanMs = span.spanMs;
  run.gapsMs = GapsMs(sim.LogLines(), onTheLine);
  run.failed = log.status != 0 || !span.anyLine || run.gapsMs.empty();
  if (run.failed) run.why = ": " + log.err.substr(0, log.err.find('\n'));
  return run;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

double Maximum(const std::vector<double>& values) {
  return *std::max_element(values.begin(), values.end());
}

std::vector<std::string> SimArgs() { return {"--units", std::to_string(kUnits), "--pace"}; }

struct Way {
  const char* name;
  std::function<Run(int rounds)> run;
};

Run Failed() {
  Run run;
  run.failed = true;
  return run;
}

Run Direct(int rounds) {
  SimProcess sim(SimArgs());
  if (!sim.ready()) return Failed();
  return LogThrough(sim.link(), sim, true, rounds);
}

Run BehindSer2net(int rounds, const std::string& options) {
  SimProcess sim(SimArgs());
  if (!sim.ready()) return Failed();
  Ser2netProcess server(Ser2netAccepter::kRaw, sim.link(), kSerialSetting, 0, options);
  if (!server.ready()) return Failed();
  return LogThrough(LineAddressText(server.Address()), sim, true, rounds);
}

Run BehindTheGateway(int rounds) {
  SimProcess sim(SimArgs(), SimSetup{"", "", false, "127.0.0.1:0"});
  if (!sim.ready()) return Failed();
  return LogThrough("modbus-tcp://127.0.0.1:" + std::to_string(sim.ModbusTcpPort()), sim, false,
                    rounds);
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(10, std::atoi(argv[1])) : 200;
  const double readingMs = ReadingMs();
  const double bound = 1000.0 / readingMs;
  std::printf(
      "zv3 log of %d units at %u bit/s, paced both ways, --interval 0 (%d rounds);\n"
      "a reading is %.2f ms on the wire, bound %.1f readings/s; goal: ratio at least %.2f\n",
      kUnits, kRate, rounds, readingMs, bound, kRatioGoal);
  const Way ways[] = {
      {"pseudo-terminal", Direct},
      {"ser2net, tcp://", [](int n) { return BehindSer2net(n, ""); }},
      {"ser2net, short delay", [](int n) { return BehindSer2net(n, kShortCharDelay); }},
      {"gateway, modbus-tcp://", BehindTheGateway},
  };
  double directGapMs = 0;
  for (const Way& way : ways) {
    const Run run = way.run(rounds);
    if (run.failed) {
      std::printf("  %-24s the log failed%s\n", way.name, run.why.c_str());
      continue;
    }
    const double rate = run.readings * 1000.0 / run.spanMs;
    const double median = Median(run.gapsMs), maximum = Maximum(run.gapsMs);
    if (&way == &ways[0]) directGapMs = median;
    std::printf(
        "  %-24s %7.1f readings/s, ratio %.2f; gap beyond the wire per request: median %.2f ms, "
        "maximum %.2f ms",
        way.name, rate, rate / bound, median, maximum);
    if (&way != &ways[0]) {
      std::printf("; added: median %.2f ms, maximum %.2f ms", median - directGapMs,
                  maximum - directGapMs);
    }
    std::printf("\n");
  }
  return 0;
}
