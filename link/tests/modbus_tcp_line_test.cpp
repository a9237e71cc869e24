// The Modbus TCP line (modbus-tcp://) against a scripted gateway: the
// master's RTU frames as MBAP requests, and only the reply that answers
// each request handed back, as RTU.
#include <gtest/gtest.h>

#include "link/modbus_protocol.h"
#include "link/tests/network_line_fixture.h"

namespace {

using namespace network_test;

// Drives a ModbusMaster over a TCP line to a loopback server whose script plays the gateway. The
// script takes each request with ReadAdu, which splits off the MBAP header, and answers with
// frames built by Mbap, mostly under the transaction id it has just read. The fixture's OpenAt,
// Read and Failure run the master's side. Where a test looks at what the script recorded, it first
// waits in AwaitFinished, so that the script is done with those variables.
constexpr size_t kHeaderSize = 7;
constexpr uint8_t kOtherUnit = 2;

struct Adu {
  uint16_t transaction = 0;
  uint16_t protocol = 0;
  // Counts the unit id and the PDU: a read request's PDU of 5 bytes gives 6.
  uint16_t length = 0;
  uint8_t unit = 0;
  Bytes pdu;
};

// Words travel high byte first: 0x41 and 0xC8 give 0x41C8. Both at and at + 1 must lie inside
// bytes.
uint16_t WordAt(const Bytes& bytes, size_t at) { return uint16_t(bytes[at] << 8 | bytes[at + 1]); }

// One request as the gateway reads it; a transaction of 0 and no PDU when
// none came.
Adu ReadAdu(Peer& peer) {
  Adu adu;
  const Bytes header = peer.Read(kHeaderSize);
  // A connection that ends before a whole header has come leaves the defaults, so the caller gets
  // an empty request.
  if (header.size() < kHeaderSize) return adu;
  adu.transaction = WordAt(header, 0);
  adu.protocol = WordAt(header, 2);
  adu.length = WordAt(header, 4);
  adu.unit = header[6];
  // The unit id was already read with the header, so one byte less than the length is left.
  adu.pdu = peer.Read(adu.length - 1u);
  return adu;
}

// Protocol 0 is Modbus; another value makes a frame the line must drop. The length follows from
// the PDU: 6 bytes give 7, and an empty PDU gives 1, a frame with a unit id and no function.
Bytes Mbap(uint16_t transaction, uint8_t unit, const Bytes& pdu, uint16_t protocol = 0) {
  const uint16_t length = uint16_t(pdu.size() + 1);
  Bytes frame = {uint8_t(transaction >> 8),
                 uint8_t(transaction),
                 uint8_t(protocol >> 8),
                 uint8_t(protocol),
                 uint8_t(length >> 8),
                 uint8_t(length),
                 unit};
  frame.insert(frame.end(), pdu.begin(), pdu.end());
  return frame;
}

// The reply PDU to a read of registers 0 and 1.
Bytes ReadReplyPdu(uint16_t first, uint16_t second) {
  // Function 4, then a byte count of 4 for the two words.
  return {4, 4, uint8_t(first >> 8), uint8_t(first), uint8_t(second >> 8), uint8_t(second)};
}

// Joins two frames so that a single write can carry both.
Bytes operator+(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

class ModbusTcpLineTest : public NetworkLineTest {};

TEST_F(ModbusTcpLineTest, RequestsGoAsMbapFramesWithTransactionIdsCountingUp) {
  std::vector<Adu> requests;
  LoopbackServer server([&](Peer& peer, int) {
    for (uint16_t i = 0; i < 2; ++i) {
      requests.push_back(ReadAdu(peer));
      // The reply must carry the request's transaction id to be taken. The second word is the
      // loop's count, which tells the two replies apart.
      peer.Write(Mbap(requests.back().transaction, kSlave, ReadReplyPdu(0x41C8, i)));
    }
  });
  OpenAt(server, LineKind::kModbusTcp);
  uint16_t words[kCount];
  ASSERT_TRUE(Read(words)) << Failure();
  EXPECT_EQ(words[0], 0x41C8);
  ASSERT_TRUE(Read(words)) << Failure();
  EXPECT_EQ(words[1], 1);
  // The script fills requests, so it must have ended before the list is read.
  ASSERT_TRUE(server.AwaitFinished(1));
  ASSERT_EQ(requests.size(), 2u);
  for (const Adu& request : requests) {
    EXPECT_EQ(request.protocol, 0);
    EXPECT_EQ(request.length, 6);
    EXPECT_EQ(request.unit, kSlave);
    EXPECT_EQ(Hex(request.pdu), "04 00 00 00 02");
  }
  // Only the step between the ids is fixed, not where they start. The cast lets 65535 be followed
  // by 0.
  EXPECT_EQ(requests[1].transaction, uint16_t(requests[0].transaction + 1));
}

// The frame is built from the request, as most cases differ from the right reply in one header
// field only. A plain function pointer is enough because the lambdas capture nothing.
struct Discarded {
  const char* what;
  Bytes (*frame)(const Adu& request);
};

// Frames the line must not take for the reply, each sent right before it.
const Discarded kDiscarded[] = {
    {"another transaction id",
     [](const Adu& r) { return Mbap(uint16_t(r.transaction - 1), kSlave, ReadReplyPdu(9, 9)); }},
    {"another unit id",
     [](const Adu& r) { return Mbap(r.transaction, kOtherUnit, ReadReplyPdu(9, 9)); }},
    {"another protocol",
     [](const Adu& r) { return Mbap(r.transaction, kSlave, ReadReplyPdu(9, 9), 1); }},
    {"a length without a function", [](const Adu& r) { return Mbap(r.transaction, kSlave, {}); }},
    {"a length past any PDU",
     [](const Adu& r) { return Mbap(r.transaction, kSlave, Bytes(254, 4)); }},
};

// The frames to be dropped carry 9 and 9 where they have a right reply's PDU, the true reply 7 and
// 8, so the words show which was taken. The line must also step over the dropped frame by its full
// length, even at 254 bytes of PDU, or it would look for the reply in the wrong place.
TEST_F(ModbusTcpLineTest, FramesThatDoNotAnswerTheRequestAreDroppedAndTheReplyIsTaken) {
  for (const Discarded& each : kDiscarded) {
    SCOPED_TRACE(each.what);
    LoopbackServer server([&](Peer& peer, int) {
      const Adu request = ReadAdu(peer);
      // Both in one write: the reply may come in the same segment.
      peer.Write(each.frame(request) + Mbap(request.transaction, kSlave, ReadReplyPdu(7, 8)));
    });
    OpenAt(server, LineKind::kModbusTcp);
    uint16_t words[kCount];
    EXPECT_TRUE(Read(words)) << Failure();
    EXPECT_EQ(words[0], 7);
    EXPECT_EQ(words[1], 8);
  }
}

TEST_F(ModbusTcpLineTest, AReplyToARequestThatTimedOutDoesNotShiftTheRepliesAfterIt) {
  LoopbackServer server([&](Peer& peer, int) {
    // Reading both requests before answering holds the first reply back until the master has given
    // up on it and asked again.
    const Adu first = ReadAdu(peer);
    const Adu second = ReadAdu(peer);
    // The first one's reply comes only now, split, and then the second's.
    peer.WriteByteByByte(Mbap(first.transaction, kSlave, ReadReplyPdu(111, 111)) +
                         Mbap(second.transaction, kSlave, ReadReplyPdu(222, 222)));
  });
  OpenAt(server, LineKind::kModbusTcp);
  uint16_t words[kCount];
  EXPECT_FALSE(Read(words));
  EXPECT_EQ(Failure(), RequestFailure::kNoAnswer);
  ASSERT_TRUE(Read(words)) << Failure();
  // 111 here would mean that the late reply was taken for the second request. Unit and function
  // are the same in both, so only the transaction id tells them apart.
  EXPECT_EQ(words[0], 222);
}

TEST_F(ModbusTcpLineTest, AGatewaysOwnExceptionIsAnExceptionReply) {
  LoopbackServer server([&](Peer& peer, int) {
    const Adu request = ReadAdu(peer);
    // The function with its exception bit set, then the code. It must come through the line as an
    // ordinary exception reply, with the code unchanged.
    const Bytes exception = {4 | modbus::kExceptionBit, modbus::kGatewayTargetFailed};
    peer.Write(Mbap(request.transaction, kSlave, exception));
  });
  OpenAt(server, LineKind::kModbusTcp);
  uint16_t words[kCount];
  EXPECT_FALSE(Read(words));
  EXPECT_EQ(Failure(), RequestFailure::kException);
  EXPECT_EQ(master->LastFailure().exceptionCode, modbus::kGatewayTargetFailed);
}

TEST_F(ModbusTcpLineTest, AFrameWithAWrongCrcIsNotSentOn) {
  Adu request;
  LoopbackServer server([&](Peer& peer, int) {
    request = ReadAdu(peer);
    peer.Write(Mbap(request.transaction, kSlave, ReadReplyPdu(1, 2)));
  });
  OpenAt(server, LineKind::kModbusTcp);
  Bytes garbled = kReadRequest;
  // One bit of the register's address changes while the CRC stays as it was. An MBAP frame carries
  // no CRC, so the gateway could not notice the damage: the line has to check before it converts
  // the frame.
  garbled[3] ^= 1;
  // 0 bytes sent tells the caller that the frame was refused.
  EXPECT_EQ(line->Send(garbled.data(), uint16_t(garbled.size()), Line::kNoDeadline), 0u);
  uint16_t words[kCount];
  ASSERT_TRUE(Read(words)) << Failure();
  ASSERT_TRUE(server.AwaitFinished(1));
  // The first thing the gateway heard was the master's good request.
  EXPECT_EQ(Hex(request.pdu), "04 00 00 00 02");
}

TEST_F(ModbusTcpLineTest, AClosedConnectionFailsItsRequestAndTheNextConnectsAgain) {
  LoopbackServer server([&](Peer& peer, int connection) {
    const Adu request = ReadAdu(peer);
    // Connections are counted from 0. Returning from the script closes this one, and the next
    // connection runs the script again.
    if (connection == 0) return;  // closed, unanswered
    peer.Write(Mbap(request.transaction, kSlave, ReadReplyPdu(5, 6)));
  });
  OpenAt(server, LineKind::kModbusTcp);
  uint16_t words[kCount];
  // The request caught by the close fails and is not repeated by itself. The next Read connects
  // again without another OpenAt.
  EXPECT_FALSE(Read(words));
  EXPECT_EQ(Failure(), RequestFailure::kPortGone);
  ASSERT_TRUE(Read(words)) << Failure();
  EXPECT_EQ(words[1], 6);
}

}  // namespace
