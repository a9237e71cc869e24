// Benchmarks of the device link against the simulated transmitter.
//
// 1. Paced: the line has its wire time both ways, as a cable has: the
//    simulator takes a request once its last byte would have arrived, and
//    sends its replies at the line rate. Connecting (open, line settings,
//    identity) and the tool's read-back sequence (firmware, serial number,
//    communication settings, input configuration, sensor table, filter,
//    measurement) are timed against their wire-time bound: every byte of
//    every request and reply at 11 bits, plus t3.5 per frame.
// 2. Unpaced: the round trip of one transaction, our master against
//    libmodbus's, on the same simulator and pseudo-terminal, same requests.
//    Unpaced, a reply is in some 0.1 ms after its request. Our master then
//    waits out t3.5 (2 ms at 19200 bit/s) before its next request, as on a
//    bus it must; libmodbus sends at once (it waits only in its RTS mode,
//    off here, and after an error with error recovery on, which is off by
//    default). So before each timed request the line stays quiet for t3.5,
//    which neither master's time includes: what is timed is the
//    transaction itself, and our master finds the silence kept and does
//    not sleep.
//
// Figures only; nothing here passes or fails.
#include <fcntl.h>
#include <modbus/modbus.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "link/modbus_master.h"
#include "link/serial_line.h"
#include "sim/tests/sim_process.h"
#include "transmitter/comm_settings.h"
#include "transmitter/registers.h"
#include "transmitter/sensor_table.h"
#include "transmitter/transmitter.h"

