// The transmitter's register operations on the wire, against the recording
// stand-in for the serial port and a small register bank that answers.
#include "transmitter/transmitter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <memory>

#include "link/tests/fake_serial_port.h"
#include "transmitter/firmware_codes.h"
#include "transmitter/registers.h"
#include "transmitter/tests/register_bank.h"

namespace {

// Drives single transmitter operations against a fake serial line and compares the frames sent,
// byte for byte, with expected requests. The fixture opens and configures a transmitter whose
// requests a register bank answers; a test fills the bank, or replaces or removes the answering
// handler, and then checks results and recorded calls. The later tests follow the port itself
// through opening, refused names, failed opening and destruction, where the order of the recorded
// calls matters. The fake line is one shared object, so tests reset it before use and clear its
// calls before the step they examine.
constexpr uint8_t kAddress = 1;

#ifdef _WIN32
// "\\.\" and the name in 16 bytes.
static_assert(Transmitter::kMaxPortNameLength == 11);
#endif

class TransmitterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    line().Reset();
    line().onWrite = [this](const Bytes& request) { return bank.Answer(request); };
    // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs on a port that
    // did not open.
    ASSERT_TRUE(transmitter.Open("COM3"));
    transmitter.Configure(19200, 2, kAddress);
    line().calls.clear();
  }
  static FakeLine& line() { return FakeLine::Get(); }
  // With no handler the line gives no reply, so each later request fails for want of an answer.
  void Silence() { line().onWrite = nullptr; }

  Bank bank;
  Transmitter transmitter{std::make_unique<TestLine>()};
};

// Appends the CRC, so that expected requests are written without it.
Bytes Request(std::initializer_list<uint8_t> bytes) { return WithCrc(Bytes(bytes)); }

TEST_F(TransmitterTest, IdentityTakesTheLowByteOfEachRegisterFirst) {
  // 0x565A gives 5A then 56, "Z" and "V"; 0x0033 gives "3" and then the zero that ends the text.
  bank.input = {{0, 0x565A}, {1, 0x0033}, {2, 0}, {3, 0}};
  const char* identity = transmitter.ReadIdentity();
  ASSERT_NE(identity, nullptr);
  EXPECT_STREQ(identity, "ZV3");
  EXPECT_EQ(Hex(line().Writes()[0]), Hex(Request({kAddress, 4, 0, 0, 0, 4})));
}

TEST_F(TransmitterTest, EightCharacterIdentityIsStillTerminated) {
  // All eight bytes are characters here, so the registers supply no terminating zero and
  // ReadIdentity has to add it.
  bank.input = {{0, 0x565A}, {1, 0x2D33}, {2, 0x4241}, {3, 0x4443}};
  const char* identity = transmitter.ReadIdentity();
  ASSERT_NE(identity, nullptr);
  EXPECT_STREQ(identity, "ZV3-ABCD");
}

TEST_F(TransmitterTest, FailedIdentityReadKeepsTheLastText) {
  bank.input = {{0, 0x565A}, {1, 0x0033}, {2, 0}, {3, 0}};
  const char* first = transmitter.ReadIdentity();
  Silence();
  EXPECT_EQ(transmitter.ReadIdentity(), nullptr);
  // Reads through the pointer of the first call after the second has failed: the failure must
  // neither clear nor overwrite that text.
  EXPECT_STREQ(first, "ZV3");
}

