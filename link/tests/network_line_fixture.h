// The master on a platform line behind the network, against a scripted
// peer of the test's own.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "link/modbus_master.h"
#include "link/platform_line.h"
#include "link/tests/loopback_server.h"
#include "tests/support/modbus_frames.h"
#include "tests/support/stopwatch.h"

namespace network_test {

constexpr uint8_t kSlave = 1;
constexpr uint32_t kRate = 19200;
constexpr uint8_t kEven = 2;
// A short allowance: a reply the script holds back is given up soon.
constexpr uint32_t kAllowanceMs = 50;
// Reads of input registers 0 and 1, as the master sends them.
constexpr uint16_t kFirst = 0;
constexpr uint16_t kCount = 2;
const Bytes kReadRequest = WithCrc({kSlave, 4, 0, 0, 0, 2});
constexpr size_t kRtuRequestSize = 8;

inline NetworkOptions TestOptions() {
  NetworkOptions options;
  options.replyAllowanceMs = kAllowanceMs;
  return options;
}

class NetworkLineTest : public ::testing::Test {
 protected:
  // The line of `kind`, opened at `server` and set up.
  void OpenAt(const LoopbackServer& server, LineKind kind) {
    line = MakePlatformLine(kind, TestOptions());
    master = std::make_unique<ModbusMaster>(*line);
    ASSERT_TRUE(master->Open(server.Address(kind))) << line->LastError().kind;
    ASSERT_TRUE(master->Configure(kRate, kEven));
  }

  // Reads registers 0 and 1: whether they came, and as what.
  bool Read(uint16_t (&words)[kCount]) {
    words[0] = words[1] = 0;
    return master->ReadInputRegisters(kSlave, kFirst, kCount, words);
  }
  RequestFailure::Kind Failure() const { return master->LastFailure().kind; }

  std::unique_ptr<Line> line;
  std::unique_ptr<ModbusMaster> master;
};

}  // namespace network_test
