// The TCP socket's Win32 backend against a stand-in for winsock that
// answers as winsock documents: connects that are refused, go nowhere or
// are never answered, names that are not known, sends that take part of a
// buffer, and peers that close or reset the connection.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "link/tcp_socket.h"
#include "link/tests/recording_win32_sockets.h"
#include "runtime/time_units.h"

namespace {

// Several tests check that this number reaches the lookup as a service name or simply reuse it;
// changing it means changing the "502" expected of resolvedService too.
constexpr uint16_t kPort = 502;
constexpr uint32_t kTimeoutMs = 2000;
constexpr uint32_t kFirstAddress = 0x0a000001;  // the stand-in's first: 10.0.0.1

class TcpSocketWin32CallsTest : public ::testing::Test {
 protected:
  void SetUp() override { net().Reset(); }
  static RecordingSockets& net() { return RecordingSockets::Get(); }
  bool ConnectNow() { return socket.Connect("plc.example", kPort, kTimeoutMs); }
  // Returns void because ASSERT_TRUE leaves the function with a plain return. The record is
  // cleared after the connect, so that a test counting select or ioctl calls sees only those made
  // by the call it examines.
  void Connected() {
    ASSERT_TRUE(ConnectNow()) << socket.LastError().kind;
    net().calls.clear();
  }
  // Where the first call of `kind` came; calls.size() if none did.
  static size_t IndexOf(SocketCall::Kind kind) {
    const std::vector<SocketCall::Kind> kinds = net().Kinds();
    return size_t(std::find(kinds.begin(), kinds.end(), kind) - kinds.begin());
  }

