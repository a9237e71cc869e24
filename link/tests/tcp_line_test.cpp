// The raw TCP line (tcp://) against a scripted peer: RTU frames as they
// are, whatever segments they come in, and a connection that goes.
#include <gtest/gtest.h>

#include <atomic>

#include "link/tests/network_line_fixture.h"

namespace {

using namespace network_test;

class TcpLineTest : public NetworkLineTest {};

TEST_F(TcpLineTest, FramesPassAsTheyAreAndAReplyOfSingleBytesReadsWhole) {
  const Bytes reply = ReadReply(kSlave, 4, {0x41C8, 0xFFFF});
  std::vector<Bytes> requests;
  LoopbackServer server([&](Peer& peer, int) {
    for (int i = 0; i < 2; ++i) {
      requests.push_back(peer.Read(kRtuRequestSize));
      peer.WriteByteByByte(reply);
    }
  });
  OpenAt(server, LineKind::kRtuOverTcp);
  uint16_t words[kCount];
  ASSERT_TRUE(Read(words)) << Failure();
  EXPECT_EQ(words[0], 0x41C8);
  EXPECT_EQ(words[1], 0xFFFF);
  // One receive takes what it asks for, however many segments bring it.
  ASSERT_EQ(line->Send(kReadRequest.data(), uint16_t(kReadRequest.size()), Line::kNoDeadline),
            kReadRequest.size());
  Bytes got(reply.size());
  EXPECT_EQ(
      line->Receive(got.data(), uint32_t(got.size()), line->NowUs() + kConditionWaitMs * 1000),
      reply.size());
  EXPECT_EQ(Hex(got), Hex(reply));
  ASSERT_TRUE(server.AwaitFinished(1));
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(Hex(requests[0]), Hex(kReadRequest));
}

TEST_F(TcpLineTest, ALateReplyIsDroppedBeforeTheNextRequest) {
  Signal givenUp;
  LoopbackServer server([&](Peer& peer, int) {
    peer.Read(kRtuRequestSize);
    // Only once the master has given up on it: a reply that answers the
    // next request's shape, with other values.
    givenUp.Await();
    peer.Write(ReadReply(kSlave, 4, {111, 111}));
    peer.Read(kRtuRequestSize);
    peer.Write(ReadReply(kSlave, 4, {222, 222}));
  });
  OpenAt(server, LineKind::kRtuOverTcp);
  uint16_t words[kCount];
  EXPECT_FALSE(Read(words));
  EXPECT_EQ(Failure(), RequestFailure::kNoAnswer);
  givenUp.Raise();
  ASSERT_TRUE(PollUntil([&] { return line->Pending() > 0; }));
  ASSERT_TRUE(Read(words)) << Failure();
  EXPECT_EQ(words[0], 222);
}

// A peer that never stops sending: what is always there already is not
// drained for ever before the next request, nor heard out for ever when
// the line is out of step. Each request ends, failed.
TEST_F(TcpLineTest, APeerThatFloodsTheLineCannotHoldARequestForEver) {
  std::atomic<bool> enough{false};
  LoopbackServer server([&](Peer& peer, int) {
    peer.Read(kRtuRequestSize);
    const Bytes noise(1024, 0x55);
    while (!enough)
      peer.Write(noise);
  });
  OpenAt(server, LineKind::kRtuOverTcp);
  uint16_t words[kCount];
  for (int request = 0; request < 3; ++request) {
    SCOPED_TRACE(request);
    EXPECT_FALSE(Read(words));
    EXPECT_NE(Failure(), RequestFailure::kNone);
  }
  enough = true;
  line->Close();
  EXPECT_TRUE(server.AwaitFinished(1));
}

TEST_F(TcpLineTest, AClosedConnectionFailsItsRequestAndTheNextConnectsAgain) {
  LoopbackServer server([&](Peer& peer, int connection) {
    peer.Read(kRtuRequestSize);
    if (connection == 0) return;  // closed, unanswered
    peer.Write(ReadReply(kSlave, 4, {7, 8}));
  });
  OpenAt(server, LineKind::kRtuOverTcp);
  uint16_t words[kCount];
  EXPECT_FALSE(Read(words));
  EXPECT_EQ(Failure(), RequestFailure::kPortGone);
  EXPECT_EQ(line->LastError().kind, PortError::kGone);
  ASSERT_TRUE(Read(words)) << Failure();
  EXPECT_EQ(words[1], 8);
  EXPECT_EQ(line->LastError().kind, PortError::kNone);
}

// A device server that refuses another client (ser2net's raw port in use)
// says so in text and closes: no garbled reply, a connection that dropped.
TEST_F(TcpLineTest, WordsSentAsTheConnectionClosesAreNoGarbledReply) {
  const std::string words = "Port already in use\r\n";
  LoopbackServer server([&](Peer& peer, int connection) {
    peer.Read(kRtuRequestSize);
    if (connection == 0) {
      peer.Write(Bytes(words.begin(), words.end()));
      return;  // closed
    }
    peer.Write(ReadReply(kSlave, 4, {7, 8}));
  });
  OpenAt(server, LineKind::kRtuOverTcp);
  uint16_t read[kCount];
  EXPECT_FALSE(Read(read));
  EXPECT_EQ(Failure(), RequestFailure::kPortGone);
  ASSERT_TRUE(Read(read)) << Failure();
  EXPECT_EQ(read[1], 8);
}

TEST_F(TcpLineTest, AConnectionDroppedWhileIdleIsMadeAgainForTheNextRequest) {
  Signal closed;
  LoopbackServer server([&](Peer& peer, int connection) {
    if (connection == 0) {
      peer.Close();
      closed.Raise();
      return;
    }
    peer.Read(kRtuRequestSize);
    peer.Write(ReadReply(kSlave, 4, {7, 8}));
  });
  OpenAt(server, LineKind::kRtuOverTcp);
  ASSERT_TRUE(closed.Await());
  // The server's close reaches us before the request goes out: a receive
  // between requests ends with it, and nothing fails.
  uint8_t byte;
  EXPECT_EQ(line->Receive(&byte, 1, line->NowUs() + kConditionWaitMs * 1000), 0u);
  EXPECT_EQ(line->LastError().kind, PortError::kNone);
  uint16_t words[kCount];
  ASSERT_TRUE(Read(words)) << Failure();
  EXPECT_EQ(words[0], 7);
}

TEST_F(TcpLineTest, AReconnectThatIsRefusedLeavesTheLineGone) {
  LoopbackServer server([&](Peer& peer, int) { peer.Read(kRtuRequestSize); });
  OpenAt(server, LineKind::kRtuOverTcp);
  server.StopListening();
  uint16_t words[kCount];
  EXPECT_FALSE(Read(words));
  EXPECT_EQ(Failure(), RequestFailure::kPortGone);
  EXPECT_FALSE(Read(words));
  EXPECT_EQ(Failure(), RequestFailure::kPortGone);
  EXPECT_EQ(line->LastError().kind, PortError::kGone);
  EXPECT_TRUE(line->IsOpen());
}

TEST_F(TcpLineTest, TheLineKeepsNoSettingsOfItsOwnAndAllowsForTheNetwork) {
  LoopbackServer server([](Peer&, int) {});
  OpenAt(server, LineKind::kRtuOverTcp);
  EXPECT_FALSE(line->KeepsLineSettings());
  EXPECT_EQ(line->ReplyAllowanceUs(), int64_t(kAllowanceMs) * 1000);
}

}  // namespace
