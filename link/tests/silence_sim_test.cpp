// The master on a line with the simulated transmitter, which logs when it
// took each request and when it began each reply: the window tool's
// connection and read-back keep t3.5 of silence before every request.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "link/modbus_master.h"
#include "runtime/time_units.h"
#include "sim/tests/sim_process.h"
#include "transmitter/comm_settings.h"
#include "transmitter/sensor_catalogue.h"
#include "transmitter/transmitter.h"
#include "transmitter/transmitter_steps.h"

namespace {

constexpr uint8_t kAddress = 1;
// The log's times have six decimals.
constexpr double kLogRoundingUs = 1;

// The log's "t" of each request taken ("rx") and each reply begun ("tx").
struct Entry {
  bool reply;
  double us;
};

std::vector<Entry> Exchanges(const SimProcess& sim) {
  std::vector<Entry> entries;
  for (const std::string& line : sim.LogLines()) {
    const std::string direction = LogField(line, "dir");
    if (direction != "rx" && direction != "tx") continue;
    entries.push_back(
        {direction == "tx", std::atof(LogField(line, "t").c_str()) * double(kUsPerSecond)});
  }
  return entries;
}

// The window tool's connection and read-back, at `rate`.
void ConnectAndReadBack(const SimProcess& sim, uint32_t rate, ReadBackValues& values) {
  Transmitter transmitter;
  ASSERT_TRUE(transmitter.Open(sim.link().c_str()));
  transmitter.Configure(rate, EVENPARITY, kAddress);
  ASSERT_TRUE(IsZv3(transmitter.ReadIdentity()));
  const SensorCatalogue catalogue;
  values = ReadBack(transmitter, catalogue);
  transmitter.Close();
}

// The simulator logs a reply before it writes it, and a request once the
// whole of it is in: from the one to the next there are the reply's way to
// the master, the master's wait and the request's way back, so at least
// t3.5 if the master waits (some 0.1 ms if it does not).
TEST(SilenceSimTest, EveryRequestOfAReadBackComesT35AfterTheReplyBeforeIt) {
  for (uint32_t rate : {19200u, 115200u}) {
    SCOPED_TRACE(rate);
    SimProcess sim({"--baud", std::to_string(rate)});
    ASSERT_TRUE(sim.ready());
    ReadBackValues values;
    ASSERT_NO_FATAL_FAILURE(ConnectAndReadBack(sim, rate, values));
    ASSERT_FALSE(values.failure.has_value());

    const std::vector<Entry> entries = Exchanges(sim);
    int gaps = 0;
    for (size_t i = 1; i < entries.size(); ++i) {
      if (!entries[i - 1].reply || entries[i].reply) continue;
      ++gaps;
      EXPECT_GE(entries[i].us - entries[i - 1].us,
                double(modbus::SilentIntervalUs(rate)) - kLogRoundingUs)
          << "request " << i;
    }
    EXPECT_GE(gaps, 7);  // the identity and the read-back's requests
  }
}

// Paced, the simulator hears as a bus does: a request that begins within
// t3.5 of the frame before it is merged with that frame and not answered.
// The whole read-back is answered, and nothing is merged.
TEST(SilenceSimTest, ALineThatMergesFramesHearsEveryRequest) {
  for (uint32_t rate : {1200u, 19200u, 115200u}) {
    SCOPED_TRACE(rate);
    SimProcess sim({"--pace", "--baud", std::to_string(rate)});
    ASSERT_TRUE(sim.ready());
    ReadBackValues values;
    ASSERT_NO_FATAL_FAILURE(ConnectAndReadBack(sim, rate, values));
    EXPECT_FALSE(values.failure.has_value());
    for (const std::string& line : sim.LogLines())
      EXPECT_NE(LogField(line, "reason"), "merged") << line;
  }
}

}  // namespace
