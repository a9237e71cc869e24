// Our master against libmodbus as an RTU server: an implementation of the
// protocol that nobody here wrote.
#include <gtest/gtest.h>
#include <modbus/modbus.h>

#include <thread>

#include "link/modbus_master.h"
#include "link/serial_line.h"
#include "tests/support/pty_link.h"

namespace {

constexpr int kSlave = 17;
// Covers the block 784 to 803 used below and makes 1100 the first address outside the map.
constexpr int kHoldingCount = 1100;
constexpr int kInputCount = 40;

// A libmodbus server on one end of the cable that answers `requests`
// requests from its own register mapping.
class LibmodbusServer {
 public:
  LibmodbusServer(const std::string& path, int requests) {
    mapping_ = modbus_mapping_new(0, 0, kHoldingCount, kInputCount);
    // The two tables share no value: input registers hold 1 to 118, holding registers start at
    // 0x1000. A read from the wrong table therefore shows up.
    for (int i = 0; i < kInputCount; ++i)
      mapping_->tab_input_registers[i] = uint16_t(3 * i + 1);
    for (int i = 0; i < kHoldingCount; ++i)
      mapping_->tab_registers[i] = uint16_t(0x1000 + i);
    context_ = modbus_new_rtu(path.c_str(), 19200, 'E', 8, 1);
    modbus_set_slave(context_, kSlave);
    if (getenv("ZV3_MODBUS_DEBUG")) modbus_set_debug(context_, 1);
    connected_ = modbus_connect(context_) == 0;
    // A request that never comes ends modbus_receive after 5 seconds, so Finish cannot hang when
    // the master sends fewer than expected.
    modbus_set_indication_timeout(context_, 5, 0);
    // Started last, because Serve uses the mapping and the context without a lock. `requests` is
    // captured by value, since the parameter is gone once the constructor returns.
    if (connected_) thread_ = std::thread([this, requests] { Serve(requests); });
  }

  ~LibmodbusServer() {
    // The thread must have ended before the context and mapping it uses are freed.
    Finish();
    modbus_close(context_);
    modbus_free(context_);
    modbus_mapping_free(mapping_);
  }

  bool connected() const { return connected_; }
  // After Finish, the mapping is the server's alone no longer.
  void Finish() {
    // The check lets the destructor call this again after a test has, and covers a server that
    // never connected.
    if (thread_.joinable()) thread_.join();
  }
  const modbus_mapping_t& mapping() const { return *mapping_; }

 private:
  // Counts whatever is received, including requests for another slave and those answered with an
  // exception, so a test passes the exact number it will send.
  void Serve(int requests) {
    uint8_t query[MODBUS_RTU_MAX_ADU_LENGTH];
    for (int i = 0; i < requests; ++i) {
      const int length = modbus_receive(context_, query);
      if (length < 0) return;
      if (length > 0) modbus_reply(context_, query, length, mapping_);  // 0: not for this slave
    }
  }

  modbus_mapping_t* mapping_ = nullptr;
  modbus_t* context_ = nullptr;
  bool connected_ = false;
  std::thread thread_;
};

class LibmodbusInteropTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(cable.ok());
    ASSERT_TRUE(master.Open(cable.path(0).c_str()));
    master.Configure(19200, EVENPARITY);
  }

  PtyLink cable;
  SerialLine serialLine;
  ModbusMaster master{serialLine};
};

TEST_F(LibmodbusInteropTest, ReadsSeeTheServersRegisters) {
  LibmodbusServer server(cable.path(1), 3);
  ASSERT_TRUE(server.connected());
  uint16_t input[7] = {};
  uint16_t holding[20] = {};
  uint16_t one = 0;
  EXPECT_TRUE(master.ReadInputRegisters(kSlave, 0, 7, input));
  EXPECT_TRUE(master.ReadHoldingRegisters(kSlave, 784, 20, holding));
  EXPECT_TRUE(master.ReadInputRegisters(kSlave, 32, 1, &one));
  // Joining the thread first means the mapping is compared without racing the server.
  server.Finish();
  for (int i = 0; i < 7; ++i)
    EXPECT_EQ(input[i], server.mapping().tab_input_registers[i]);
  for (int i = 0; i < 20; ++i)
    EXPECT_EQ(holding[i], server.mapping().tab_registers[784 + i]);
  EXPECT_EQ(one, server.mapping().tab_input_registers[32]);
}

TEST_F(LibmodbusInteropTest, WritesLandInTheServersRegisters) {
  LibmodbusServer server(cable.path(1), 2);
  ASSERT_TRUE(server.connected());
  // These values start at 0xC300, far above the initial 0x1000 to 0x144B, so a register that was
  // not written cannot pass.
  uint16_t table[20];
  for (int i = 0; i < 20; ++i)
    table[i] = uint16_t(0xC300 + 7 * i);
  EXPECT_TRUE(master.WriteSingleRegister(kSlave, 256, 12));
  EXPECT_TRUE(master.WriteMultipleRegisters(kSlave, 784, 20, table));
  server.Finish();
  EXPECT_EQ(server.mapping().tab_registers[256], 12);
  for (int i = 0; i < 20; ++i)
    EXPECT_EQ(server.mapping().tab_registers[784 + i], table[i]);
  // The neighbours on both sides of 784 to 803 keep their initial values, which shows that the
  // block neither starts early nor runs over.
  EXPECT_EQ(server.mapping().tab_registers[783], 0x1000 + 783);
  EXPECT_EQ(server.mapping().tab_registers[804], 0x1000 + 804);
}

TEST_F(LibmodbusInteropTest, ServerExceptionsAreFailuresAndLeaveWordsAlone) {
  LibmodbusServer server(cable.path(1), 2);
  ASSERT_TRUE(server.connected());
  uint16_t words[4] = {9, 9, 9, 9};
  EXPECT_FALSE(master.ReadHoldingRegisters(kSlave, kHoldingCount, 4, words));  // outside the map
  EXPECT_EQ(words[0], 9);
  // The line is in step afterwards.
  EXPECT_TRUE(master.ReadHoldingRegisters(kSlave, 0, 4, words));
  // Register 3 was filled with 0x1000 + 3, so the last word tells fresh data from the nines.
  EXPECT_EQ(words[3], 0x1003);
}

}  // namespace
