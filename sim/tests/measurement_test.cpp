// The measurement: simulated temperature, sensor characteristic, the table
// written into the transmitter, and the input filter.
#include <gtest/gtest.h>

#include <cmath>

#include "sim/tests/device_fixture.h"

namespace {

constexpr float kStartTemperature = 21.5f;
// How closely a catalogue table turns a resistance back into its temperature.
constexpr float kTableAccuracy = 0.05f;

class MeasurementTest : public DeviceFixture {
 protected:
  void SetFilter(uint16_t seconds) {
    ASSERT_EQ(Send(WriteSingle(zv3::kFilterRegister, seconds)).exception, 0);
  }
};

TEST_F(MeasurementTest, EverySensorTypeMeasuresTheSimulatedTemperature) {
  catalogue.ForEach([&](const SensorType& type) {
    SCOPED_TRACE(type.Name());
    WriteSensor(type);
    const auto [temperature, resistance] = Measurement();
    EXPECT_EQ(BitsOfSingle(resistance), BitsOfSingle(type.ResistanceAt(kStartTemperature)));
    EXPECT_NEAR(temperature, kStartTemperature, kTableAccuracy);
  });
}

TEST_F(MeasurementTest, AWronglyWrittenTableShowsAsAWrongTemperature) {
  const SensorType& pt100 = catalogue.At(0);
  std::vector<float> table(pt100.Table().a, pt100.Table().a + kSensorTableSize);
  table[0] += 10;
  ASSERT_EQ(Send(Unlock()).exception, 0);
  ASSERT_EQ(Send(WriteMultiple(zv3::kSensorTableRegister, SingleWords(table))).exception, 0);
  const auto [temperature, resistance] = Measurement();
  EXPECT_NEAR(temperature, kStartTemperature + 10, kTableAccuracy);
  EXPECT_EQ(BitsOfSingle(resistance), BitsOfSingle(pt100.ResistanceAt(kStartTemperature)));

  // The 1000 ohm table with the 100 ohm sensor's range and code: the
  // resistance is a Pt 100's, read through the wrong table.
  const SensorType& pt1000 = catalogue.At(3);
  WriteSensor(pt1000);
  ASSERT_EQ(Send(Unlock()).exception, 0);
  ASSERT_EQ(Send(WriteMultiple(zv3::kResistanceRangeRegister,
                               SingleWords({pt100.ResistanceAt(-200), pt100.ResistanceAt(850)})))
                .exception,
            0);
  const auto [wrong, small] = Measurement();
  EXPECT_EQ(BitsOfSingle(small), BitsOfSingle(pt100.ResistanceAt(kStartTemperature)));
  EXPECT_GT(std::fabs(wrong - kStartTemperature), 100);
}

TEST_F(MeasurementTest, SensorFaultsReadAllOnes) {
  const std::pair<uint32_t, uint32_t> fault = {zv3::kNoValueBits, zv3::kNoValueBits};
  const auto healthy = MeasurementBits();
  ASSERT_NE(healthy, fault);

  model->SetBroken(true);
  EXPECT_EQ(MeasurementBits(), fault);
  model->SetBroken(false);
  EXPECT_EQ(MeasurementBits(), healthy);

  // A code no sensor has, forced past validation.
  ASSERT_TRUE(model->SetRaw(zv3::kSensorCodeRegister, 7, nowMs));
  EXPECT_EQ(MeasurementBits(), fault);
}

TEST_F(MeasurementTest, ANanInTheTableGivesANanTemperature) {
  ASSERT_TRUE(model->SetRaw(zv3::kSensorTableRegister + 6, 0x0000, nowMs));
  ASSERT_TRUE(model->SetRaw(zv3::kSensorTableRegister + 7, 0x7FC0, nowMs));
  const auto [temperature, resistance] = Measurement();
  EXPECT_TRUE(std::isnan(temperature));
  EXPECT_EQ(BitsOfSingle(resistance),
            BitsOfSingle(catalogue.At(0).ResistanceAt(kStartTemperature)));
}

TEST_F(MeasurementTest, TheFilterIsAFirstOrderLagOnWallClockTime) {
  SetFilter(10);
  model->SetTemperature(kStartTemperature + 10, nowMs);
  EXPECT_NEAR(Measurement().first, kStartTemperature, kTableAccuracy);
  nowMs += 10000;  // one time constant: 63 % of the step
  EXPECT_NEAR(Measurement().first, kStartTemperature + 10 * (1 - std::exp(-1.0)), kTableAccuracy);
  nowMs += 90000;
  EXPECT_NEAR(Measurement().first, kStartTemperature + 10, kTableAccuracy);
}

TEST_F(MeasurementTest, TheFilterDoesNotDependOnHowOftenItIsRead) {
  SetFilter(5);
  model->SetTemperature(kStartTemperature - 20, nowMs);
  for (int i = 0; i < 50; ++i) {
    nowMs += 100;
    Measurement();
  }
  const float polled = Measurement().first;
  // The same step, read once at the end.
  sim::DeviceModel once(settings, catalogue);
  ASSERT_TRUE(once.SetRaw(zv3::kFilterRegister, 5, 0));
  once.SetTemperature(kStartTemperature - 20, 0);
  const float read = SingleFromBits(once.Measure(5000).temperatureBits);
  EXPECT_NEAR(polled, read, 0.01);
  EXPECT_NEAR(read, kStartTemperature - 20 * (1 - std::exp(-1.0)), kTableAccuracy);
}

TEST_F(MeasurementTest, FilterChangesApplyFromTheirTime) {
  SetFilter(0);
  model->SetTemperature(kStartTemperature + 50, nowMs);
  EXPECT_NEAR(Measurement().first, kStartTemperature + 50, kTableAccuracy);
  // A long filter from now on: the output starts where it was.
  SetFilter(30);
  model->SetTemperature(kStartTemperature, nowMs);
  nowMs += 30000;
  EXPECT_NEAR(Measurement().first, kStartTemperature + 50 * std::exp(-1.0), kTableAccuracy);
}

}  // namespace
