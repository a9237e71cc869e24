// What the tests of ModbusMaster against the recording stand-in share: a
// master on a configured line, and requests and frames to make.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <vector>

#include "link/modbus_master.h"
#include "link/tests/fake_serial_port.h"

constexpr uint32_t kPurgeBoth = PURGE_TXCLEAR | PURGE_RXCLEAR;
constexpr uint16_t kUntouched = 0xA5A5;
constexpr int64_t kUs = 1000;  // a millisecond
// Longer than any t3.5: a request after such a pause sends at once.
constexpr int64_t kLongPauseUs = 1000 * kUs;

// The first request after Open listens for a quiet line before it sends.
// For the tests of what comes after, a write of one register that the
// line answers has done that, a long pause ago, and the calls are cleared.
inline void PassOpenWait(ModbusMaster& master) {
  FakeLine& line = FakeLine::Get();
  auto answer = std::move(line.onWrite);
  line.onWrite = [](const Bytes& request) { return std::vector<Bytes>{request}; };
  EXPECT_TRUE(master.WriteSingleRegister(1, 256, 5));
  line.onWrite = std::move(answer);
  line.nowUs += kLongPauseUs;
  line.calls.clear();
}

class ModbusMasterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    line().Reset();
    ASSERT_TRUE(master.Open("\\\\.\\COM3"));
    master.Configure(19200, EVENPARITY);
    PassOpenWait(master);
    startUs = line().nowUs;
  }
  static FakeLine& line() { return FakeLine::Get(); }
  // The clock since SetUp.
  int64_t TookUs() const { return line().nowUs - startUs; }

  // The slave answers every request with these batches.
  void Answer(std::vector<Bytes> batches) {
    line().onWrite = [batches](const Bytes&) { return batches; };
  }

  TestLine testLine;
  ModbusMaster master{testLine};
  int64_t startUs = 0;  // the clock when the test begins
};

// One request of a master; `words` takes what a read brings.
using MasterRequest = std::function<bool(ModbusMaster&, uint16_t* words)>;

inline Bytes Frame(std::initializer_list<uint8_t> bytes) { return WithCrc(Bytes(bytes)); }

inline Bytes Corrupt(Bytes frame) {
  frame.back() ^= 0x01;
  return frame;
}

inline Bytes Concat(Bytes frame, const Bytes& more) {
  frame.insert(frame.end(), more.begin(), more.end());
  return frame;
}

inline MasterRequest ReadInput(uint8_t slave, uint16_t first, uint16_t count) {
  return [=](ModbusMaster& m, uint16_t* w) { return m.ReadInputRegisters(slave, first, count, w); };
}

inline MasterRequest ReadHolding(uint8_t slave, uint16_t first, uint16_t count) {
  return
      [=](ModbusMaster& m, uint16_t* w) { return m.ReadHoldingRegisters(slave, first, count, w); };
}

inline MasterRequest WriteSingle(uint8_t slave, uint16_t reg, uint16_t value) {
  return [=](ModbusMaster& m, uint16_t*) { return m.WriteSingleRegister(slave, reg, value); };
}

constexpr uint16_t kTwenty[20] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,
                                  10, 11, 12, 13, 14, 15, 16, 17, 18, 19};