TEST_F(TransmitterTest, ReadsAssembleTheirValues) {
  // 0x41C8 in the high word with a zero low word is 25.0. The all-ones resistance is passed on as
  // it stands and is still a successful read.
  bank.input = {{4, 0x0105},  {5, 1},       {6, 2},      {32, 0x0000},
                {33, 0x41C8}, {34, 0xFFFF}, {35, 0xFFFF}};
  bank.holding = {{256, 12}, {512, 17}, {513, 5}, {514, 3}, {772, 0x0106}, {773, 2}};
  // a_j = j + 0.5, each in 784 + 2j (low word) and 785 + 2j (high word).
  for (int j = 0; j < kSensorTableSize; ++j) {
    // These values are exact in a single and differ for every j, so a wrong place or swapped words
    // would show. For j = 1, 1.5 is 0x3FC00000: 0 goes to 786 and 0x3FC0 to 787.
    const uint32_t bits = BitsOfSingle(float(j) + 0.5f);
    bank.holding[uint16_t(784 + 2 * j)] = uint16_t(bits & 0xFFFF);
    bank.holding[uint16_t(785 + 2 * j)] = uint16_t(bits >> 16);
  }

  uint16_t version = 0, filter = 0, address = 0, baud = 0, parity = 0, code = 0, wiring = 0;
  uint32_t serial = 0;
  float temperature = 0, resistance = 0;
  SensorTable table = {};
  EXPECT_TRUE(transmitter.ReadFirmwareVersion(version));
  EXPECT_TRUE(transmitter.ReadSerialNumber(serial));
  EXPECT_TRUE(transmitter.ReadMeasurement(temperature, resistance));
  EXPECT_TRUE(transmitter.ReadFilter(filter));
  EXPECT_TRUE(transmitter.ReadCommSettings(address, baud, parity));
  EXPECT_TRUE(transmitter.ReadInputConfig(code, wiring));
  EXPECT_TRUE(transmitter.ReadSensorTable(table));

  EXPECT_EQ(version, 0x0105);
  // Register 5 is the low word and 6 the high one: 2 * 65536 + 1 = 131073.
  EXPECT_EQ(serial, 2u * 65536 + 1);
  EXPECT_EQ(temperature, 25.0f);
  EXPECT_EQ(BitsOfSingle(resistance), 0xFFFFFFFFu);
  EXPECT_EQ(filter, 12);
  EXPECT_EQ(address, 17);
  EXPECT_EQ(baud, 5);
  EXPECT_EQ(parity, 3);
  // The whole register comes back, high byte included; ReadInputConfig does not cut it down to the
  // code.
  EXPECT_EQ(code, 0x0106);
  EXPECT_EQ(wiring, 2);
  for (int j = 0; j < kSensorTableSize; ++j)
    EXPECT_EQ(table.a[j], float(j) + 0.5f);

  // One request each, with the register numbers and counts of the map.
  const std::vector<Bytes> sent = line().Writes();
  // Fatal, since the lines below index all seven requests.
  ASSERT_EQ(sent.size(), 7u);
  EXPECT_EQ(Hex(sent[0]), Hex(Request({kAddress, 4, 0, 4, 0, 1})));
  EXPECT_EQ(Hex(sent[1]), Hex(Request({kAddress, 4, 0, 5, 0, 2})));
  EXPECT_EQ(Hex(sent[2]), Hex(Request({kAddress, 4, 0, 32, 0, 4})));
  EXPECT_EQ(Hex(sent[3]), Hex(Request({kAddress, 3, 1, 0, 0, 1})));
  EXPECT_EQ(Hex(sent[4]), Hex(Request({kAddress, 3, 2, 0, 0, 3})));
  EXPECT_EQ(Hex(sent[5]), Hex(Request({kAddress, 3, 3, 4, 0, 2})));
  // Register 3 * 256 + 16 = 784 and 20 registers, two for each of the ten coefficients.
  EXPECT_EQ(Hex(sent[6]), Hex(Request({kAddress, 3, 3, 16, 0, 20})));
}

TEST_F(TransmitterTest, FailedReadsLeaveTheirOutputsAlone) {
  Silence();
  // Every output starts at 7, so any write by a failing read changes a value or a sum checked
  // below.
  uint16_t a = 7, b = 7, c = 7;
  uint32_t serial = 7;
  float temperature = 7, resistance = 7;
  SensorTable table = {{7, 7, 7, 7, 7, 7, 7, 7, 7, 7}};
  EXPECT_FALSE(transmitter.ReadFirmwareVersion(a));
  EXPECT_FALSE(transmitter.ReadSerialNumber(serial));
  EXPECT_FALSE(transmitter.ReadMeasurement(temperature, resistance));
  EXPECT_FALSE(transmitter.ReadFilter(a));
  EXPECT_FALSE(transmitter.ReadCommSettings(a, b, c));
  EXPECT_FALSE(transmitter.ReadInputConfig(a, b));
  EXPECT_FALSE(transmitter.ReadSensorTable(table));
  EXPECT_EQ(a + b + c, 21);
  EXPECT_EQ(serial, 7u);
  EXPECT_EQ(temperature + resistance, 14.0f);
  for (float value : table.a)
    EXPECT_EQ(value, 7.0f);
  EXPECT_EQ(line().Writes().size(), 7u);  // one attempt each, no retry
}

