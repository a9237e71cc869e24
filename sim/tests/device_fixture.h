// A simulated transmitter (one unit) with its request handler, driven
// frame by frame on a clock of the test's own.
#pragma once

#include <gtest/gtest.h>

#include "sim/device_model.h"
#include "sim/faults.h"
#include "sim/register_words.h"
#include "sim/request_handler.h"
#include "sim/tests/sim_requests.h"
#include "sim/unit.h"
#include "transmitter/firmware_codes.h"
#include "transmitter/registers.h"
#include "transmitter/sensor_catalogue.h"

// Tests send frames through the handler and can also change the unit's faults or model directly;
// the handler works on those same objects, so the next frame shows the change. Time stands still
// until a test adds to nowMs. The helpers build on Send and turn an Outcome into bytes, words or
// floats.
class DeviceFixture : public ::testing::Test {
 protected:
  explicit DeviceFixture(const sim::DeviceSettings& settings = sim::DeviceSettings())
      : settings(settings),
        unit(settings, catalogue),
        faults(unit.faults),
        model(&unit.Model()),
        handler(*model, faults) {}

  sim::Outcome Send(const Bytes& frame) {
    return handler.Handle(frame.data(), frame.size(), nowMs);
  }
  // The reply bytes; empty when the frame went unanswered.
  Bytes Reply(const Bytes& frame) {
    const sim::Outcome outcome = Send(frame);
    return Bytes(outcome.reply.bytes, outcome.reply.bytes + outcome.reply.size);
  }
  std::vector<uint16_t> Holding(uint16_t first, uint16_t count) {
    const sim::Outcome outcome = Send(ReadHolding(first, count));
    EXPECT_EQ(outcome.readCount, count) << "reading holding " << first;
    return std::vector<uint16_t>(outcome.readWords, outcome.readWords + outcome.readCount);
  }
  // Temperature and resistance as read from the measurement registers.
  std::pair<uint32_t, uint32_t> MeasurementBits() {
    const sim::Outcome outcome = Send(ReadInput(zv3::kMeasurementRegister, zv3::kMeasurementCount));
    EXPECT_EQ(outcome.readCount, zv3::kMeasurementCount);
    return {sim::JoinWords(outcome.readWords), sim::JoinWords(outcome.readWords + 2)};
  }
  // For comparisons with a tolerance. The no-value pattern is all ones, which is a NaN and equals
  // nothing, itself included, so sensor faults are compared through MeasurementBits.
  std::pair<float, float> Measurement() {
    const auto [t, r] = MeasurementBits();
    return {SingleFromBits(t), SingleFromBits(r)};
  }
  // Only builds the frame; the caller has to send it.
  Bytes Unlock() {
    return WriteMultiple(zv3::kUnlockRegister, {zv3::kUnlockValue[0], zv3::kUnlockValue[1]});
  }
  // The tool's sensor sequence: unlock, range, table, code.
  void WriteSensor(const SensorType& type) {
    // A failed ASSERT leaves this helper only: the calling test goes on.
    ASSERT_EQ(Send(Unlock()).exception, 0);
    // The range is the sensor's resistance at its lowest and then at its highest temperature.
    const std::vector<uint16_t> range = SingleWords(
        {type.ResistanceAt(float(type.MinTemp())), type.ResistanceAt(float(type.MaxTemp()))});
    ASSERT_EQ(Send(WriteMultiple(zv3::kResistanceRangeRegister, range)).exception, 0);
    const std::vector<float> table(type.Table().a, type.Table().a + kSensorTableSize);
    ASSERT_EQ(Send(WriteMultiple(zv3::kSensorTableRegister, SingleWords(table))).exception, 0);
    ASSERT_EQ(Send(WriteSingle(zv3::kSensorCodeRegister, uint16_t(type.Code()))).exception, 0);
  }

  // The order of these members matters: the unit is built from the catalogue, the faults and the
  // model are taken from the unit, and the handler is built from those two.
  SensorCatalogue catalogue;
  sim::DeviceSettings settings;
  sim::Unit unit;
  sim::Faults& faults;
  sim::DeviceModel* const model;  // the unit's, replaced or not
  sim::RequestHandler handler;
  int64_t nowMs = 1000;
};
