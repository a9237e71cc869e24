// How long a failed request takes on a real pseudo-terminal against the
// simulated transmitter, under each fault that makes it fail, beside the
// budget of its time-outs: the figures the fault matrix tests no longer
// assert, since a loaded machine stretches them. A silent line, a late or
// slow reply, a cut one, a bad CRC, a line that hangs up.
//
// Figures only; nothing here passes or fails.
//   fault_bench [ROUNDS]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "link/modbus_master.h"
#include "sim/tests/sim_process.h"
#include "transmitter/transmitter.h"

namespace {

constexpr uint32_t kRate = 19200;
constexpr uint8_t kEven = 2;
constexpr uint8_t kAddress = 1;
// For a late reply to land and be dropped before the next round.
constexpr int kSettleMs = 700;
// The measurement: two floats, a reply of 13 bytes.
constexpr uint16_t kReplySize = 13;

struct Fault {
  const char* name;
  const char* on;
};
constexpr Fault kFaults[] = {
    {"silence", "silence on"}, {"delay 600 ms", "delay 600"}, {"late reply", "late 1"},
    {"cut reply", "cut 6"},    {"wrong CRC", "crc on"},       {"dribble 100 ms", "dribble 100"},
    {"hang-up", "hangup"},
};

// The request's wire time, its two read phases and the write's constant.
long long BudgetMs() {
  const LineTimeouts t = ModbusMaster::TimeoutsFor(kRate);
  return modbus::WireUs(kRate, 8) / 1000 + 1 + (5LL * t.readPerByteMs + t.readConstantMs) +
         (int64_t(kReplySize - 5) * t.readPerByteMs + t.readConstantMs) + t.writeConstantMs;
}

double Ms(std::chrono::steady_clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
  SimProcess sim({"--filter", "0"});
  if (!sim.ready()) {
    std::fprintf(stderr, "fault_bench: the simulator did not start\n");
    return 1;
  }
  std::printf("A failed measurement read at %u bit/s, %d rounds; budget %lld ms\n", kRate, rounds,
              BudgetMs());
  for (const Fault& fault : kFaults) {
    std::vector<double> took;
    for (int i = 0; i < rounds; ++i) {
      Transmitter transmitter;
      if (!transmitter.Open(sim.link().c_str())) {
        // A hung-up terminal is replaced behind the link a moment later.
        std::this_thread::sleep_for(std::chrono::milliseconds(kSettleMs));
        continue;
      }
      transmitter.Configure(kRate, kEven, kAddress);
      sim.Command(fault.on);
      float temperature = 0, resistance = 0;
      const auto start = std::chrono::steady_clock::now();
      transmitter.ReadMeasurement(temperature, resistance);
      took.push_back(Ms(std::chrono::steady_clock::now() - start));
      sim.Command("clear");
      std::this_thread::sleep_for(std::chrono::milliseconds(kSettleMs));
    }
    if (took.empty()) continue;
    std::sort(took.begin(), took.end());
    std::printf("  %-16s median %7.1f ms, max %7.1f ms\n", fault.name, took[took.size() / 2],
                took.back());
  }
  return 0;
}
