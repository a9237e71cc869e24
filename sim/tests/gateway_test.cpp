// The gateway's side without sockets: Modbus TCP units cut from a stream,
// HOST:PORT, and what a request over TCP gets from the bus behind it.
#include <gtest/gtest.h>

#include "runtime/time_units.h"
#include "sim/bus.h"
#include "sim/control_commands.h"
#include "sim/gateway.h"
#include "sim/host_port.h"
#include "sim/mbap.h"
#include "transmitter/registers.h"
#include "transmitter/sensor_catalogue.h"

namespace {

using sim::Adu;

// The bus answers at unit ids 1 and 2, so id 9 below finds nobody.
constexpr size_t kUnits = 2;
// Lies between the two injected delays below: 50 ms is still in time, 250 ms is not.
constexpr int64_t kTimeoutUs = 200 * kUsPerMs;
constexpr int64_t kNowUs = 10 * kUsPerSecond;

// Register and count go high byte first, as Modbus sends them: ReadPdu(4, 0, 7) is 04 00 00 00 07.
std::vector<uint8_t> ReadPdu(uint8_t function, uint16_t first, uint16_t count) {
  return {function, uint8_t(first >> 8), uint8_t(first & 0xFF), uint8_t(count >> 8),
          uint8_t(count & 0xFF)};
}

TEST(MbapStreamTest, UnitsComeWholeHoweverTheStreamIsCut) {
  const Adu first = {0x1234, 7, ReadPdu(4, 0, 7)};
  const Adu second = {0x1235, 0, {6, 1, 0, 0, 9}};
  // Each unit is a 7-byte header and a 5-byte PDU, so the stream holds 24 bytes: 24 pieces of one
  // byte, or a single piece.
  std::vector<uint8_t> bytes = sim::EncodeAdu(first);
  const std::vector<uint8_t> more = sim::EncodeAdu(second);
  bytes.insert(bytes.end(), more.begin(), more.end());
  // A byte at a time, and both at once.
  for (const size_t piece : {size_t(1), bytes.size()}) {
    sim::MbapStream stream;
    std::vector<Adu> got;
    for (size_t at = 0; at < bytes.size(); at += piece) {
      stream.Receive(bytes.data() + at, std::min(piece, bytes.size() - at));
      // Next is called until it has nothing more, because one Receive can complete several units:
      // with the whole stream in one piece, both come out of the same call.
      for (Adu adu; stream.Next(adu);)
        got.push_back(adu);
    }
    ASSERT_EQ(got.size(), 2u) << "pieces of " << piece;
    EXPECT_EQ(got[0].transaction, first.transaction);
    EXPECT_EQ(got[0].unit, first.unit);
    EXPECT_EQ(got[0].pdu, first.pdu);
    EXPECT_EQ(got[1].transaction, second.transaction);
    EXPECT_EQ(got[1].pdu, second.pdu);
    EXPECT_EQ(stream.Broken(), "");
  }
}

TEST(MbapStreamTest, AHeaderOfAnotherProtocolBreaksTheStream) {
  struct Case {
    std::vector<uint8_t> header;
    const char* why;
  };
  // Bytes 2-3 are the protocol id and bytes 4-5 the length, which counts the unit id and the PDU:
  // 2 is a unit id with a bare function code, 254 one with the longest PDU of 253 bytes. Each row
  // is a header alone, so the verdict must come without waiting for a PDU.
  const Case cases[] = {
      {{0, 1, 0, 5, 0, 6, 1}, "protocol id 5, not Modbus's 0"},
      {{0, 1, 0, 0, 0, 1, 1}, "length 1, not 2-254"},
      {{0, 1, 0, 0, 0x01, 0x00, 1}, "length 256, not 2-254"},
  };
  for (const Case& c : cases) {
    sim::MbapStream stream;
    stream.Receive(c.header.data(), c.header.size());
    Adu adu;
    EXPECT_FALSE(stream.Next(adu));
    EXPECT_EQ(stream.Broken(), c.why);
    // Nothing after it is framed.
    const std::vector<uint8_t> good = sim::EncodeAdu({1, 1, ReadPdu(4, 0, 1)});
    // These bytes would make a whole unit on a new stream; after a bad header there is no telling
    // where the next unit starts.
    stream.Receive(good.data(), good.size());
    EXPECT_FALSE(stream.Next(adu));
  }
}

TEST(HostPortTest, AddressesAndPorts) {
  struct Case {
    const char* text;
    bool ok;
    const char* host;
    uint16_t port;
  };
  // A host with colons needs brackets, since in ::1:0 the port can't be told from the address. An
  // empty host is taken, but not empty brackets, and 65536 is one past the largest port.
  const Case cases[] = {
      {"127.0.0.1:0", true, "127.0.0.1", 0},
      {"localhost:1502", true, "localhost", 1502},
      {"[::1]:0", true, "::1", 0},
      {":502", true, "", 502},
      {"::1:0", false, "", 0},
      {"[::1]0", false, "", 0},
      {"[]:0", false, "", 0},
      {"127.0.0.1", false, "", 0},
      {"127.0.0.1:65536", false, "", 0},
      {"127.0.0.1:", false, "", 0},
  };
  for (const Case& c : cases) {
    sim::HostPort where;
    std::string why;
    EXPECT_EQ(sim::ParseHostPort(c.text, where, why), c.ok) << c.text;
    // A refused text must give a reason; the host and port of its row are fillers and are not
    // compared.
    if (!c.ok) {
      EXPECT_NE(why, "") << c.text;
      continue;
    }
    EXPECT_EQ(where.host, c.host);
    EXPECT_EQ(where.port, c.port);
  }
}

class GatewayTest : public ::testing::Test {
 protected:
  sim::Forwarded Forward(const Adu& request) {
    sim::GatewayTiming timing;
    timing.timeoutUs = kTimeoutUs;
    return sim::Forward(request, bus, faults, timing, kNowUs);
  }
  // No line is handed over here, so these commands reach the units on the bus but not the
  // gateway's faults.
  std::string Command(const std::string& line) {
    return sim::RunControlCommand(line, bus, kNowUs / kUsPerMs);
  }

