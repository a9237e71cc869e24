// The request shapes that estimate a change's time on the line are those
// the change really sends, request for request.
#include "transmitter/step_requests.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "link/tests/fake_serial_port.h"
#include "transmitter/transmitter_steps.h"

namespace {

using Shapes = std::vector<std::pair<int, int>>;

Shapes ShapesOf(std::span<const modbus::RequestShape> requests) {
  Shapes shapes;
  for (const modbus::RequestShape& request : requests)
    shapes.emplace_back(request.function, request.count);
  return shapes;
}

// What `sequence` sends, from its frames in a dry run.
Shapes Sent(const std::function<void(Transmitter&)>& sequence) {
  Shapes shapes;
  Transmitter transmitter{std::make_unique<TestLine>()};
  transmitter.SetDryRun([&shapes](const uint8_t* frame, uint16_t) {
    const int function = frame[1];
    const int count = function == modbus::kWriteSingleRegister ? 1 : frame[4] << 8 | frame[5];
    shapes.emplace_back(function, count);
  });
  transmitter.Configure(19200, 2, 1);
  sequence(transmitter);
  return shapes;
}

TEST(StepRequestsTest, EachSequenceSendsTheRequestsItsShapesName) {
  const SensorCatalogue catalogue;
  struct Case {
    const char* what;
    std::function<void(Transmitter&)> sequence;
    std::span<const modbus::RequestShape> shapes;
  };
  const Case cases[] = {
      {"unlock", [](Transmitter& t) { t.Unlock(); }, UnlockRequests()},
      {"wiring", [](Transmitter& t) { ChangeWiring(t, 2); }, WiringChangeRequests()},
      {"sensor", [&](Transmitter& t) { ChangeSensor(t, catalogue.At(3)); }, SensorChangeRequests()},
      {"read-back", [&](Transmitter& t) { ReadBack(t, catalogue); }, ReadBackRequests()},
      {"identity", [](Transmitter& t) { t.ReadIdentity(); }, IdentityRequests()},
      {"filter", [](Transmitter& t) { t.WriteFilter(5); }, SingleWriteRequests()},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Sent(c.sequence), ShapesOf(c.shapes)) << c.what;
}

TEST(StepRequestsTest, LineTimeCountsBothFramesAndTheSilenceBeforeEach) {
  // The sensor change at 1200 bit/s: 13 + 8, 17 + 8, 49 + 8 and 8 + 8 bytes
  // of 11 bits, and 8 silences of 3.5 characters.
  const int64_t bytes = 13 + 8 + 17 + 8 + 49 + 8 + 8 + 8;
  const int64_t expected = (bytes * 11 * 1000000 + 1199) / 1200 + 8 * (7 * 11 * 1000000 / 2400);
  EXPECT_NEAR(double(LineTimeUs(SensorChangeRequests(), 1200)), double(expected), 4.0);
  EXPECT_LT(LineTimeUs(SensorChangeRequests(), 115200), LineTimeUs(SensorChangeRequests(), 1200));
}

}  // namespace