namespace {

constexpr uint8_t kAddress = 1;
constexpr uint8_t kEven = 2;
constexpr double kBitsPerCharacter = 11;
constexpr double kFastRateT35Ms = 1.75;  // fixed above 19200 bit/s
constexpr uint32_t kFastRateFrom = 19200;
constexpr uint16_t kRequestSize = 8;

// The read-back's requests, by register count (each a read).
constexpr uint16_t kReadBackCounts[] = {zv3::kIdentityCount,
                                        1,
                                        zv3::kSerialNumberCount,
                                        zv3::kCommSettingsCount,
                                        zv3::kInputConfigCount,
                                        zv3::kSensorTableCount,
                                        1,
                                        zv3::kMeasurementCount};

double T35Ms(uint32_t rate) {
  if (rate > kFastRateFrom) return kFastRateT35Ms;
  return 3.5 * kBitsPerCharacter * 1000.0 / rate;
}

// Wire time of the identity and the read-back at `rate`: requests, replies
// and the silence before each frame.
double WireTimeMs(uint32_t rate) {
  double bytes = 0;
  int frames = 0;
  for (uint16_t count : kReadBackCounts) {
    bytes += kRequestSize + 2 * count + modbus::kReplyHeaderSize;
    frames += 2;
  }
  return bytes * kBitsPerCharacter * 1000.0 / rate + frames * T35Ms(rate);
}

// The terminal behind the simulator's link: a short name the transmitter can open.
std::string TerminalOf(const std::string& link) {
  char target[64] = {};
  const ssize_t length = readlink(link.c_str(), target, sizeof target - 1);
  return length > 0 ? std::string(target, size_t(length)) : std::string();
}

bool ConnectAndReadBack(Transmitter& transmitter, const std::string& terminal, uint32_t rate) {
  if (!transmitter.Open(terminal.c_str())) return false;
  transmitter.Configure(rate, kEven, kAddress);
  uint16_t version, address, baud, parity, code, wiring, filter;
  uint32_t serial;
  SensorTable table;
  float temperature, resistance;
  return transmitter.ReadIdentity() != nullptr && transmitter.ReadFirmwareVersion(version) &&
         transmitter.ReadSerialNumber(serial) &&
         transmitter.ReadCommSettings(address, baud, parity) &&
         transmitter.ReadInputConfig(code, wiring) && transmitter.ReadSensorTable(table) &&
         transmitter.ReadFilter(filter) && transmitter.ReadMeasurement(temperature, resistance);
}

struct Figures {
  double bestMs = 0, meanMs = 0;
  int failures = 0;
  std::vector<double> times;  // of each round, in ms
};

// `rounds` runs of `run`, each after `pause` that is not timed.
template <typename Run>
Figures Measure(int rounds, Run run,
                std::chrono::microseconds pause = std::chrono::microseconds(0)) {
  Figures figures;
  std::vector<double>& times = figures.times;
  for (int i = 0; i < rounds; ++i) {
    // Spun, not slept: a processor woken from idle would time its own wake.
    const auto pauseEnd = std::chrono::steady_clock::now() + pause;
    while (std::chrono::steady_clock::now() < pauseEnd) {
    }
    const auto start = std::chrono::steady_clock::now();
    if (!run()) ++figures.failures;
    times.push_back(
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
            .count());
  }
  figures.bestMs = *std::min_element(times.begin(), times.end());
  double total = 0;
  for (double t : times)
    total += t;
  figures.meanMs = total / times.size();
  return figures;
}

void PacedReadBack(uint32_t rate, int rounds) {
  SimProcess sim({"--pace", "--baud", std::to_string(rate)});
  const std::string terminal = TerminalOf(sim.link());
  if (!sim.ready()) {
    std::printf("  %6u bit/s: simulator not reachable\n", rate);
    return;
  }
  Transmitter transmitter;
  const Figures figures =
      Measure(rounds, [&] { return ConnectAndReadBack(transmitter, terminal, rate); });
  const double line = WireTimeMs(rate);
  std::printf("  %6u bit/s: mean %7.1f ms, best %7.1f ms; wire-time bound %7.1f ms, ratio %.2f%s\n",
              rate, figures.meanMs, figures.bestMs, line, figures.meanMs / line,
              figures.failures ? "; with failures" : "");
  std::fflush(stdout);
}

struct Transaction {
  const char* name;
  bool input;
  uint16_t first, count;
};

constexpr Transaction kTransactions[] = {
    {"measurement, 4 input registers", true, zv3::kMeasurementRegister, zv3::kMeasurementCount},
    {"sensor table, 20 holding registers", false, zv3::kSensorTableRegister,
     zv3::kSensorTableCount},
};

// The value below which `fraction` of `values` lie.
double Quantile(std::vector<double> values, double fraction) {
  std::sort(values.begin(), values.end());
  return values[size_t(fraction * double(values.size() - 1))];
}

double Median(const std::vector<double>& values) { return Quantile(values, 0.5); }

constexpr uint32_t kRoundTripRate = BaudRateTable[4];
const std::chrono::microseconds kRoundTripPause(modbus::SilentIntervalUs(kRoundTripRate));

// The time of each round trip; none when one failed.
std::vector<double> OurRoundTrips(const std::string& terminal, const Transaction& t, int rounds) {
  SerialLine serialLine;
  ModbusMaster master{serialLine};
  if (!master.Open(terminal.c_str())) return {};
  master.Configure(kRoundTripRate, kEven);
  uint16_t words[modbus::kMaxReadCount];
  const Figures figures = Measure(
      rounds,
      [&] {
        return t.input ? master.ReadInputRegisters(kAddress, t.first, t.count, words)
                       : master.ReadHoldingRegisters(kAddress, t.first, t.count, words);
      },
      kRoundTripPause);
  master.Close();
  return figures.failures ? std::vector<double>() : figures.times;
}

std::vector<double> LibmodbusRoundTrips(const std::string& terminal, const Transaction& t,
                                        int rounds) {
  modbus_t* context = modbus_new_rtu(terminal.c_str(), int(kRoundTripRate), 'E', 8, 1);
  modbus_set_slave(context, kAddress);
  std::vector<double> times;
  if (modbus_connect(context) == 0) {
    uint16_t words[modbus::kMaxReadCount];
    const Figures figures = Measure(
        rounds,
        [&] {
          return (t.input ? modbus_read_input_registers(context, t.first, t.count, words)
                          : modbus_read_registers(context, t.first, t.count, words)) == t.count;
        },
        kRoundTripPause);
    if (!figures.failures) times = figures.times;
    modbus_close(context);
  }
  modbus_free(context);
  return times;
}

constexpr int kBlocks = 40;
// Less disturbed by the rest of the machine than the median.
constexpr double kLowerDecile = 0.1;

// While it lives, the processors do not sleep deeper than a wake of no
// delay allows (the kernel's PM QoS request, where the user may make one):
// every exchange is wakes of the other process, and a processor woken from
// deep idle would time its own wake, for either master and the simulator.
class ShallowIdle {
 public:
  ShallowIdle() : fd(open("/dev/cpu_dma_latency", O_WRONLY | O_CLOEXEC)) {
    const int32_t latencyUs = 0;
    if (fd >= 0 && write(fd, &latencyUs, sizeof latencyUs) != ssize_t(sizeof latencyUs)) {
      close(fd);
      fd = -1;
    }
  }
  ~ShallowIdle() {
    if (fd >= 0) close(fd);
  }
  bool held() const { return fd >= 0; }