  TcpSocket socket;
};

TEST_F(TcpSocketWin32CallsTest, EachConnectOutcomeIsToldAsWinsockGivesIt) {
  // Each attempt fails at a different step: soError is the reason found after the wait,
  // connectError comes from connect itself, ready = false leaves the wait without an end of its
  // own, and selectError makes the wait fail.
  ConnectAttempt refused, unreachable, netUnreachable, silent, selectFails;
  refused.soError = WSAECONNREFUSED;
  unreachable.soError = WSAEHOSTUNREACH;
  netUnreachable.connectError = WSAENETUNREACH;
  silent.ready = false;
  selectFails.selectError = WSAENETDOWN;
  // Attempts stand in address order, and `sockets` is how many of them Connect may get to. The
  // time-out covers the whole list, not each address: with {silent, working} only 1 socket is
  // made. With {refused, silent} both are tried, and the error told is that of the last one,
  // WSAETIMEDOUT.
  const struct {
    const char* name;
    int resolveStatus;
    std::vector<ConnectAttempt> attempts;
    PortError::Kind kind;
    int code;
    size_t sockets;
  } cases[] = {
      {"refused", 0, {refused}, PortError::kRefused, WSAECONNREFUSED, 1},
      {"no route to the host", 0, {unreachable}, PortError::kUnreachable, WSAEHOSTUNREACH, 1},
      {"no route to the network at once",
       0,
       {netUnreachable},
       PortError::kUnreachable,
       WSAENETUNREACH,
       1},
      {"never answered", 0, {silent}, PortError::kTimedOut, WSAETIMEDOUT, 1},
      {"name not known", WSAHOST_NOT_FOUND, {}, PortError::kNameNotFound, WSAHOST_NOT_FOUND, 0},
      {"name server not answering", WSATRY_AGAIN, {}, PortError::kNameNotFound, WSATRY_AGAIN, 0},
      // The first address took all the time there was.
      {"never answered, with a second address",
       0,
       {silent, ConnectAttempt()},
       PortError::kTimedOut,
       WSAETIMEDOUT,
       1},
      {"refused, and the second never answered",
       0,
       {refused, silent},
       PortError::kTimedOut,
       WSAETIMEDOUT,
       2},
      {"both addresses refused", 0, {refused, refused}, PortError::kRefused, WSAECONNREFUSED, 2},
      {"the network down while connecting",
       0,
       {selectFails},
       PortError::kUnreachable,
       WSAENETDOWN,
       1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    net().Reset();
    net().resolveStatus = c.resolveStatus;
    net().attempts.assign(c.attempts.begin(), c.attempts.end());
    // The rows whose lookup fails list no attempts, yet a working address is put in for them. A
    // Connect that went on after the failed lookup would then succeed or make a socket, and the
    // zero expected in `sockets` would catch it.
    if (c.attempts.empty()) net().attempts.push_back(ConnectAttempt());
    TcpSocket fresh;
    EXPECT_FALSE(fresh.Connect("plc.example", kPort, kTimeoutMs));
    EXPECT_FALSE(fresh.IsOpen());
    EXPECT_EQ(fresh.LastError().kind, c.kind);
    EXPECT_EQ(fresh.LastError().code, c.code);
    EXPECT_EQ(net().Of(SocketCall::kSocket).size(), c.sockets);
    // Every socket made is closed again, and the list freed once made.
    EXPECT_EQ(net().socketsOpen, 0);
    EXPECT_EQ(net().listsOut, 0);
    // A failed lookup hands out no list, so there is nothing to free; a successful one is freed
    // exactly once, however many addresses were tried.
    EXPECT_EQ(net().Of(SocketCall::kFreeAddrInfo).size(), c.resolveStatus == 0 ? 1u : 0u);
    // No address connected, so no socket may have had its options set.
    EXPECT_TRUE(net().Of(SocketCall::kSetSockOpt).empty());
  }
  // A server that never answers holds the connect for its whole time-out.
  {
    net().Reset();
    net().attempts.front() = silent;
    TcpSocket fresh;
    EXPECT_FALSE(fresh.Connect("plc.example", kPort, kTimeoutMs));
    EXPECT_GE(net().nowUs, int64_t(kTimeoutMs) * kUsPerMs);
  }
}

// The three cases fail after the wait, when the socket is made and in connect itself; from each of
// them Connect has to go on to the second address within the same call.
TEST_F(TcpSocketWin32CallsTest, TheNextAddressIsTriedWhenOneFails) {
  const struct {
    const char* name;
    ConnectAttempt first;
  } cases[] = {
      {"refused",
       [] {
         ConnectAttempt a;
         a.soError = WSAECONNREFUSED;
         return a;
       }()},
      {"no socket for its family",
       [] {
         ConnectAttempt a;
         a.socketError = WSAEAFNOSUPPORT;
         return a;
       }()},
      {"unreachable at once",
       [] {
         ConnectAttempt a;
         a.connectError = WSAENETUNREACH;
         return a;
       }()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    net().Reset();
    net().attempts = {c.first, ConnectAttempt()};
    TcpSocket fresh;
    ASSERT_TRUE(fresh.Connect("plc.example", kPort, kTimeoutMs)) << fresh.LastError().kind;
    // The first address's failure must not stay in LastError once another address has connected.
    EXPECT_EQ(fresh.LastError().kind, PortError::kNone);
    const std::vector<SocketCall> connects = net().Of(SocketCall::kConnect);
    ASSERT_FALSE(connects.empty());
    // The last connect is looked at, not the second, because a first address that got no socket
    // need not have reached connect at all.
    EXPECT_EQ(connects.back().address, kFirstAddress + 1);
    // Only the connected socket stays open; the one of the failed address, where one was made, is
    // closed by now.
    EXPECT_EQ(net().socketsOpen, 1);
    EXPECT_EQ(net().listsOut, 0);
  }
  EXPECT_EQ(net().resolvedHost, "plc.example");
  EXPECT_EQ(net().resolvedService, "502");
}

TEST_F(TcpSocketWin32CallsTest, TheSocketIsNonBlockingBeforeItConnects) {
  ASSERT_TRUE(ConnectNow());
  const std::vector<SocketCall> ioctls = net().Of(SocketCall::kIoctl);
  ASSERT_FALSE(ioctls.empty());
  EXPECT_EQ(ioctls.front().command, long(FIONBIO));
  // An argument of 1 turns non-blocking mode on. On a blocking socket connect would itself wait as
  // long as the system likes, and the time-out kept through select would have no hold on it.
  EXPECT_EQ(ioctls.front().argument, 1u);
  const size_t resolved = IndexOf(SocketCall::kGetAddrInfo);
  const size_t made = IndexOf(SocketCall::kSocket);
  const size_t nonBlocking = IndexOf(SocketCall::kIoctl);
  const size_t connect = IndexOf(SocketCall::kConnect);
  const size_t waited = IndexOf(SocketCall::kSelect);
  const size_t reason = IndexOf(SocketCall::kGetSockOpt);
  const size_t options = IndexOf(SocketCall::kSetSockOpt);
  EXPECT_LT(resolved, made);
  EXPECT_LT(made, nonBlocking);
  EXPECT_LT(nonBlocking, connect);
  EXPECT_LT(connect, waited);
  EXPECT_LT(waited, reason);
  EXPECT_LT(reason, options);
  // IndexOf gives calls.size() for a call never made, so this last check proves that the options
  // were set, and the chain above it that each earlier step took place: a missing one could not be
  // less than the next.
  EXPECT_LT(options, net().calls.size());
  // All on the one socket.
  const SOCKET theSocket = net().Of(SocketCall::kSocket).front().socket;
  EXPECT_EQ(ioctls.front().socket, theSocket);
  EXPECT_EQ(net().Of(SocketCall::kConnect).front().socket, theSocket);
}

TEST_F(TcpSocketWin32CallsTest, NoDelayAndKeepAliveAreSetOnTheConnectedSocket) {
  // Connect has two ways to succeed: after a wait when connect answers WSAEWOULDBLOCK, and at once
  // when it answers 0. The options must be set on both.
  for (const int connectError : {WSAEWOULDBLOCK, 0}) {
    SCOPED_TRACE(connectError == 0 ? "connected at once" : "connected after select");
    net().Reset();
    // The refused address comes first so that options set too early show up: set on its socket as
    // well, they would make more than the two calls expected, or name the wrong socket.
    net().attempts = {[] {
                        ConnectAttempt a;
                        a.soError = WSAECONNREFUSED;
                        return a;
                      }(),
                      ConnectAttempt()};
    net().attempts.back().connectError = connectError;
    TcpSocket fresh;
    ASSERT_TRUE(fresh.Connect("plc.example", kPort, kTimeoutMs));
    const SOCKET connected = net().Of(SocketCall::kConnect).back().socket;
    const std::vector<SocketCall> set = net().Of(SocketCall::kSetSockOpt);
    ASSERT_EQ(set.size(), 2u);
    // Looks for an option wherever it stands, so the order of the two calls is free. With exactly
    // two calls recorded, finding both options means each was set once.
    const auto has = [&](int level, int name) {
      return std::any_of(set.begin(), set.end(), [&](const SocketCall& call) {
        return call.level == level && call.name == name && call.value == TRUE &&
               call.socket == connected;
      });
    };
    EXPECT_TRUE(has(IPPROTO_TCP, TCP_NODELAY));
    EXPECT_TRUE(has(SOL_SOCKET, SO_KEEPALIVE));
  }
}

TEST_F(TcpSocketWin32CallsTest, ASendThatTakesPartOfTheBufferIsFinished) {
  Connected();
  const std::vector<uint8_t> frame = {1, 2, 3, 4, 5, 6, 7, 8};
  // Of 8 bytes the first send takes 3, leaving 5. The 0 means a full buffer, so after a wait the
  // same 5 are offered again; 2 go, and the last send takes the remaining 3. Hence the counts 8,
  // 5, 5, 3 below.
  net().sendTakes = {3, 0, 2};  // then the rest
  EXPECT_EQ(socket.Send(frame.data(), uint32_t(frame.size()), kTimeoutMs * kUsPerMs), frame.size());
  // Comparing the bytes, not just their number, shows that each send went on where the one before
  // stopped, with none repeated or skipped.
  EXPECT_EQ(net().sent, frame);
  const std::vector<SocketCall> sends = net().Of(SocketCall::kSend);
  ASSERT_EQ(sends.size(), 4u);
  EXPECT_EQ(sends[0].count, 8);
  EXPECT_EQ(sends[1].count, 5);
  EXPECT_EQ(sends[2].count, 5);
  EXPECT_EQ(sends[3].count, 3);
  // It waited for room only when the system's buffer was full.
  EXPECT_EQ(net().Of(SocketCall::kSelect).size(), 1u);
  EXPECT_EQ(socket.LastError().kind, PortError::kNone);
}

TEST_F(TcpSocketWin32CallsTest, ASendThatFindsNoRoomByItsDeadlineTellsWhatWentOut) {
  Connected();
  const std::vector<uint8_t> frame = {1, 2, 3, 4, 5, 6};
  // Four bytes go out, then the buffer is full, and the stall keeps room from ever coming, so only
  // the deadline can end the wait.
  net().sendTakes = {4, 0};
  net().sendStalled = true;
  const int64_t deadlineUs = net().nowUs + int64_t(kTimeoutMs) * kUsPerMs;
  EXPECT_EQ(socket.Send(frame.data(), uint32_t(frame.size()), deadlineUs), 4u);
  EXPECT_GE(net().nowUs, deadlineUs);
  // Running out of time is no error of the connection. The caller learns of it only from the
  // count, 4 of 6, and has to compare it with what it asked for.
  EXPECT_EQ(socket.LastError().kind, PortError::kNone);
}

TEST_F(TcpSocketWin32CallsTest, ASendTheConnectionRefusesLeavesItGone) {
  for (const int code : {WSAECONNRESET, WSAECONNABORTED, WSAENETRESET}) {
    SCOPED_TRACE(code);
    net().Reset();
    TcpSocket fresh;
    ASSERT_TRUE(fresh.Connect("plc.example", kPort, kTimeoutMs));
    const uint8_t frame[] = {1, 2, 3};
    net().sendError = code;
    EXPECT_EQ(fresh.Send(frame, sizeof frame, net().nowUs + kTimeoutMs * kUsPerMs), 0u);
    EXPECT_EQ(fresh.LastError().kind, PortError::kGone);
    EXPECT_EQ(fresh.LastError().code, code);
    // One send call only: a lost connection is not tried again, although the deadline is still 2
    // seconds off.
    EXPECT_EQ(net().Of(SocketCall::kSend).size(), 1u);
  }
}

TEST_F(TcpSocketWin32CallsTest, APeerThatClosesOrResetsLeavesTheConnectionGone) {
  const struct {
    const char* name;
    Arrival::Kind kind;
    // An orderly close is no winsock error, so its code is 0 while its kind is still kGone.
    // Callers must therefore judge by the kind, not by a code other than 0.
    int code;
  } cases[] = {{"closed", Arrival::kClose, 0}, {"reset", Arrival::kReset, WSAECONNRESET}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    net().Reset();
    TcpSocket fresh;
    ASSERT_TRUE(fresh.Connect("plc.example", kPort, kTimeoutMs));
    Arrival bytes;
    bytes.bytes = {0x11, 0x22};
    // The bytes come 3 ms from now and the end 3 ms after them, so the first Receive can return
    // before the connection is seen to end.
    bytes.atUs = net().nowUs + 3000;
    Arrival end;
    end.kind = c.kind;
    end.atUs = bytes.atUs + 3000;
    net().arrivals = {bytes, end};
    uint8_t into[16] = {};
    const int64_t deadlineUs = net().nowUs + int64_t(kTimeoutMs) * kUsPerMs;
    // Receive hands over the 2 bytes that came and does not wait for the 16 it has room for. Had
    // it gone on, it would have met the end of the connection and LastError would not be kNone
    // below.
    ASSERT_EQ(fresh.Receive(into, sizeof into, deadlineUs), 2u);
    EXPECT_EQ(into[0], 0x11);
    EXPECT_EQ(into[1], 0x22);
    EXPECT_EQ(fresh.LastError().kind, PortError::kNone);
    EXPECT_EQ(fresh.Receive(into, sizeof into, deadlineUs), 0u);
    EXPECT_EQ(fresh.LastError().kind, PortError::kGone);
    EXPECT_EQ(fresh.LastError().code, c.code);
    // Gone, it asks the system for nothing more.
    const size_t calls = net().calls.size();
    EXPECT_EQ(fresh.Receive(into, sizeof into, deadlineUs), 0u);
    EXPECT_EQ(fresh.Send(into, 2, deadlineUs), 0u);
    EXPECT_EQ(net().calls.size(), calls);
  }
}

// Asked again, a select that failed fails again: the wait of a receive or
// a send would spin on it, with no time passing, past any deadline.
TEST_F(TcpSocketWin32CallsTest, ASelectThatFailsOnTheConnectionLeavesItGone) {
  for (const bool sending : {false, true}) {
    SCOPED_TRACE(sending ? "send" : "receive");
    net().Reset();
    TcpSocket fresh;
    ASSERT_TRUE(fresh.Connect("plc.example", kPort, kTimeoutMs));
    // Set only after the connect, which waits in select itself and would otherwise fail first.
    net().selectError = WSAENETDOWN;
    net().sendTakes = {0};  // the system's buffer full: the send waits
    uint8_t bytes[4] = {};
    const int64_t deadlineUs = net().nowUs + int64_t(kTimeoutMs) * kUsPerMs;
    const uint32_t done = sending ? fresh.Send(bytes, sizeof bytes, deadlineUs)
                                  : fresh.Receive(bytes, sizeof bytes, deadlineUs);
    EXPECT_EQ(done, 0u);
    EXPECT_EQ(fresh.LastError().kind, PortError::kGone);
    EXPECT_EQ(fresh.LastError().code, WSAENETDOWN);
  }
}

TEST_F(TcpSocketWin32CallsTest, AReceiveWithNothingComingEndsOnItsDeadline) {
  Connected();
  uint8_t into[4] = {};
  const int64_t deadlineUs = net().nowUs + 50 * kUsPerMs;
  EXPECT_EQ(socket.Receive(into, sizeof into, deadlineUs), 0u);
  EXPECT_GE(net().nowUs, deadlineUs);
  // Silence leaves no error behind, so a result of 0 with kNone means nothing came in time, and 0
  // with kGone that the connection has ended.
  EXPECT_EQ(socket.LastError().kind, PortError::kNone);
}

TEST_F(TcpSocketWin32CallsTest, PendingIsWhatHasComeAndNotBeenRead) {
  Connected();
  EXPECT_EQ(socket.Pending(), 0u);
  Arrival first, later;
  first.bytes = {1, 2, 3, 4, 5};
  first.atUs = net().nowUs;
  later.bytes = {6, 7};
  // These two bytes are still 10 ms away, so Pending has to say 5 and not 7.
  later.atUs = net().nowUs + 10 * kUsPerMs;
  net().arrivals = {first, later};
  EXPECT_EQ(socket.Pending(), 5u);
  uint8_t into[2] = {};
  // Reads 2 of the 5 bytes, leaving 3. The deadline of 1 ms falls well before the later bytes
  // arrive, so they cannot add to the count.
  ASSERT_EQ(socket.Receive(into, sizeof into, net().nowUs + kUsPerMs), 2u);
  EXPECT_EQ(socket.Pending(), 3u);
  const std::vector<SocketCall> ioctls = net().Of(SocketCall::kIoctl);
  ASSERT_FALSE(ioctls.empty());
  EXPECT_EQ(ioctls.back().command, long(FIONREAD));
  // Closed, it has nothing pending and asks the system nothing.
  socket.Close();
  EXPECT_EQ(net().socketsOpen, 0);
  const size_t calls = net().calls.size();
  EXPECT_EQ(socket.Pending(), 0u);
  EXPECT_EQ(net().calls.size(), calls);
}

}  // namespace