TEST_F(TransmitterTest, ExceptionFromTheTransmitterIsAFailure) {
  // Register 512 is missing, so the bank replies with exception 2. Unlike silence this is a
  // well-formed answer, and it must still count as a failure.
  bank.holding = {{256, 3}};
  uint16_t words[3] = {9, 9, 9};
  EXPECT_FALSE(transmitter.ReadCommSettings(words[0], words[1], words[2]));
  EXPECT_EQ(words[0], 9);
}

TEST_F(TransmitterTest, WritesSendOneRequestEach) {
  struct Case {
    const char* name;
    std::function<bool(Transmitter&)> write;
    Bytes request;
  };
  // The expected frames take the codes from the constants, so they stay right when those values
  // change.
  const uint16_t unlock1 = zv3::kUnlockValue[0], unlock2 = zv3::kUnlockValue[1];
  const uint16_t restart = zv3::kRestartCommand;
  const Case cases[] = {
      {"WriteAddress", [](Transmitter& t) { return t.WriteAddress(5); },
       Request({kAddress, 6, 0x02, 0x00, 0, 5})},
      {"WriteBaudIndex", [](Transmitter& t) { return t.WriteBaudIndex(6); },
       Request({kAddress, 6, 0x02, 0x01, 0, 6})},
      {"WriteParityIndex", [](Transmitter& t) { return t.WriteParityIndex(3); },
       Request({kAddress, 6, 0x02, 0x02, 0, 3})},
      {"WriteFilter", [](Transmitter& t) { return t.WriteFilter(30); },
       Request({kAddress, 6, 0x01, 0x00, 0, 30})},
      {"WriteSensorCode", [](Transmitter& t) { return t.WriteSensorCode(4); },
       Request({kAddress, 6, 0x03, 0x04, 0, 4})},
      {"WriteWiring", [](Transmitter& t) { return t.WriteWiring(2); },
       Request({kAddress, 6, 0x03, 0x05, 0, 2})},
      // Each single low word first, each word high byte first.
      {"WriteResistanceRange",
       [](Transmitter& t) {
         // The parts of each single change places on the wire: 0x41942920 goes out as 29 20 41 94.
         return t.WriteResistanceRange(SingleFromBits(0x41942920), SingleFromBits(0x43C33D96));
       },
       Request(
           {kAddress, 16, 0x03, 0x00, 0, 4, 8, 0x29, 0x20, 0x41, 0x94, 0x3D, 0x96, 0x43, 0xC3})},
      {"Unlock", [](Transmitter& t) { return t.Unlock(); },
       Request({kAddress, 16, 0x04, 0x04, 0, 2, 4, uint8_t(unlock1 >> 8), uint8_t(unlock1),
                uint8_t(unlock2 >> 8), uint8_t(unlock2)})},
      {"Restart", [](Transmitter& t) { return t.Restart(); },
       Request({kAddress, 6, 0x04, 0x10, uint8_t(restart >> 8), uint8_t(restart)})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case must start with an empty record, or the count of one request and the index 0 below
    // would refer to earlier writes.
    line().calls.clear();
    // Success depends on the bank's confirmation: the echo of a single write, or the first six
    // bytes of a multiple one with a new CRC.
    EXPECT_TRUE(c.write(transmitter));
    ASSERT_EQ(line().Writes().size(), 1u);
    EXPECT_EQ(Hex(line().Writes()[0]), Hex(c.request));
  }
}

// The unlock and restart requests of `transmitter`, as sent.
std::pair<std::string, std::string> UnlockAndRestart(Transmitter& transmitter) {
  // Leaves only the frames of this call in the record. The handler set by the fixture goes on
  // answering.
  FakeLine::Get().calls.clear();
  transmitter.Open("COM3");
  transmitter.Configure(19200, 2, kAddress);
  transmitter.Unlock();
  transmitter.Restart();
  const std::vector<Bytes> writes = FakeLine::Get().Writes();
  // Guards the two indexes below; the empty strings returned instead differ from the expected
  // frames of the other codes.
  if (writes.size() != 2) return {};
  return {Hex(writes[0]), Hex(writes[1])};
}

TEST_F(TransmitterTest, FirmwareCodesAreTheTransmittersOwnFromItsConstruction) {
  const FirmwareCodes other = {{0x1234, 0xABCD}, 0x00FF};
  const std::pair<std::string, std::string> otherRequests = {
      Hex(Request({kAddress, 16, 0x04, 0x04, 0, 2, 4, 0x12, 0x34, 0xAB, 0xCD})),
      Hex(Request({kAddress, 6, 0x04, 0x10, 0x00, 0xFF}))};
  {
    Transmitter given(std::make_unique<TestLine>(), other);
    EXPECT_EQ(UnlockAndRestart(given), otherRequests);
  }
  Transmitter before{std::make_unique<TestLine>()};
  UseFirmwareCodes(other);
  Transmitter after{std::make_unique<TestLine>()};
  UseFirmwareCodes(kBuiltFirmwareCodes);
  EXPECT_EQ(UnlockAndRestart(after), otherRequests);
  Transmitter built(std::make_unique<TestLine>(), kBuiltFirmwareCodes);
  EXPECT_EQ(UnlockAndRestart(before), UnlockAndRestart(built));
  EXPECT_NE(UnlockAndRestart(before), otherRequests);
}

TEST_F(TransmitterTest, SensorTableGoesAsOneRequestOfFortyNineBytes) {
  SensorTable table = {};
  // Only the first and last coefficients are set, which is enough to pin both ends of the data in
  // the frame.
  table.a[0] = SingleFromBits(0xC372166D);
  table.a[9] = SingleFromBits(0x12345678);
  EXPECT_TRUE(transmitter.WriteSensorTable(table));
  ASSERT_EQ(line().Writes().size(), 1u);
  const Bytes sent = line().Writes()[0];
  ASSERT_EQ(sent.size(), 49u);
  // Function 16, register 0x0310 = 784, 0x14 = 20 registers, 0x28 = 40 bytes, then a[0] with its
  // low word first.
  EXPECT_EQ(Hex(Bytes(sent.begin(), sent.begin() + 11)), "01 10 03 10 00 14 28 16 6D C3 72");
  // a[9] starts at 7 + 9 * 4 = 43, and the two CRC bytes follow it.
  EXPECT_EQ(Hex(Bytes(sent.begin() + 43, sent.begin() + 47)), "56 78 12 34");
}

TEST_F(TransmitterTest, RefusedWriteIsAFailure) {
  line().onWrite = [](const Bytes& request) {
    // An exception reply sets the top bit of the function: 0x06 comes back as 0x86 and 0x10 as
    // 0x90.
    return std::vector<Bytes>{WithCrc({request[0], uint8_t(request[1] | 0x80), 3})};
  };
  EXPECT_FALSE(transmitter.WriteFilter(31));
  EXPECT_FALSE(transmitter.Unlock());
}

TEST_F(TransmitterTest, ConfigureSendsNothingAndRedirectsTheNextRequest) {
  transmitter.Configure(9600, 1, 7);
  // The new rate and parity reach the port at once, but the transmitter hears nothing until the
  // next request, which already carries address 7.
  EXPECT_TRUE(line().Writes().empty());
  EXPECT_EQ(line().baudRate, 9600u);
  EXPECT_EQ(line().parity, 1);
  bank.input = {{0, 0x565A}, {1, 0x0033}, {2, 0}, {3, 0}};
  transmitter.ReadIdentity();
  EXPECT_EQ(Hex(line().Writes()[0]), Hex(Request({7, 4, 0, 0, 0, 4})));
}

TEST_F(TransmitterTest, ConfigureWithTimeOutsPassesThemToTheLine) {
  LineTimeouts probe;
  probe.readPerByteMs = 2;
  probe.readConstantMs = 30;
  transmitter.Configure(9600, 3, 200, probe);
  EXPECT_TRUE(line().Writes().empty());
  EXPECT_EQ(line().baudRate, 9600u);
  EXPECT_EQ(line().parity, 3);
  EXPECT_EQ(line().timeouts.ReadTotalTimeoutMultiplier, 2u);
  EXPECT_EQ(line().timeouts.ReadTotalTimeoutConstant, 30u);
  bank.input = {{0, 0x565A}, {1, 0x0033}, {2, 0}, {3, 0}};
  transmitter.ReadIdentity();
  EXPECT_EQ(Hex(line().Writes()[0]), Hex(Request({200, 4, 0, 0, 0, 4})));
}

TEST_F(TransmitterTest, ADryRunSendsNothingUntilItEnds) {
  std::vector<Bytes> sunk;
  transmitter.SetDryRun(
      [&sunk](const uint8_t* frame, uint16_t size) { sunk.emplace_back(frame, frame + size); });
  uint16_t filter = 7;
  EXPECT_TRUE(transmitter.ReadFilter(filter));
  EXPECT_EQ(filter, 0);  // registers all 0
  ASSERT_EQ(sunk.size(), 1u);
  EXPECT_EQ(Hex(sunk[0]), Hex(Request({kAddress, 3, 0x01, 0x00, 0, 1})));
  EXPECT_TRUE(line().calls.empty());

  transmitter.SetDryRun(nullptr);
  transmitter.Configure(19200, 2, kAddress);
  bank.holding = {{zv3::kFilterRegister, 12}};
  EXPECT_TRUE(transmitter.ReadFilter(filter));
  EXPECT_EQ(filter, 12);
  EXPECT_EQ(sunk.size(), 1u);
  EXPECT_EQ(line().Writes().size(), 1u);
}

TEST(TransmitterOpenTest, OpensTheDevicePathAfterClosingAnyOpenPort) {
  FakeLine& line = FakeLine::Get();
  line.Reset();
  Transmitter transmitter{std::make_unique<TestLine>()};
  EXPECT_TRUE(transmitter.Open("COM3"));
  EXPECT_EQ(line.openedPath, "\\\\.\\COM3");
  line.calls.clear();
  EXPECT_TRUE(transmitter.Open("COM12"));
  ASSERT_GE(line.calls.size(), 3u);
  EXPECT_EQ(line.calls[0].kind, LineCall::kPurge);
  EXPECT_EQ(line.calls[1].kind, LineCall::kClose);
  EXPECT_EQ(line.calls[2].kind, LineCall::kOpen);
  EXPECT_EQ(line.openedPath, "\\\\.\\COM12");
  const std::string longest(Transmitter::kMaxPortNameLength, 'A');  // 11 on Win32
  EXPECT_TRUE(transmitter.Open(longest.c_str()));
  EXPECT_EQ(line.openedPath, "\\\\.\\" + longest);
}

TEST(TransmitterOpenTest, UnusableNamesChangeNothing) {
  FakeLine& line = FakeLine::Get();
  line.Reset();
  Transmitter transmitter{std::make_unique<TestLine>()};
  ASSERT_TRUE(transmitter.Open("COM3"));
  line.calls.clear();
  EXPECT_FALSE(transmitter.Open(""));
  EXPECT_FALSE(transmitter.Open(nullptr));
  // One more than fits: a cut name would open another port.
  const std::string tooLong(Transmitter::kMaxPortNameLength + 1, 'A');
  EXPECT_FALSE(transmitter.Open(tooLong.c_str()));
  EXPECT_TRUE(line.calls.empty());  // the open port stays open
  EXPECT_EQ(line.openedPath, "\\\\.\\COM3");
}

TEST(TransmitterOpenTest, PortThatCannotBeOpenedLeavesItClosed) {
  FakeLine& line = FakeLine::Get();
  line.Reset();
  Transmitter transmitter{std::make_unique<TestLine>()};
  ASSERT_TRUE(transmitter.Open("COM3"));
  line.deviceExists = false;
  EXPECT_FALSE(transmitter.Open("COM4"));
  line.calls.clear();
  uint16_t version = 0;
  EXPECT_FALSE(transmitter.ReadFirmwareVersion(version));
  EXPECT_TRUE(line.calls.empty());  // closed: nothing reaches the line
}

TEST(TransmitterLifetimeTest, DestructionPurgesAndClosesThePort) {
  FakeLine& line = FakeLine::Get();
  line.Reset();
  {
    Transmitter transmitter{std::make_unique<TestLine>()};
    ASSERT_TRUE(transmitter.Open("COM3"));
    line.calls.clear();
  }
  ASSERT_EQ(line.calls.size(), 2u);
  EXPECT_EQ(line.calls[0].kind, LineCall::kPurge);
  EXPECT_EQ(line.calls[0].flags,
            uint32_t(PURGE_TXABORT | PURGE_RXABORT | PURGE_TXCLEAR | PURGE_RXCLEAR));
  EXPECT_EQ(line.calls[1].kind, LineCall::kClose);
}

}  // namespace
