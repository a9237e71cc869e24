// The simulator against libmodbus as master: an implementation of the
// protocol that nobody here wrote reads and writes the register map, on the
// line and through the Modbus TCP gateway.
#include <errno.h>
#include <gtest/gtest.h>
#include <modbus/modbus.h>

#include <bit>
#include <cstring>

#include "sim/tests/sim_process.h"
#include "tests/support/pymodbus_gateway_process.h"
#include "transmitter/firmware_codes.h"
#include "transmitter/registers.h"
#include "transmitter/sensor_catalogue.h"

namespace {

constexpr int kSlave = 1;

// Each test gets a fresh fixture, so it starts a simulator of its own and no register write or
// injected fault reaches the next test. The simulator is a member and is running before SetUp
// opens libmodbus's context on its link.
class SimLibmodbusTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(sim.ready());
    // This only allocates the context; the line is opened by modbus_connect below, so the slave
    // can be set in between.
    context = modbus_new_rtu(sim.link().c_str(), 19200, 'E', 8, 1);
    ASSERT_NE(context, nullptr);
    if (getenv("ZV3_MODBUS_DEBUG")) modbus_set_debug(context, 1);
    modbus_set_slave(context, kSlave);
    ASSERT_EQ(modbus_connect(context), 0) << modbus_strerror(errno);
    // One second and no microseconds. A request left unanswered that long fails with a time-out
    // instead of an exception's error.
    modbus_set_response_timeout(context, 1, 0);
  }
  void TearDown() override {
    // GoogleTest runs TearDown even when an ASSERT in SetUp has failed, so the context may still
    // be null.
    if (context == nullptr) return;
    modbus_close(context);
    modbus_free(context);
  }
  // The libmodbus error of a request that failed, 0 if it went through.
  template <typename Request>
  int ErrorOf(Request request) {
    // Clearing errno first keeps an earlier error out of the result, and it is read only when the
    // request returned a negative value. Exception replies come back this way too: libmodbus turns
    // the exception code into an EMBX... error.
    errno = 0;
    return request() < 0 ? errno : 0;
  }

  SimProcess sim;
  modbus_t* context = nullptr;
};

TEST_F(SimLibmodbusTest, ReadsSeeTheRegisterMap) {
  uint16_t identity[zv3::kIdentityCount + 3] = {};
  ASSERT_EQ(modbus_read_input_registers(context, zv3::kIdentityRegister, 7, identity), 7)
      << modbus_strerror(errno);
  // Two characters a register, the first in the low byte.
  char text[2 * zv3::kIdentityCount + 1] = {};
  // Register 0 reads 0x565A: the low byte 0x5A is 'Z' and the high byte 0x56 is 'V'. The array has
  // one byte more than the registers fill, so the text ends in a zero whatever they hold.
  for (int k = 0; k < zv3::kIdentityCount; ++k) {
    text[2 * k] = char(identity[k] & 0xFF);
    text[2 * k + 1] = char(identity[k] >> 8);
  }
  EXPECT_STREQ(text, "ZV3");
  // Register addresses serve as indices here, which holds only while the block read begins at
  // register 0. The word expected is 0x0105: 1 in the high byte, 5 in the low.
  EXPECT_EQ(identity[zv3::kFirmwareRegister] >> 8, 1);
  EXPECT_EQ(identity[zv3::kFirmwareRegister] & 0xFF, 5);

  // A single by words, the low word first: libmodbus calls that CDAB.
  uint16_t measurement[zv3::kMeasurementCount] = {};
  ASSERT_EQ(modbus_read_input_registers(context, zv3::kMeasurementRegister, zv3::kMeasurementCount,
                                        measurement),
            zv3::kMeasurementCount);
  // 21.5 is 0x41AC0000 as a single, so its words arrive as 0x0000, then 0x41AC.
  EXPECT_NEAR(modbus_get_float_cdab(measurement), 21.5, 0.05);
  const SensorCatalogue catalogue;
  // The second single is the resistance. It is compared exactly, so it must be the very value the
  // catalogue's first sensor gives at 21.5f, not one derived from a rounded temperature.
  EXPECT_EQ(modbus_get_float_cdab(measurement + 2), catalogue.At(0).ResistanceAt(21.5f));

  uint16_t range[zv3::kResistanceRangeCount] = {};
  ASSERT_EQ(modbus_read_registers(context, zv3::kResistanceRangeRegister,
                                  zv3::kResistanceRangeCount, range),
            zv3::kResistanceRangeCount);
  EXPECT_NEAR(modbus_get_float_cdab(range), 18.52, 0.01);       // Pt 100 at -200 °C
  EXPECT_NEAR(modbus_get_float_cdab(range + 2), 390.48, 0.01);  // and at 850 °C
}

