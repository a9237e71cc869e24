// A calibrated sensor of its own (its Callendar-Van Dusen curve), and the
// table evaluated as the transmitter's microcontroller evaluates it.
#include <gtest/gtest.h>

#include <cmath>

#include "sim/control_commands.h"
#include "sim/tests/device_fixture.h"

namespace {

// A Pt 100 whose certificate gives it 100.02 ohms at 0 degrees C.
constexpr double kR0 = 100.02, kA = 3.9083e-3, kB = -5.775e-7, kC = -4.183e-12;
constexpr char kCurveCommand[] = "sensor-cvd 100.02 3.9083e-3 -5.775e-7 -4.183e-12";
// Across the Pt 100's range, both sides of 0 degrees C.
constexpr float kTemperatures[] = {-200, -150.5f, -40, -0.5f, 0, 0.25f, 21.5f, 100, 420, 850};

float CurveResistance(float temperature) {
  const double t = temperature;
  double ratio = 1 + kA * t + kB * t * t;
  if (t < 0) ratio += kC * (t - 100) * t * t * t;
  return float(kR0 * ratio);
}

// Horner's rule with every product and sum stored as a single.
float SingleHorner(const std::vector<float>& table, float r) {
  volatile float value = table.back();
  for (size_t j = table.size() - 1; j-- > 0;) {
    volatile float product = value * r;
    value = product + table[j];
  }
  return value;
}

class SensorCvdTest : public DeviceFixture {
 protected:
  std::string Command(const std::string& line) { return sim::RunControlCommand(line, unit, nowMs); }
  // The measurement with the input filter settled at `temperature`.
  std::pair<float, float> MeasurementAt(float temperature) {
    EXPECT_TRUE(model->SetTemperature(temperature, nowMs));
    model->SettleFilter();
    return Measurement();
  }
};

TEST_F(SensorCvdTest, TheResistanceReadIsTheCurvesAtEachTemperature) {
  const SensorType& family = catalogue.At(0);
  ASSERT_EQ(Command(kCurveCommand), "ok");
  for (float t : kTemperatures) {
    SCOPED_TRACE(t);
    const auto [temperature, resistance] = MeasurementAt(t);
    EXPECT_EQ(BitsOfSingle(resistance), BitsOfSingle(CurveResistance(t)));
    EXPECT_NE(BitsOfSingle(resistance), BitsOfSingle(family.ResistanceAt(t)));
    // Read through the family's table, 0.02 % more resistance is at most
    // a few tenths of a degree.
    EXPECT_NEAR(temperature, t, 0.3);
  }
}

TEST_F(SensorCvdTest, TheCommandSwitchesTheCurveOnAndOff) {
  const SensorType& family = catalogue.At(0);
  constexpr float kAt = -40;
  ASSERT_EQ(Command(kCurveCommand), "ok");
  EXPECT_EQ(BitsOfSingle(MeasurementAt(kAt).second), BitsOfSingle(CurveResistance(kAt)));
  ASSERT_EQ(Command("sensor-cvd off"), "ok");
  EXPECT_EQ(BitsOfSingle(MeasurementAt(kAt).second), BitsOfSingle(family.ResistanceAt(kAt)));
  ASSERT_EQ(Command(kCurveCommand), "ok");
  EXPECT_EQ(BitsOfSingle(MeasurementAt(kAt).second), BitsOfSingle(CurveResistance(kAt)));

  // The code still chooses the family: one that no sensor has is a fault.
  ASSERT_TRUE(model->SetRaw(zv3::kSensorCodeRegister, 7, nowMs));
  EXPECT_EQ(MeasurementBits(), std::make_pair(zv3::kNoValueBits, zv3::kNoValueBits));
}

TEST_F(SensorCvdTest, ABadCurveIsRefusedAndTheOneBeforeStays) {
  ASSERT_EQ(Command(kCurveCommand), "ok");
  for (const char* bad :
       {"sensor-cvd", "sensor-cvd on", "sensor-cvd 0 3.9e-3 0 0", "sensor-cvd -100 3.9e-3 0 0",
        "sensor-cvd 100 3.9e-3 0", "sensor-cvd 100 3.9e-3 0 0 0", "sensor-cvd 100 nan 0 0",
        "sensor-cvd 100 3.9e-3 inf 0", "sensor-cvd 100 x 0 0", "sensor-cvd off off"}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(Command(bad).rfind("error sensor-cvd takes", 0), 0u);
    EXPECT_EQ(BitsOfSingle(MeasurementAt(21.5f).second), BitsOfSingle(CurveResistance(21.5f)));
  }
}

TEST_F(SensorCvdTest, TheTableIsEvaluatedInSinglePrecisionBitForBit) {
  // Coefficients of no catalogue sensor, large enough that a wider
  // evaluation rounds otherwise.
  const std::vector<float> table = {-245.19f,    2.5293f,     -0.066046f,   4.0422e-3f, -2.0697e-6f,
                                    -2.5422e-8f, 1.6883e-10f, -1.3601e-12f, 3.1e-15f,   -1.7e-18f};
  ASSERT_EQ(Send(Unlock()).exception, 0);
  ASSERT_EQ(Send(WriteMultiple(zv3::kSensorTableRegister, SingleWords(table))).exception, 0);
  ASSERT_EQ(Command(kCurveCommand), "ok");
  for (float t = -200; t <= 850; t += 12.5f) {
    SCOPED_TRACE(t);
    const auto [temperature, resistance] = MeasurementAt(t);
    EXPECT_EQ(BitsOfSingle(temperature), BitsOfSingle(SingleHorner(table, resistance)));
  }
}

}  // namespace
