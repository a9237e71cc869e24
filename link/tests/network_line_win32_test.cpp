// The lines behind the network on winsock, under Wine: why a connect
// fails, as Windows says it, and a transmitter over the Modbus TCP line
// against the native simulator serving as a gateway (GATEWAY_PORT_FILE).
// clang-format off
#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>
// clang-format on

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "config/tests/sim_control.h"
#include "config/tests/wine_paths.h"
#include "link/modbus_protocol.h"
#include "link/tcp_socket.h"
#include "tests/support/bound_socket_win32.h"
#include "transmitter/transmitter.h"

namespace {

constexpr uint32_t kConnectTimeoutMs = 3000;
constexpr uint32_t kShortTimeoutMs = 200;
constexpr uint32_t kSerialNumber = 23050017;
constexpr char kLoopback[] = "127.0.0.1";

struct CodeCase {
  int code;
  PortError::Kind kind;
};

TEST(TcpSocketWin32Errors, ConnectAndResolverFailuresTellWhatBecameOfTheServer) {
  const CodeCase connects[] = {
      {WSAECONNREFUSED, PortError::kRefused},
      {WSAENETUNREACH, PortError::kUnreachable},
      {WSAEHOSTUNREACH, PortError::kUnreachable},
      {WSAETIMEDOUT, PortError::kTimedOut},
      {WSAEACCES, PortError::kOther},
  };
  for (const CodeCase& each : connects) {
    EXPECT_EQ(tcp_socket::ConnectError(each.code).kind, each.kind) << each.code;
    EXPECT_EQ(tcp_socket::ConnectError(each.code).code, each.code);
  }
  const CodeCase resolves[] = {
      {WSAHOST_NOT_FOUND, PortError::kNameNotFound},
      {WSANO_DATA, PortError::kNameNotFound},
      {WSATRY_AGAIN, PortError::kNameNotFound},
      {WSA_NOT_ENOUGH_MEMORY, PortError::kOther},
  };
  for (const CodeCase& each : resolves)
    EXPECT_EQ(tcp_socket::ResolveError(each.code, each.code).kind, each.kind) << each.code;
}

TEST(TcpSocketWin32Connect, APortWithoutAListenerRefuses) {
  BoundSocket closed;
  ASSERT_TRUE(closed.bound);
  TcpSocket socket;
  EXPECT_FALSE(socket.Connect(kLoopback, closed.port, kConnectTimeoutMs));
  EXPECT_EQ(socket.LastError().kind, PortError::kRefused);
  EXPECT_EQ(socket.LastError().code, WSAECONNREFUSED);
}

TEST(TcpSocketWin32Connect, ANameThatDoesNotExistIsNotFound) {
  TcpSocket socket;
  EXPECT_FALSE(socket.Connect("nosuch.invalid", 502, kConnectTimeoutMs));
  EXPECT_EQ(socket.LastError().kind, PortError::kNameNotFound);
}

TEST(TcpSocketWin32Connect, AListenerThatTakesNoMoreConnectionsTimesOut) {
  // Its queue is full with the first connection: the next one's SYN is
  // dropped, and no answer comes within the time-out.
  BoundSocket full(0);
  ASSERT_TRUE(full.bound);
  TcpSocket first;
  ASSERT_TRUE(first.Connect(kLoopback, full.port, kConnectTimeoutMs));
  TcpSocket second;
  EXPECT_FALSE(second.Connect(kLoopback, full.port, kShortTimeoutMs));
  EXPECT_EQ(second.LastError().kind, PortError::kTimedOut);
  EXPECT_EQ(second.LastError().code, WSAETIMEDOUT);
}

// The native simulator as a Modbus TCP gateway, started by the session.
class GatewayWin32Test : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(control.connected());
    std::ifstream file(WindowsPath(GATEWAY_PORT_FILE));
    int port = 0;
    ASSERT_TRUE(file >> port);
    ASSERT_TRUE(control.Restore());
    ASSERT_EQ(control.Command("gateway-fault off"), "ok");
    const LineAddress address{LineKind::kModbusTcp, "", kLoopback, uint16_t(port)};
    ASSERT_TRUE(transmitter.Open(address)) << transmitter.PortState().kind;
    ASSERT_TRUE(transmitter.Configure(19200, 2, 1));
  }
  void TearDown() override { control.Command("gateway-fault off"); }

  bool ReadsSerialNumber() {
    uint32_t serialNumber = 0;
    return transmitter.ReadSerialNumber(serialNumber) && serialNumber == kSerialNumber;
  }

  SimControl control{GATEWAY_CONTROL_PORT_FILE, GATEWAY_LOG};
  Transmitter transmitter;
};

TEST_F(GatewayWin32Test, ATransmitterBehindAGatewayAnswersAndItsFaultsCostOneRequest) {
  const char* identity = transmitter.ReadIdentity();
  ASSERT_NE(identity, nullptr) << transmitter.LastFailure().kind;
  EXPECT_STREQ(identity, "ZV3");
  // Replies a byte per segment, and one after a stale one.
  for (const char* fault : {"split", "stale"}) {
    SCOPED_TRACE(fault);
    ASSERT_EQ(control.Command(std::string("gateway-fault ") + fault), "ok");
    EXPECT_TRUE(ReadsSerialNumber()) << transmitter.LastFailure().kind;
    ASSERT_EQ(control.Command("gateway-fault off"), "ok");
  }
  // A closed connection fails its request, and the next connects again.
  ASSERT_EQ(control.Command("gateway-fault close"), "ok");
  EXPECT_FALSE(ReadsSerialNumber());
  EXPECT_EQ(transmitter.LastFailure().kind, RequestFailure::kPortGone);
  EXPECT_EQ(transmitter.PortState().kind, PortError::kGone);
  EXPECT_TRUE(ReadsSerialNumber()) << transmitter.LastFailure().kind;
  // The gateway's own exception.
  ASSERT_EQ(control.Command("gateway-fault nopath"), "ok");
  EXPECT_FALSE(ReadsSerialNumber());
  EXPECT_EQ(transmitter.LastFailure().kind, RequestFailure::kException);
  EXPECT_EQ(transmitter.LastFailure().exceptionCode, modbus::kGatewayPathUnavailable);
}

}  // namespace