TEST_F(SimLibmodbusTest, WritesLandAndReadBack) {
  ASSERT_EQ(modbus_write_register(context, zv3::kFilterRegister, 12), 1) << modbus_strerror(errno);
  // The context keeps its own line settings after this write, and the requests that follow must
  // still be answered with them.
  const uint16_t comm[] = {1, 6, 1};
  ASSERT_EQ(modbus_write_registers(context, zv3::kCommSettingsRegister, 3, comm), 3);
  const uint16_t unlock[] = {zv3::kUnlockValue[0], zv3::kUnlockValue[1]};
  ASSERT_EQ(modbus_write_registers(context, zv3::kUnlockRegister, 2, unlock), 2);
  // Built by hand: the modbus_set_float_* of libmodbus 3.1.6 swap the bytes
  // of each word wrongly.
  uint16_t table[zv3::kSensorTableCount] = {};
  // -1.5 is 0xBFC00000, so table[0] becomes 0x0000 and table[1] 0xBFC0. All the other words stay
  // zero, which is what makes the table a constant.
  const uint32_t bits = std::bit_cast<uint32_t>(-1.5f);
  table[0] = uint16_t(bits & 0xFFFF);
  table[1] = uint16_t(bits >> 16);
  ASSERT_EQ(
      modbus_write_registers(context, zv3::kSensorTableRegister, zv3::kSensorTableCount, table),
      zv3::kSensorTableCount);

  uint16_t filter = 0;
  uint16_t readComm[3] = {};
  uint16_t readTable[zv3::kSensorTableCount] = {};
  ASSERT_EQ(modbus_read_registers(context, zv3::kFilterRegister, 1, &filter), 1);
  ASSERT_EQ(modbus_read_registers(context, zv3::kCommSettingsRegister, 3, readComm), 3);
  ASSERT_EQ(
      modbus_read_registers(context, zv3::kSensorTableRegister, zv3::kSensorTableCount, readTable),
      zv3::kSensorTableCount);
  EXPECT_EQ(filter, 12);
  EXPECT_EQ(std::memcmp(readComm, comm, sizeof comm), 0);
  EXPECT_EQ(modbus_get_float_cdab(readTable), -1.5f);
  // With a constant table the temperature is that constant.
  uint16_t temperature[2] = {};
  ASSERT_EQ(modbus_read_input_registers(context, zv3::kMeasurementRegister, 2, temperature), 2);
  EXPECT_EQ(modbus_get_float_cdab(temperature), -1.5f);
}

TEST_F(SimLibmodbusTest, ExceptionsAreLibmodbusErrors) {
  uint16_t words[8] = {};
  uint8_t bits[8] = {};
  // Modbus exception 1: reading coils is a function the transmitter does not serve.
  EXPECT_EQ(ErrorOf([&] { return modbus_read_bits(context, 0, 8, bits); }), EMBXILFUN);
  EXPECT_EQ(ErrorOf([&] { return modbus_read_input_registers(context, 7, 1, words); }), EMBXILADD);
  EXPECT_EQ(
      ErrorOf([&] { return modbus_read_registers(context, zv3::kMeasurementRegister, 2, words); }),
      EMBXILADD);
  // Modbus slave addresses end at 247, so 248 is the first value too high and is refused as an
  // illegal value. The zero written to the wiring register next is refused differently, as a
  // device failure (exception 4).
  EXPECT_EQ(ErrorOf([&] { return modbus_write_register(context, zv3::kAddressRegister, 248); }),
            EMBXILVAL);
  EXPECT_EQ(ErrorOf([&] { return modbus_write_register(context, zv3::kWiringRegister, 0); }),
            EMBXSFAIL);
  // And after all that the line is in step.
  EXPECT_EQ(modbus_read_registers(context, zv3::kWiringRegister, 1, words), 1);
  // The refused zero was not stored.
  EXPECT_EQ(words[0], 1);
}