 private:
  int fd;
};

// Blocks of each master in turn, each first in every other block, so that
// both see the same machine; the median round trip of each over all its
// blocks counts, and its lower decile and the ratios of the blocks'
// medians show the spread.
void RoundTrips(int rounds) {
  SimProcess sim;  // unpaced: the pseudo-terminal's own speed
  const std::string terminal = TerminalOf(sim.link());
  if (!sim.ready()) {
    std::printf("  simulator did not start\n");
    return;
  }
  for (const Transaction& t : kTransactions) {
    std::vector<double> ours, theirs, ratios;
    bool failed = false;
    for (int block = 0; block < kBlocks; ++block) {
      std::vector<double> our, their;
      if (block % 2 == 0) {
        our = OurRoundTrips(terminal, t, rounds);
        their = LibmodbusRoundTrips(terminal, t, rounds);
      } else {
        their = LibmodbusRoundTrips(terminal, t, rounds);
        our = OurRoundTrips(terminal, t, rounds);
      }
      if (our.empty() || their.empty()) {
        failed = true;
        continue;
      }
      ratios.push_back(Median(their) / Median(our));
      ours.insert(ours.end(), our.begin(), our.end());
      theirs.insert(theirs.end(), their.begin(), their.end());
    }
    if (ours.empty()) {
      std::printf("  %-36s every block failed\n", t.name);
      continue;
    }
    const double our = Median(ours), their = Median(theirs);
    const double ourLow = Quantile(ours, kLowerDecile), theirLow = Quantile(theirs, kLowerDecile);
    std::printf(
        "  %-36s ours %6.3f ms, libmodbus %6.3f ms, libmodbus/ours %.2f (lower decile %.2f; "
        "blocks' medians %.2f to %.2f)%s\n",
        t.name, our, their, their / our, theirLow / ourLow,
        *std::min_element(ratios.begin(), ratios.end()),
        *std::max_element(ratios.begin(), ratios.end()), failed ? "; a block failed" : "");
    std::fflush(stdout);
  }
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
  const ShallowIdle idle;
  std::printf("Processors kept from deep idle: %s.\n",
              idle.held() ? "yes" : "no, /dev/cpu_dma_latency is not writable");
  std::printf(
      "Connect and read-back against the simulator paced both ways (%d rounds; goal: ratio at "
      "most 1.05):\n",
      rounds);
  std::fflush(stdout);
  for (uint32_t rate : {1200u, 19200u, 115200u})
    PacedReadBack(rate, rate == 1200 ? std::max(1, rounds / 4) : rounds);
  std::printf(
      "Round trip of one transaction, unpaced, each after t3.5 of quiet line that is not timed "
      "(%d blocks of %d each, median; goal: libmodbus/ours at least 1.1):\n",
      kBlocks, rounds);
  std::fflush(stdout);
  RoundTrips(rounds);
  return 0;
}