  // Declared before the bus, which is constructed with it: members are initialised in the order of
  // their declaration.
  const SensorCatalogue catalogue;
  sim::Bus bus{sim::DeviceSettings(), kUnits, catalogue};
  sim::GatewayFaults faults;
};

TEST_F(GatewayTest, WhatARequestGets) {
  const std::vector<uint8_t> readSerial = ReadPdu(4, zv3::kSerialNumberRegister, 2);
  struct Case {
    const char* name;
    const char* command;  // on the bus first; "" none
    sim::GatewayPath path;
    uint8_t unit;
    std::vector<uint8_t> pdu;
    bool replies;
    uint8_t exception;  // of the gateway's own reply; 0: the unit's reply
    int64_t afterUs;    // from the request to the reply
  };
  const sim::GatewayPath forward = sim::GatewayPath::kForward;
  // Exception 11 says the target did not respond, 10 that there is no path to it. An unusable
  // reply counts as none, so a bad CRC or a cut reply also costs the whole time-out, while a
  // missing path is told at once. A unit's own exception is passed on like any other reply, hence
  // the 0.
  const Case cases[] = {
      {"a unit's reply", "", forward, 2, readSerial, true, 0, 0},
      {"a unit's exception", "", forward, 1, ReadPdu(4, 7, 1), true, 0, 0},
      {"no unit at the id", "", forward, 9, readSerial, true, 11, kTimeoutUs},
      {"a broadcast", "", forward, 0, {6, 1, 0, 0, 9}, false, 0, 0},
      {"a silent unit", "unit 1 silence on", forward, 1, readSerial, true, 11, kTimeoutUs},
      {"a bad CRC", "crc on", forward, 1, readSerial, true, 11, kTimeoutUs},
      {"a reply cut short", "cut 4", forward, 1, readSerial, true, 11, kTimeoutUs},
      {"a delay within the time-out", "delay 50", forward, 1, readSerial, true, 0, 50 * kUsPerMs},
      {"a delay past it", "delay 250", forward, 1, readSerial, true, 11, kTimeoutUs},
      {"the gateway's time-out", "", sim::GatewayPath::kTimeout, 1, readSerial, true, 11,
       kTimeoutUs},
      {"no path", "", sim::GatewayPath::kNoPath, 1, readSerial, true, 10, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The rows share one bus: without this, the silence of one row would still be on in the next.
    ASSERT_EQ(Command("clear"), "ok");
    if (*c.command != 0) {
      ASSERT_EQ(Command(c.command), "ok");
    }
    // Set for every row, since the clear above does not reach these faults.
    faults.path = c.path;
    const Adu request = {0x0102, c.unit, c.pdu};
    const sim::Forwarded out = Forward(request);
    ASSERT_EQ(out.reply.has_value(), c.replies);
    EXPECT_EQ(out.gatewayException, c.exception);
    if (!c.replies) continue;
    // The due time is on the clock of the request, so the row's wait is the difference: 50000 us
    // for the delay of 50 ms.
    EXPECT_EQ(out.dueUs - kNowUs, c.afterUs);
    EXPECT_EQ(out.reply->transaction, request.transaction);
    EXPECT_EQ(out.reply->unit, c.unit);
    if (c.exception != 0) {
      // An exception reply is the function code with its top bit set, then the code: function 4
      // with exception 11 gives 84 0B.
      EXPECT_EQ(out.reply->pdu, (std::vector<uint8_t>{uint8_t(c.pdu[0] | 0x80), c.exception}));
    } else {
      // The unit's own reply, without its address and CRC.
      ASSERT_TRUE(out.forwarded);
      const sim::Frame& rtu = out.outcome.reply;
      // Drops one address byte in front and two CRC bytes behind: the 9-byte RTU reply to a read
      // of two registers leaves a PDU of 6.
      EXPECT_EQ(out.reply->pdu, std::vector<uint8_t>(rtu.bytes + 1, rtu.bytes + rtu.size - 2));
    }
  }
}

TEST_F(GatewayTest, ARequestNotPassedOnIsNotCarriedOut) {
  // Function 6 writes a single register, here the value 9.
  const std::vector<uint8_t> writeFilter = {6, uint8_t(zv3::kFilterRegister >> 8),
                                            uint8_t(zv3::kFilterRegister & 0xFF), 0, 9};
  faults.path = sim::GatewayPath::kTimeout;
  EXPECT_FALSE(Forward({1, 1, writeFilter}).forwarded);
  faults.path = sim::GatewayPath::kForward;
  // Read back over the working path, so the register itself shows whether the write got through.
  const sim::Forwarded read = Forward({2, 1, ReadPdu(3, zv3::kFilterRegister, 1)});
  ASSERT_EQ(read.outcome.readCount, 1);
  // Proves something only while the filter's starting value is not 9; a new default of 9 would
  // fail here.
  EXPECT_NE(read.outcome.readWords[0], 9);
  // A broadcast reaches the bus, which carries none out, and nobody answers.
  const sim::Forwarded broadcast = Forward({3, 0, writeFilter});
  EXPECT_TRUE(broadcast.forwarded);
  EXPECT_EQ(broadcast.outcome.drop, sim::DropReason::kBroadcast);
  EXPECT_FALSE(broadcast.reply);
}

// The line of a simulator with a gateway, as the control commands reach it.
class GatewayLine : public sim::LineControl {
 public:
  bool Unplug(uint32_t, bool) override { return false; }
  void Echo(bool) override {}
  void Latency(uint32_t) override {}
  // The commands change the faults of this object, not those of the fixture, so the test looks at
  // line.faults.
  sim::GatewayFaults* Gateway() override { return &faults; }
  sim::GatewayFaults faults;
};

TEST_F(GatewayTest, GatewayFaultCommands) {
  GatewayLine line;
  auto run = [&](const std::string& text) {
    return sim::RunControlCommand(text, bus, kNowUs / kUsPerMs, &line);
  };
  struct Case {
    const char* kind;
    // Null for the two kinds that choose a path instead of setting a flag.
    bool sim::GatewayFaults::*flag;
    sim::GatewayPath path;
  };
  const Case cases[] = {
      {"timeout", nullptr, sim::GatewayPath::kTimeout},
      {"nopath", nullptr, sim::GatewayPath::kNoPath},
      {"stale", &sim::GatewayFaults::staleNext, sim::GatewayPath::kForward},
      {"split", &sim::GatewayFaults::split, sim::GatewayPath::kForward},
      {"close", &sim::GatewayFaults::closeNext, sim::GatewayPath::kForward},
      {"single", &sim::GatewayFaults::singleClient, sim::GatewayPath::kForward},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    ASSERT_EQ(run(std::string("gateway-fault ") + c.kind), "ok");
    // The kinds with a flag must leave the path at kForward.
    EXPECT_EQ(line.faults.path, c.path);
    if (c.flag != nullptr) {
      EXPECT_TRUE(line.faults.*c.flag);
    }
    ASSERT_EQ(run("gateway-fault off"), "ok");
    // Compared whole with a fresh object, so off must reset the path and the flags alike, and each
    // row starts without faults.
    EXPECT_EQ(line.faults, sim::GatewayFaults());
  }
  ASSERT_EQ(run("gateway-fault split"), "ok");
  // Aimed at one unit, clear leaves the gateway alone; unaimed it does not.
  ASSERT_EQ(run("unit 1 clear"), "ok");
  EXPECT_TRUE(line.faults.split);
  ASSERT_EQ(run("clear"), "ok");
  EXPECT_FALSE(line.faults.split);

  EXPECT_EQ(run("gateway-fault sideways"),
            "error gateway-fault takes timeout, nopath, stale, split, close, single or off");
  EXPECT_EQ(run("unit 1 gateway-fault split"),
            "error gateway-fault is the line's and takes no unit");
  // The same command that run accepts above: without a LineControl there is no gateway to set it
  // on.
  EXPECT_EQ(Command("gateway-fault split"), "error gateway-fault needs --modbus-tcp");
}

}  // namespace
