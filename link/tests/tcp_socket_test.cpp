// The platform's TCP socket: why a connect fails, as the system says it.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "link/monotonic_clock.h"
#include "link/tcp_socket.h"
#include "tests/support/stopwatch.h"

namespace {

// The loopback connects that use this are accepted or refused at once, so it only bounds how long
// a broken test hangs.
constexpr uint32_t kConnectTimeoutMs = 3000;
// Short, for a connect that is bound to time out.
constexpr uint32_t kShortTimeoutMs = 200;

// An errno value from a failed connect and the kind it has to be reported as.
struct CodeCase {
  int code;
  PortError::Kind kind;
};

TEST(TcpSocketErrors, ConnectFailuresTellWhatBecameOfTheServer) {
  const CodeCase cases[] = {
      {ECONNREFUSED, PortError::kRefused},
      {ENETUNREACH, PortError::kUnreachable},
      {EHOSTUNREACH, PortError::kUnreachable},
      {ETIMEDOUT, PortError::kTimedOut},
      {EACCES, PortError::kOther},
  };
  for (const CodeCase& each : cases) {
    const PortError error = tcp_socket::ConnectError(each.code);
    EXPECT_EQ(error.kind, each.kind) << each.code;
    // The system's code is kept beside the kind, because the kind alone merges cases: ENETUNREACH
    // and EHOSTUNREACH both give kUnreachable.
    EXPECT_EQ(error.code, each.code);
  }
}

// The first argument is a getaddrinfo result, the second the errno that goes with it.
TEST(TcpSocketErrors, ResolverFailuresAreUnknownNamesUnlessTheSystemFailed) {
  EXPECT_EQ(tcp_socket::ResolveError(EAI_NONAME, 0).kind, PortError::kNameNotFound);
  EXPECT_EQ(tcp_socket::ResolveError(EAI_AGAIN, 0).kind, PortError::kNameNotFound);
  // EAI_SYSTEM only says that the reason is in errno, so the error has to carry EMFILE and not the
  // resolver's own code.
  const PortError system = tcp_socket::ResolveError(EAI_SYSTEM, EMFILE);
  EXPECT_EQ(system.kind, PortError::kOther);
  EXPECT_EQ(system.code, EMFILE);
}

// A socket of the loopback address, bound at a free port.
class BoundSocket {
 public:
  // A negative backlog leaves the socket bound but not listening; zero or more makes it listen.
  // Failure shows only in `bound`, so a test checks that before it uses `port`.
  explicit BoundSocket(int backlog = -1) {
    fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The port stays zero, which lets bind pick a free one; getsockname then writes the chosen
    // port back into the same structure.
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // The chain stops at the first call that fails, and its order matters: the port is known only
    // after bind.
    bound = fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
            (backlog < 0 || listen(fd, backlog) == 0) &&
            getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0;
    port = ntohs(address.sin_port);
  }
  ~BoundSocket() {
    if (fd >= 0) close(fd);
  }
  int fd;
  bool bound;
  uint16_t port;
};

TEST(TcpSocketConnect, APortWithoutAListenerRefuses) {
  // Bound and not listening: nobody else takes the port meanwhile.
  BoundSocket closed;
  ASSERT_TRUE(closed.bound);
  TcpSocket socket;
  EXPECT_FALSE(socket.Connect("127.0.0.1", closed.port, kConnectTimeoutMs));
  EXPECT_EQ(socket.LastError().kind, PortError::kRefused);
  EXPECT_EQ(socket.LastError().code, ECONNREFUSED);
  EXPECT_FALSE(socket.IsOpen());
}

TEST(TcpSocketConnect, ANameThatDoesNotExistIsNotFound) {
  TcpSocket socket;
  // The .invalid domain is reserved and never resolves, so the port number plays no part.
  EXPECT_FALSE(socket.Connect("nosuch.invalid", 502, kConnectTimeoutMs));
  EXPECT_EQ(socket.LastError().kind, PortError::kNameNotFound);
}

TEST(TcpSocketConnect, AListenerThatTakesNoMoreConnectionsTimesOut) {
  // Its queue of one is full with the first connection: the kernel drops
  // the next one's SYN, and the connect waits for a SYN-ACK that does not
  // come within the time-out.
  BoundSocket full(0);
  ASSERT_TRUE(full.bound);
  TcpSocket first;
  // The kernel completes this handshake without an accept. `first` has to stay open, since its
  // unaccepted connection is what fills the queue.
  ASSERT_TRUE(first.Connect("127.0.0.1", full.port, kConnectTimeoutMs));
  TcpSocket second;
  EXPECT_FALSE(second.Connect("127.0.0.1", full.port, kShortTimeoutMs));
  EXPECT_EQ(second.LastError().kind, PortError::kTimedOut);
}

TEST(TcpSocketConnect, IPv6LoopbackConnects) {
  const int fd = socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(fd, 0);
  sockaddr_in6 address = {};
  address.sin6_family = AF_INET6;
  address.sin6_addr = in6addr_loopback;
  socklen_t length = sizeof address;
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    // GTEST_SKIP returns from the test, so the descriptor is closed before it.
    close(fd);
    GTEST_SKIP() << "no IPv6 loopback here";
  }
  ASSERT_EQ(listen(fd, 1), 0);
  ASSERT_EQ(getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length), 0);
  TcpSocket socket;
  EXPECT_TRUE(socket.Connect("::1", ntohs(address.sin6_port), kConnectTimeoutMs))
      << socket.LastError().kind;
  close(fd);
}

TEST(TcpSocketTransfer, AReceiveWaitsUntilItsDeadlineAndAPeerThatClosesIsGone) {
  BoundSocket listener(1);
  ASSERT_TRUE(listener.bound);
  TcpSocket socket;
  ASSERT_TRUE(socket.Connect("localhost", listener.port, kConnectTimeoutMs));
  const int peer = accept(listener.fd, nullptr, nullptr);
  ASSERT_GE(peer, 0);
  uint8_t byte = 0;
  const int64_t deadlineUs = MonotonicUs() + 20000;
  // Nothing has been sent: the receive gives 0 bytes, not before the 20 ms are over, and running
  // out of time is no error.
  EXPECT_EQ(socket.Receive(&byte, 1, deadlineUs), 0u);
  EXPECT_GE(MonotonicUs(), deadlineUs);
  EXPECT_EQ(socket.LastError().kind, PortError::kNone);
  const uint8_t sent[] = {0x5A, 0xFF};
  ASSERT_EQ(write(peer, sent, sizeof sent), ssize_t(sizeof sent));
  ASSERT_TRUE(PollUntil([&] { return socket.Pending() == 2; }));
  uint8_t got[2] = {};
  EXPECT_EQ(socket.Receive(got, 2, TcpSocket::kNoDeadline), 2u);
  EXPECT_EQ(got[1], 0xFF);
  close(peer);
  // Zero bytes again, as after the time-out; only LastError tells the two apart. With no deadline,
  // it is the peer's close that ends the wait.
  EXPECT_EQ(socket.Receive(&byte, 1, TcpSocket::kNoDeadline), 0u);
  EXPECT_EQ(socket.LastError().kind, PortError::kGone);
}

}  // namespace
