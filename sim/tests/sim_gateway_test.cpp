// The real zv3sim program as a Modbus TCP gateway, against a client of the
// test's own: raw sockets and MBAP framing written here, so that what the
// gateway sends is read as any client reads it.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "sim/tests/sim_process.h"
#include "transmitter/registers.h"

namespace {

using Bytes = std::vector<uint8_t>;

constexpr int kReplyWaitMs = 10000;
constexpr int kLogWaitMs = 10000;
constexpr char kGatewayTimeoutMs[] = "300";
constexpr uint8_t kUnit = 1;
constexpr uint8_t kNoUnit = 9;
constexpr size_t kHeaderSize = 7;

struct Unit {
  uint16_t transaction = 0;
  uint8_t unit = 0;
  Bytes pdu;
};

Bytes ReadPdu(uint8_t function, uint16_t first, uint16_t count) {
  return {function, uint8_t(first >> 8), uint8_t(first & 0xFF), uint8_t(count >> 8),
          uint8_t(count & 0xFF)};
}

// The sensor table: a long reply, whose bytes split take a while.
const Bytes kReadTable = ReadPdu(3, zv3::kSensorTableRegister, zv3::kSensorTableCount);

// One client connection, with the framing of Modbus TCP.
class Client {
 public:
  Client(int port, const char* host = "127.0.0.1", int family = AF_INET) {
    fd = socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_storage address = {};
    socklen_t length;
    if (family == AF_INET6) {
      auto& in6 = reinterpret_cast<sockaddr_in6&>(address);
      in6.sin6_family = AF_INET6;
      in6.sin6_port = htons(uint16_t(port));
      inet_pton(AF_INET6, host, &in6.sin6_addr);
      length = sizeof in6;
    } else {
      auto& in = reinterpret_cast<sockaddr_in&>(address);
      in.sin_family = AF_INET;
      in.sin_port = htons(uint16_t(port));
      inet_pton(AF_INET, host, &in.sin_addr);
      length = sizeof in;
    }
    if (fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&address), length) != 0) {
      close(fd);
      fd = -1;
    }
  }
  ~Client() {
    if (fd >= 0) close(fd);
  }
  bool connected() const { return fd >= 0; }

  bool Send(uint16_t transaction, uint8_t unit, const Bytes& pdu) {
    const uint16_t length = uint16_t(pdu.size() + 1);
    Bytes bytes = {uint8_t(transaction >> 8), uint8_t(transaction & 0xFF), 0,   0,
                   uint8_t(length >> 8),      uint8_t(length & 0xFF),      unit};
    bytes.insert(bytes.end(), pdu.begin(), pdu.end());
    return send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) == ssize_t(bytes.size());
  }

  enum class Got { kUnit, kClosed, kNothing };
  // The next whole unit; `reads`: how many reads it came in.
  Got Read(Unit& unit, int* reads = nullptr) {
    while (!Whole()) {
      pollfd entry = {fd, POLLIN, 0};
      if (poll(&entry, 1, kReplyWaitMs) != 1) return Got::kNothing;
      uint8_t buffer[512];
      const ssize_t got = recv(fd, buffer, sizeof buffer, 0);
      if (got <= 0) return Got::kClosed;
      pending.insert(pending.end(), buffer, buffer + got);
      ++readsSoFar;
    }
    const size_t total = kHeaderSize - 1 + size_t(pending[4] << 8 | pending[5]);
    unit.transaction = uint16_t(pending[0] << 8 | pending[1]);
    unit.unit = pending[6];
    unit.pdu.assign(pending.begin() + kHeaderSize, pending.begin() + long(total));
    pending.erase(pending.begin(), pending.begin() + long(total));
    if (reads != nullptr) *reads = readsSoFar;
    readsSoFar = pending.empty() ? 0 : 1;
    return Got::kUnit;
  }

 private:
  bool Whole() const {
    return pending.size() >= kHeaderSize &&
           pending.size() >= kHeaderSize - 1 + size_t(pending[4] << 8 | pending[5]);
  }
  int fd = -1;
  Bytes pending;
  int readsSoFar = 0;
};