TEST_F(SimLibmodbusTest, InjectedFaultsAreWhatLibmodbusSeesToo) {
  uint16_t word = 0;
  // The bad checksum is found by libmodbus itself, so this error is no exception reply, unlike the
  // busy one below, which is Modbus exception 6.
  ASSERT_EQ(sim.Command("crc on"), "ok");
  EXPECT_EQ(ErrorOf([&] { return modbus_read_registers(context, zv3::kFilterRegister, 1, &word); }),
            EMBBADCRC);
  ASSERT_EQ(sim.Command("clear"), "ok");
  ASSERT_EQ(sim.Command("exception 6 256"), "ok");
  EXPECT_EQ(ErrorOf([&] { return modbus_read_registers(context, zv3::kFilterRegister, 1, &word); }),
            EMBXSBUSY);
  ASSERT_EQ(sim.Command("exception off"), "ok");
  EXPECT_EQ(modbus_read_registers(context, zv3::kFilterRegister, 1, &word), 1);
}

}  // namespace

namespace {

// The same transmitter through the gateway, to libmodbus's TCP client:
// the values it reads are those its RTU client reads on the line.
class SimLibmodbusTcpTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(sim.ready());
    const int port = sim.ModbusTcpPort();
    ASSERT_GT(port, 0);
    tcp = modbus_new_tcp("127.0.0.1", port);
    rtu = modbus_new_rtu(sim.link().c_str(), 19200, 'E', 8, 1);
    ASSERT_NE(tcp, nullptr);
    ASSERT_NE(rtu, nullptr);
    for (modbus_t* context : {tcp, rtu}) {
      modbus_set_slave(context, kSlave);
      ASSERT_EQ(modbus_connect(context), 0) << modbus_strerror(errno);
      // Longer than on the line alone: the gateway must have time to give up on a silent unit and
      // send its exception, or libmodbus would report a time-out of its own.
      modbus_set_response_timeout(context, 5, 0);
    }
  }
  void TearDown() override {
    for (modbus_t* context : {tcp, rtu}) {
      if (context == nullptr) continue;
      modbus_close(context);
      modbus_free(context);
    }
  }

  // Port 0 lets the system choose a free port, which SetUp then asks the simulator for.
  SimProcess sim{{}, SimSetup{"", "", false, "127.0.0.1:0"}};
  modbus_t* tcp = nullptr;
  modbus_t* rtu = nullptr;
};

TEST_F(SimLibmodbusTcpTest, ReadsAndWritesThroughTheGatewayMatchTheLine) {
  // Counts from register 0 through both words of the serial number, the last ones compared.
  const int identityCount = zv3::kSerialNumberRegister + 2;
  uint16_t overTcp[identityCount] = {};
  uint16_t overRtu[identityCount] = {};
  ASSERT_EQ(modbus_read_input_registers(tcp, zv3::kIdentityRegister, identityCount, overTcp),
            identityCount)
      << modbus_strerror(errno);
  ASSERT_EQ(modbus_read_input_registers(rtu, zv3::kIdentityRegister, identityCount, overRtu),
            identityCount);
  EXPECT_EQ(std::memcmp(overTcp, overRtu, sizeof overTcp), 0);
  // 0x565A, the first two letters with 'Z' in the low byte. This pins the byte order, which
  // comparing the two clients alone would not.
  EXPECT_EQ(overTcp[0], uint16_t('V' << 8 | 'Z'));

  uint16_t measurement[zv3::kMeasurementCount] = {};
  ASSERT_EQ(modbus_read_input_registers(tcp, zv3::kMeasurementRegister, zv3::kMeasurementCount,
                                        measurement),
            zv3::kMeasurementCount);
  EXPECT_NEAR(modbus_get_float_cdab(measurement), 21.5, 0.05);

  // Written through the gateway, read back on the line.
  ASSERT_EQ(modbus_write_register(tcp, zv3::kFilterRegister, 7), 1) << modbus_strerror(errno);
  // Reading on both sides shows that the gateway and the line reach the same register.
  uint16_t filter = 0;
  ASSERT_EQ(modbus_read_registers(rtu, zv3::kFilterRegister, 1, &filter), 1);
  EXPECT_EQ(filter, 7);
  ASSERT_EQ(modbus_read_registers(tcp, zv3::kFilterRegister, 1, &filter), 1);
  EXPECT_EQ(filter, 7);
}

