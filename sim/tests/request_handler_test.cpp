// The request handling of the simulated transmitter, frame in, reply out.
#include <gtest/gtest.h>

#include "sim/tests/device_fixture.h"

namespace {

using sim::DropReason;

// Puts whole request frames through the handler of a simulated transmitter and checks three
// things: the reply bytes, the reason a frame was dropped, and the registers as read back
// afterwards. A request ends in a normal reply, an exception reply or silence, and the tables of
// cases below pin down which of them wins when a frame is wrong in more than one way. Time is the
// fixture's nowMs, moved by hand, so restarts take no real waiting. Requests within a test share
// one model, so their order matters: an unlock counts only for what follows it directly.
class RequestHandlerTest : public DeviceFixture {};

TEST_F(RequestHandlerTest, IdentityFirmwareAndSerialNumberReadAsTheMapSays) {
  sim::DeviceSettings custom;
  custom.identity = "ABCDEFGH";  // all eight characters: no terminating zero
  custom.firmware = 0x0207;
  custom.serialNumber = 0x12345678;
  sim::DeviceModel device(custom, catalogue);
  sim::RequestHandler custom_handler(device, faults);
  // One read takes in three neighbours: four identity registers, one of firmware and two of serial
  // number. Characters go two to a register with the first in the low byte, so "AB" reads as
  // 0x4241. The serial number goes low word first, so 0x12345678 reads as 0x5678, 0x1234.
  const Bytes request = ReadInput(zv3::kIdentityRegister, 7);
  const sim::Outcome outcome = custom_handler.Handle(request.data(), request.size(), nowMs);
  EXPECT_EQ(Hex(Bytes(outcome.reply.bytes, outcome.reply.bytes + outcome.reply.size)),
            Hex(ReadReply(1, 4, {0x4241, 0x4443, 0x4645, 0x4847, 0x0207, 0x5678, 0x1234})));

  // The default text is shorter and ends with a zero byte.
  EXPECT_EQ(Hex(Reply(ReadInput(zv3::kIdentityRegister, zv3::kIdentityCount))),
            Hex(ReadReply(1, 4, {0x565A, 0x0033, 0x0000, 0x0000})));
}

TEST_F(RequestHandlerTest, StartsAsAConfiguredTransmitter) {
  EXPECT_EQ(Holding(zv3::kCommSettingsRegister, zv3::kCommSettingsCount),
            (std::vector<uint16_t>{kDefaultCommSettings.address, kDefaultCommSettings.baudIndex,
                                   kDefaultCommSettings.parityIndex}));
  EXPECT_EQ(Holding(zv3::kFilterRegister, 1), std::vector<uint16_t>{2});
  const SensorType& pt100 = catalogue.At(0);
  EXPECT_EQ(Holding(zv3::kInputConfigRegister, zv3::kInputConfigCount),
            (std::vector<uint16_t>{uint16_t(pt100.Code()), 1}));
  // The range registers hold two floats, the sensor's resistance at -200 and at 850 degrees, each
  // spread over two registers. The expected words come from the catalogue entry itself, so this
  // follows the catalogue if its values change.
  EXPECT_EQ(Holding(zv3::kResistanceRangeRegister, zv3::kResistanceRangeCount),
            SingleWords({pt100.ResistanceAt(-200), pt100.ResistanceAt(850)}));
  const std::vector<float> table(pt100.Table().a, pt100.Table().a + kSensorTableSize);
  EXPECT_EQ(Holding(zv3::kSensorTableRegister, zv3::kSensorTableCount), SingleWords(table));
}

TEST_F(RequestHandlerTest, WritesAreConfirmedAndReadBack) {
  // Function 6 echoes the request, function 16 repeats first and count.
  const Bytes single = WriteSingle(zv3::kFilterRegister, 30);
  EXPECT_EQ(Hex(Reply(single)), Hex(single));
  EXPECT_EQ(Holding(zv3::kFilterRegister, 1), std::vector<uint16_t>{30});

  // These are the highest values a write may carry, as is the filter's 30 above: address 248, baud
  // index 8, parity 4 and filter 31 are all refused in the exception cases below.
  EXPECT_EQ(Hex(Reply(WriteMultiple(zv3::kCommSettingsRegister, {247, 7, 3}))),
            Hex(WriteMultipleReply(1, zv3::kCommSettingsRegister, 3)));
  EXPECT_EQ(Holding(zv3::kCommSettingsRegister, 3), (std::vector<uint16_t>{247, 7, 3}));

  // The command registers read as zero, whatever was written.
  ASSERT_EQ(Send(Unlock()).exception, 0);
  EXPECT_EQ(Holding(zv3::kUnlockRegister, zv3::kUnlockCount), (std::vector<uint16_t>{0, 0}));
}

// A request addressed to the transmitter that it must answer with an exception. `what` names the
// case in a failure message.
struct ExceptionCase {
  const char* what;
  Bytes request;
  uint8_t exception;
  // Set where the register is guarded and the case is about something other than the guard. Wiring
  // 2 without the unlock gets the locked exception, while wiring 3 after it gets as far as the
  // value check and is refused as an illegal value.
  bool unlockFirst = false;
};

TEST_F(RequestHandlerTest, BadRequestsGetTheirException) {
  const uint8_t k1 = modbus::kIllegalFunction, k2 = modbus::kIllegalDataAddress,
                k3 = modbus::kIllegalDataValue, k4 = sim::kLockedException;
  // Several cases fix the order of the checks. A read of 126 registers from 0 also runs over gaps
  // in the map, yet it gets the illegal value exception, so the count is judged before the
  // addresses; 33 registers from 0 is an allowed count and fails on the address. A byte count that
  // disagrees with the register count is answered too, as long as the frame is as long as its byte
  // count says.
  const ExceptionCase cases[] = {
      {"function 5", WithCrc({1, 5, 0, 0, 0xFF, 0}), k1},
      {"function 43, any length", WithCrc({1, 43, 14, 1, 0}), k1},
      {"function 17, no data", WithCrc({1, 17}), k1},
      {"input past the identity block", ReadInput(7, 1), k2},
      {"input spanning the gap 7-31", ReadInput(0, 33), k2},
      {"input past the measurement", ReadInput(zv3::kMeasurementRegister, 5), k2},
      {"holding register 0", ReadHolding(0, 1), k2},
      {"holding spanning 257", ReadHolding(zv3::kFilterRegister, 2), k2},
      {"holding spanning 774-783", ReadHolding(zv3::kInputConfigRegister, 3), k2},
      {"input register read as holding", ReadHolding(zv3::kFirmwareRegister, 1), k2},
      {"holding register read as input", ReadInput(zv3::kFilterRegister, 1), k2},
      {"input register written", WriteSingle(zv3::kFirmwareRegister, 1), k2},
      {"write into a gap", WriteSingle(1030, 1), k2},
      {"write spanning past the wiring", WriteMultiple(zv3::kWiringRegister, {1, 0}), k2, true},
      {"read count 0", ReadHolding(zv3::kFilterRegister, 0), k3},
      {"read count 126", ReadInput(0, 126), k3},
      {"write count 0", WriteMultiple(zv3::kFilterRegister, {}), k3},
      {"write count 124", WriteMultiple(zv3::kFilterRegister, {1}, 1, 124, 2), k3},
      {"byte count short of the count", WriteMultiple(zv3::kCommSettingsRegister, {1}, 1, 2, 2),
       k3},
      {"address 0", WriteSingle(zv3::kAddressRegister, 0), k3},
      {"address 248", WriteSingle(zv3::kAddressRegister, 248), k3},
      {"baud index 8", WriteSingle(zv3::kBaudIndexRegister, kBaudIndexCount), k3},
      {"parity 4", WriteSingle(zv3::kParityIndexRegister, kParityIndexCount), k3},
      {"filter 31", WriteSingle(zv3::kFilterRegister, zv3::kMaxFilterSeconds + 1), k3},
      {"a bad value among good ones", WriteMultiple(zv3::kCommSettingsRegister, {5, 9, 0}), k3},
      {"wiring 3", WriteSingle(zv3::kWiringRegister, zv3::kWiringCount), k3, true},
      {"sensor code 7", WriteSingle(zv3::kSensorCodeRegister, 7), k3, true},
      {"sensor code 0x0106", WriteSingle(zv3::kSensorCodeRegister, 0x0106), k3, true},
      {"wrong restart word", WriteSingle(zv3::kRestartRegister, zv3::kRestartCommand ^ 1), k3},
      {"wrong unlock value",
       WriteMultiple(zv3::kUnlockRegister, {zv3::kUnlockValue[0], uint16_t(~zv3::kUnlockValue[1])}),
       k3},
      {"half the unlock value", WriteSingle(zv3::kUnlockRegister, zv3::kUnlockValue[0]), k3},
      {"second unlock word alone", WriteMultiple(zv3::kUnlockRegister + 1, {zv3::kUnlockValue[1]}),
       k3},
      {"wiring without unlock", WriteSingle(zv3::kWiringRegister, 2), k4},
      {"range without unlock", WriteMultiple(zv3::kResistanceRangeRegister, {0, 0, 0, 0}), k4},
      {"table without unlock", WriteMultiple(zv3::kSensorTableRegister + 18, {0, 0}), k4},
  };
  for (const ExceptionCase& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<uint16_t> before = Holding(zv3::kCommSettingsRegister, 3);
    const std::vector<uint16_t> config = Holding(zv3::kInputConfigRegister, 2);
    // The unlock comes after the two reads above and directly before the request, because a read
    // in between would disarm the guard.
    if (c.unlockFirst) {
      ASSERT_EQ(Send(Unlock()).exception, 0);
    }
    EXPECT_EQ(Hex(Reply(c.request)), Hex(ExceptionReply(1, c.request[1], c.exception)));
    // A refused write changes nothing.
    EXPECT_EQ(Holding(zv3::kCommSettingsRegister, 3), before);
    // Comparing whole blocks catches a write that is applied in part. With {5, 9, 0} the address 5
    // is good and only the baud index 9 is bad, yet the address must not change either.
    EXPECT_EQ(Holding(zv3::kInputConfigRegister, 2), config);
    EXPECT_EQ(Holding(zv3::kFilterRegister, 1), std::vector<uint16_t>{settings.filterSeconds});
  }
}

// A frame that must get no reply at all, with the reason the handler has to give for dropping it.
struct SilenceCase {
  const char* what;
  Bytes frame;
  DropReason reason;
};

TEST_F(RequestHandlerTest, FramesNotForItGoUnansweredAndUndone) {
  Bytes badCrc = WriteSingle(zv3::kFilterRegister, 9);
  badCrc.back() ^= 0x01;
  Bytes cutShort = WriteSingle(zv3::kFilterRegister, 9);
  cutShort.pop_back();
  // The CRC is judged before the length that the function calls for. A write with its last byte
  // missing counts as a bad CRC, because its last two bytes no longer match the rest, while a read
  // of 9 bytes instead of 8 with a good CRC is malformed. Three bytes or none are malformed
  // without regard to a CRC. Address 255 is just another slave; only 0 is a broadcast.
  const SilenceCase cases[] = {
      {"broadcast", WriteSingle(zv3::kFilterRegister, 9, 0), DropReason::kBroadcast},
      {"other slave", WriteSingle(zv3::kFilterRegister, 9, 2), DropReason::kOtherSlave},
      {"slave 255", WriteSingle(zv3::kFilterRegister, 9, 255), DropReason::kOtherSlave},
      {"bad CRC", badCrc, DropReason::kBadCrc},
      {"one byte short", cutShort, DropReason::kBadCrc},
      {"three bytes", Bytes{1, 3, 0}, DropReason::kMalformed},
      {"nothing", Bytes{}, DropReason::kMalformed},
      {"function 3 with a good CRC but 9 bytes", WithCrc({1, 3, 1, 0, 0, 1, 0}),
       DropReason::kMalformed},
      {"function 16 longer than its byte count", WithCrc({1, 16, 1, 0, 0, 1, 2, 0, 9, 0}),
       DropReason::kMalformed},
  };
  for (const SilenceCase& c : cases) {
    SCOPED_TRACE(c.what);
    const sim::Outcome outcome = Send(c.frame);
    EXPECT_EQ(outcome.drop, c.reason);
    EXPECT_EQ(outcome.reply.size, 0u);
    // The write cases carry the value 9, so one that was carried out in silence would show here.
    EXPECT_EQ(Holding(zv3::kFilterRegister, 1), std::vector<uint16_t>{settings.filterSeconds});
  }
}

TEST_F(RequestHandlerTest, ArbitraryBytesNeverBreakIt) {
  // Every frame length, with a valid CRC, through every function code.
  for (int function = 0; function < 256; ++function) {
    // Lengths run 0, 7, 14 and so on, for each of the 256 function codes.
    for (size_t length = 0; length <= sim::kMaxFrameSize + 2; length += 7) {
      Bytes frame(length, 0xA5);
      if (length >= 1) frame[0] = 1;
      if (length >= 2) frame[1] = uint8_t(function);
      // Two bytes are taken off before the CRC is added, so the frame keeps the length under test:
      // 14 becomes 12 and then 14 again. Address 1 and a good CRC let the frame past the first
      // checks and on to the code for its function.
      if (length >= 4) {
        frame.resize(length - 2);
        frame = WithCrc(frame);
      }
      const sim::Outcome outcome = Send(frame);
      ASSERT_LE(outcome.reply.size, sim::kMaxFrameSize);
      // A dropped frame is as good a result as an answer here. What is answered, exceptions
      // included, must carry a valid CRC.
      if (outcome.drop == DropReason::kNone) {
        EXPECT_TRUE(sim::CrcIntact(outcome.reply.bytes, outcome.reply.size));
      }
    }
  }
}

TEST_F(RequestHandlerTest, GuardedWritesNeedTheUnlockJustBefore) {
  const SensorType& ni1000 = catalogue.At(4);
  // The tool's sequence goes through on one unlock.
  WriteSensor(ni1000);
  EXPECT_EQ(Holding(zv3::kSensorCodeRegister, 1)[0], ni1000.Code());
  // Now disarmed: the next guarded write is refused.
  EXPECT_EQ(Send(WriteSingle(zv3::kWiringRegister, 2)).exception, sim::kLockedException);

  // Any other request between the unlock and the write disarms it.
  const Bytes others[] = {ReadHolding(zv3::kWiringRegister, 1), ReadInput(0, 1),
                          WriteSingle(zv3::kFilterRegister, 3),
                          WriteSingle(zv3::kAddressRegister, 0)};
  for (const Bytes& other : others) {
    SCOPED_TRACE(Hex(other));
    ASSERT_EQ(Send(Unlock()).exception, 0);
    Send(other);
    EXPECT_EQ(Send(WriteSingle(zv3::kWiringRegister, 2)).exception, sim::kLockedException);
  }
  // A wrong unlock value does not arm it.
  Send(WriteMultiple(zv3::kUnlockRegister, {zv3::kUnlockValue[1], zv3::kUnlockValue[0]}));
  EXPECT_EQ(Send(WriteSingle(zv3::kWiringRegister, 2)).exception, sim::kLockedException);

  // Frames for someone else are not requests to it: the guard stays armed.
  ASSERT_EQ(Send(Unlock()).exception, 0);
  Send(ReadHolding(zv3::kFilterRegister, 1, 9));
  EXPECT_EQ(Send(WriteSingle(zv3::kWiringRegister, 2)).exception, 0);
  EXPECT_EQ(Holding(zv3::kWiringRegister, 1)[0], 2);
}

// The communication registers hold what was written last, while ActiveComm is what the line uses.
// A write changes only the first, and the restart command carries them over to the second.
TEST_F(RequestHandlerTest, CommSettingsTakeEffectAtTheRestartOnly) {
  ASSERT_EQ(Send(WriteMultiple(zv3::kCommSettingsRegister, {5, 7, 0})).exception, 0);
  // Read back at once, but the line still speaks the old settings.
  EXPECT_EQ(Holding(zv3::kCommSettingsRegister, 3), (std::vector<uint16_t>{5, 7, 0}));
  EXPECT_EQ(Send(ReadHolding(zv3::kFilterRegister, 1, 5)).drop, DropReason::kOtherSlave);
  EXPECT_EQ(model->ActiveComm().baudIndex, kDefaultCommSettings.baudIndex);
  // A minute passes without a restart, so the new settings do not take over by time alone.
  nowMs += 60000;
  EXPECT_EQ(Send(ReadHolding(zv3::kFilterRegister, 1, 5)).drop, DropReason::kOtherSlave);

  // The restart goes unanswered; the transmitter is silent while it restarts.
  EXPECT_EQ(Send(WriteSingle(zv3::kRestartRegister, zv3::kRestartCommand)).drop,
            DropReason::kRestart);
  // The new settings are active as soon as the restart command is handled, although the
  // transmitter does not answer until restartMs has passed.
  EXPECT_EQ(model->ActiveComm().address, 5);
  EXPECT_EQ(model->ActiveComm().baudIndex, 7);
  EXPECT_EQ(model->ActiveComm().parityIndex, 0);
  // The silence lasts from the command up to but not including restartMs: one millisecond before
  // the end the frame is still dropped, and at the end it is answered.
  nowMs += settings.restartMs - 1;
  EXPECT_EQ(Send(ReadHolding(zv3::kFilterRegister, 1, 5)).drop, DropReason::kRestarting);
  nowMs += 1;
  EXPECT_EQ(Send(ReadHolding(zv3::kFilterRegister, 1, 5)).drop, DropReason::kNone);
  EXPECT_EQ(Send(ReadHolding(zv3::kFilterRegister, 1, 1)).drop, DropReason::kOtherSlave);
}

// SetRaw stores values that a write would refuse, such as address 0, and they read back as stored.
// At the restart each setting is judged on its own: address and baud index come out as the
// defaults, while the valid parity 1 is used.
TEST_F(RequestHandlerTest, ValuesForcedOutOfRangeDoNotBecomeActive) {
  ASSERT_TRUE(model->SetRaw(zv3::kAddressRegister, 0, nowMs));
  ASSERT_TRUE(model->SetRaw(zv3::kBaudIndexRegister, kBaudIndexCount, nowMs));
  ASSERT_TRUE(model->SetRaw(zv3::kParityIndexRegister, 1, nowMs));
  EXPECT_EQ(Holding(zv3::kCommSettingsRegister, 3), (std::vector<uint16_t>{0, kBaudIndexCount, 1}));
  Send(WriteSingle(zv3::kRestartRegister, zv3::kRestartCommand));
  EXPECT_EQ(model->ActiveComm().address, kDefaultCommSettings.address);
  EXPECT_EQ(model->ActiveComm().baudIndex, kDefaultCommSettings.baudIndex);
  EXPECT_EQ(model->ActiveComm().parityIndex, 1);
}

}  // namespace