char HexDigit(unsigned value) { return "0123456789abcdef"[value & 0xF]; }

std::string TransactionText(uint16_t id) {
  return {HexDigit(id >> 12), HexDigit(id >> 8), HexDigit(id >> 4), HexDigit(id)};
}

// "reply 0101", "exception 11 0101", "reply 0101 in pieces", "closed".
std::string Seen(const Unit& unit, int reads) {
  if (!unit.pdu.empty() && (unit.pdu[0] & 0x80) && unit.pdu.size() == 2)
    return "exception " + std::to_string(unit.pdu[1]) + " " + TransactionText(unit.transaction);
  return "reply " + TransactionText(unit.transaction) + (reads > 1 ? " in pieces" : "");
}

// What the client sees of its request `transaction`, up to its reply.
std::string SeenUpTo(Client& client, uint16_t transaction) {
  std::string seen;
  for (;;) {
    Unit unit;
    int reads = 0;
    const Client::Got got = client.Read(unit, &reads);
    if (got != Client::Got::kUnit) {
      seen += (seen.empty() ? "" : ", ") +
              std::string(got == Client::Got::kClosed ? "closed" : "nothing");
      return seen;
    }
    seen += (seen.empty() ? "" : ", ") + Seen(unit, reads);
    if (unit.transaction == transaction) return seen;
  }
}

class SimGatewayTest : public ::testing::Test {
 protected:
  SimProcess sim{{"--units", "2", "--gateway-timeout", kGatewayTimeoutMs},
                 SimSetup{"", "", false, "127.0.0.1:0"}};
};