TEST_F(SimLibmodbusTcpTest, GatewayExceptionsAreLibmodbusErrors) {
  uint16_t word = 0;
  // Over TCP the slave number travels as the unit id. No transmitter has 9, so the gateway answers
  // with exception 11.
  modbus_set_slave(tcp, 9);
  errno = 0;
  EXPECT_EQ(modbus_read_registers(tcp, zv3::kFilterRegister, 1, &word), -1);
  EXPECT_EQ(errno, EMBXGTAR);
  // Back to a unit that answers, so that the next failure, exception 10, can come only from the
  // injected fault.
  modbus_set_slave(tcp, kSlave);
  ASSERT_EQ(sim.Command("gateway-fault nopath"), "ok");
  errno = 0;
  EXPECT_EQ(modbus_read_registers(tcp, zv3::kFilterRegister, 1, &word), -1);
  EXPECT_EQ(errno, EMBXGPATH);
  ASSERT_EQ(sim.Command("gateway-fault off"), "ok");
  // The same connection still works: neither exception made the gateway close it.
  EXPECT_EQ(modbus_read_registers(tcp, zv3::kFilterRegister, 1, &word), 1);
}

}  // namespace

namespace {

// The transmitter on its line behind a gateway of another make, to
// libmodbus's TCP client: the gateway the faults tests set beside the
// simulator's own is one that a client nobody here wrote reads through.
TEST(SimLibmodbusPymodbusTest, TheIdentityReadsThroughTheOtherGateway) {
  SimProcess sim;
  ASSERT_TRUE(sim.ready());
  // The gateway opens the simulator's link, so the simulator must be ready first. Being declared
  // later, it is also destroyed first, while the line still exists.
  PymodbusGatewayProcess gateway({sim.link()});
  ASSERT_TRUE(gateway.ready());
  modbus_t* tcp = modbus_new_tcp("127.0.0.1", gateway.Port());
  ASSERT_NE(tcp, nullptr);
  modbus_set_slave(tcp, kSlave);
  ASSERT_EQ(modbus_connect(tcp), 0) << modbus_strerror(errno);
  modbus_set_response_timeout(tcp, 10, 0);

  // The last two words are the serial number: 0xB721 and then 0x015F give 351 * 65536 + 46881 =
  // 23050017.
  const int identityCount = zv3::kSerialNumberRegister + 2;
  uint16_t identity[identityCount] = {};
  EXPECT_EQ(modbus_read_input_registers(tcp, zv3::kIdentityRegister, identityCount, identity),
            identityCount)
      << modbus_strerror(errno);
  char text[2 * zv3::kIdentityCount + 1] = {};
  for (int k = 0; k < zv3::kIdentityCount; ++k) {
    text[2 * k] = char(identity[k] & 0xFF);
    text[2 * k + 1] = char(identity[k] >> 8);
  }
  EXPECT_STREQ(text, "ZV3");
  EXPECT_EQ(identity[zv3::kFirmwareRegister], 0x0105);
  // The serial number, the low word first.
  EXPECT_EQ(uint32_t(identity[zv3::kSerialNumberRegister + 1]) << 16 |
                identity[zv3::kSerialNumberRegister],
            23050017u);
  // The client leaves before the gateway is stopped, so the exit status checked is that of a
  // gateway with no connection of this test's open.
  modbus_close(tcp);
  modbus_free(tcp);
  EXPECT_EQ(gateway.Stop(), 0);
}

}  // namespace
