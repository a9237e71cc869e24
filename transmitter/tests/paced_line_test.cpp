// The transmitter over a line with its wire time both ways, at the slow
// rates where the longest request (the 49-byte table write) takes longer
// on the wire than the master would wait for a reply to a short one.
#include <gtest/gtest.h>

#include <string>

#include "sim/tests/sim_process.h"
#include "transmitter/comm_settings.h"
#include "transmitter/sensor_catalogue.h"
#include "transmitter/transmitter.h"
#include "transmitter/transmitter_steps.h"

namespace {

constexpr uint8_t kEven = 2;
constexpr uint8_t kAddress = 1;

TEST(PacedLineTest, SensorChangeAndReadBackSucceedAtTheSlowRates) {
  const SensorCatalogue catalogue;
  const SensorType& pt1000 = catalogue.At(3);  // of the main window's list
  ASSERT_EQ(std::string(pt1000.Name()), "Pt 1000 (3850)");
  for (uint32_t rate : {1200u, 2400u}) {
    SCOPED_TRACE(rate);
    SimProcess sim({"--pace", "--baud", std::to_string(rate)});
    ASSERT_TRUE(sim.ready());
    Transmitter transmitter;
    ASSERT_TRUE(transmitter.Open(sim.link().c_str()));
    transmitter.Configure(rate, kEven, kAddress);
    ASSERT_TRUE(IsZv3(transmitter.ReadIdentity()));

    RequestFailure why;
    EXPECT_STREQ(RefusedStepName(ChangeSensor(transmitter, pt1000, &why)), "nothing")
        << "failure " << why.kind << " at register " << why.reg;
    const ReadBackValues values = ReadBack(transmitter, catalogue);
    EXPECT_FALSE(values.failure.has_value())
        << "failure " << values.failure->kind << " at register " << values.failure->reg;
    EXPECT_EQ(values.sensor, &pt1000);
    EXPECT_TRUE(values.measurement.has_value());
  }
}

}  // namespace