TEST_F(SimGatewayTest, EachGatewayFaultAsTheClientSeesIt) {
  ASSERT_TRUE(sim.ready());
  const int port = sim.ModbusTcpPort();
  ASSERT_GT(port, 0);
  struct Case {
    const char* kind;
    const char* first;   // what the first client sees of its request 0101
    const char* second;  // and a second client, connected since, of its 0201
  };
  const Case cases[] = {
      {"off", "reply 0101", "reply 0201"},
      {"timeout", "exception 11 0101", "exception 11 0201"},
      {"nopath", "exception 10 0101", "exception 10 0201"},
      // The reply to 0100, the request before, comes first.
      {"stale", "reply 0100, reply 0101", "reply 0201"},
      {"split", "reply 0101 in pieces", "reply 0201 in pieces"},
      {"close", "closed", "reply 0201"},
      {"single", "reply 0101", "closed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    Client first(port);
    ASSERT_TRUE(first.connected());
    ASSERT_TRUE(first.Send(0x0100, kUnit, kReadTable));
    ASSERT_EQ(SeenUpTo(first, 0x0100), "reply 0100");
    ASSERT_EQ(sim.Command(std::string("gateway-fault ") + c.kind), "ok");
    Client second(port);
    ASSERT_TRUE(second.connected());
    ASSERT_TRUE(first.Send(0x0101, kUnit, kReadTable));
    EXPECT_EQ(SeenUpTo(first, 0x0101), c.first);
    // Refused at once, its request may not even be taken.
    second.Send(0x0201, kUnit, kReadTable);
    EXPECT_EQ(SeenUpTo(second, 0x0201), c.second);
    ASSERT_EQ(sim.Command("gateway-fault off"), "ok");
  }
}

TEST_F(SimGatewayTest, TheUnitIdReachesThatUnitAndNoUnitIsATimeout) {
  ASSERT_TRUE(sim.ready());
  Client client(sim.ModbusTcpPort());
  ASSERT_TRUE(client.connected());
  const Bytes readSerial = ReadPdu(4, zv3::kSerialNumberRegister, 2);
  for (uint8_t unit : {uint8_t(1), uint8_t(2)}) {
    ASSERT_TRUE(client.Send(0x7000 + unit, unit, readSerial));
    Unit reply;
    ASSERT_EQ(client.Read(reply), Client::Got::kUnit);
    EXPECT_EQ(reply.transaction, 0x7000 + unit);
    EXPECT_EQ(reply.unit, unit);
    // Function, byte count, the serial number low word first: the units
    // count up from the first's.
    ASSERT_EQ(reply.pdu.size(), 6u);
    const uint32_t low = uint32_t(reply.pdu[2] << 8 | reply.pdu[3]);
    const uint32_t high = uint32_t(reply.pdu[4] << 8 | reply.pdu[5]);
    EXPECT_EQ(high << 16 | low, 23050017u + unit - 1) << "unit " << int(unit);
  }
  ASSERT_TRUE(client.Send(0x7009, kNoUnit, readSerial));
  EXPECT_EQ(SeenUpTo(client, 0x7009), "exception 11 7009");
  // A broadcast is answered by none: the next request's reply is the next seen.
  ASSERT_TRUE(client.Send(0x7100, 0, {6, 1, 0, 0, 5}));
  ASSERT_TRUE(client.Send(0x7101, kUnit, readSerial));
  EXPECT_EQ(SeenUpTo(client, 0x7101), "reply 7101");
  // Logged as requests from the line are, the unit id as the slave.
  EXPECT_TRUE(sim.AwaitLog(
      [](const std::vector<std::string>& lines) {
        for (const std::string& line : lines) {
          if (LogField(line, "dir") == "rx" && LogField(line, "transaction") == "28681" &&
              LogField(line, "slave") == "9")
            return true;
        }
        return false;
      },
      kLogWaitMs));
}

TEST_F(SimGatewayTest, SeveralClientsAreServedInTheOrderTheirRequestsCame) {
  ASSERT_TRUE(sim.ready());
  Client slow(sim.ModbusTcpPort());
  Client quick(sim.ModbusTcpPort());
  ASSERT_TRUE(slow.connected() && quick.connected());
  // The first waits out the gateway's time-out; the second's comes after it.
  ASSERT_TRUE(slow.Send(0x0001, kNoUnit, kReadTable));
  ASSERT_TRUE(sim.AwaitLog(
      [](const std::vector<std::string>& lines) {
        for (const std::string& line : lines) {
          if (LogField(line, "dir") == "rx" && LogField(line, "transaction") == "1") return true;
        }
        return false;
      },
      kLogWaitMs));
  ASSERT_TRUE(quick.Send(0x0002, kUnit, kReadTable));
  EXPECT_EQ(SeenUpTo(quick, 0x0002), "reply 0002");
  EXPECT_EQ(SeenUpTo(slow, 0x0001), "exception 11 0001");
  std::vector<std::string> replies;
  for (const std::string& line : sim.LogLines()) {
    if (LogField(line, "dir") == "tx") replies.push_back(LogField(line, "transaction"));
  }
  EXPECT_EQ(replies, (std::vector<std::string>{"1", "2"}));
}

// Whether this machine has the IPv6 loopback address (a container may not).
bool HasIpv6Loopback() {
  const int probe = socket(AF_INET6, SOCK_STREAM, 0);
  if (probe < 0) return false;
  sockaddr_in6 address = {};
  address.sin6_family = AF_INET6;
  address.sin6_addr = in6addr_loopback;
  const bool bound = bind(probe, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  close(probe);
  return bound;
}

TEST(SimGatewayIpv6Test, AnIpv6AddressInBrackets) {
  if (!HasIpv6Loopback()) GTEST_SKIP() << "no IPv6 loopback address on this machine";
  SimProcess sim({}, SimSetup{"", "", false, "[::1]:0"});
  ASSERT_TRUE(sim.ready());
  Client client(sim.ModbusTcpPort(), "::1", AF_INET6);
  ASSERT_TRUE(client.connected());
  ASSERT_TRUE(client.Send(0x0042, kUnit, kReadTable));
  EXPECT_EQ(SeenUpTo(client, 0x0042), "reply 0042");
}

}  // namespace
