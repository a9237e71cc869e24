// The line through a remote serial port (rfc2217://) against a scripted
// telnet server: the options it asks for and refuses, the line settings
// it sets and waits for, and the data byte 0xFF and telnet's commands in
// the stream, however it is split.
#include <gtest/gtest.h>

#include "link/tests/network_line_fixture.h"

namespace {

using namespace network_test;

constexpr uint8_t kIac = 0xFF;
constexpr uint8_t kSb = 0xFA;
constexpr uint8_t kSe = 0xF0;
constexpr uint8_t kWill = 0xFB;
constexpr uint8_t kWont = 0xFC;
constexpr uint8_t kDo = 0xFD;
constexpr uint8_t kDont = 0xFE;
constexpr uint8_t kNop = 0xF1;
constexpr uint8_t kBinary = 0;
constexpr uint8_t kEcho = 1;
constexpr uint8_t kSuppressGoAhead = 3;
constexpr uint8_t kComPort = 44;
constexpr uint8_t kServerOffset = 100;

// What the client says first: binary both ways, and the com port option.
const Bytes kGreeting = {kIac, kWill, kBinary, kIac, kDo, kBinary, kIac, kWill, kComPort};
// The settings of the fixture's Configure: 19200 bit/s, 8 data bits, even
// parity, one stop bit.
const Bytes kSettings = {kIac, kSb,  kComPort, 1,        0x00,     0x00, 0x4B, 0x00,
                         kIac, kSe,  kIac,     kSb,      kComPort, 2,    8,    kIac,
                         kSe,  kIac, kSb,      kComPort, 3,        3,    kIac, kSe,
                         kIac, kSb,  kComPort, 4,        1,        kIac, kSe};

Bytes operator+(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The server's answer to each com port command in `commands`: the same,
// each command counted from the server's offset.
Bytes Confirmed(Bytes commands) {
  for (size_t i = 0; i + 3 < commands.size(); ++i) {
    if (commands[i] == kIac && commands[i + 1] == kSb && commands[i + 2] == kComPort)
      commands[i + 3] = uint8_t(commands[i + 3] + kServerOffset);
  }
  return commands;
}

// Telnet data: each 0xFF doubled.
Bytes Doubled(const Bytes& data) {
  Bytes out;
  for (uint8_t byte : data) {
    out.push_back(byte);
    if (byte == kIac) out.push_back(kIac);
  }
  return out;
}

// A server that takes the options, as ser2net does; false when the client
// did not begin as it should.
bool Agree(Peer& peer) {
  const bool greeted = peer.Read(kGreeting.size()) == kGreeting;
  peer.Write({kIac, kDo, kBinary, kIac, kWill, kBinary, kIac, kDo, kComPort});
  return greeted;
}

// The settings read and confirmed; false when they were not the fixture's.
bool Confirm(Peer& peer) {
  const Bytes settings = peer.Read(kSettings.size());
  peer.Write(Confirmed(settings));
  return settings == kSettings;
}

class Rfc2217LineTest : public NetworkLineTest {};

TEST_F(Rfc2217LineTest, OtherOptionsAreRefusedAndTheLineSettingsAreSetAndConfirmed) {
  Bytes refusals, settings;
  LoopbackServer server([&](Peer& peer, int) {
    EXPECT_EQ(Hex(peer.Read(kGreeting.size())), Hex(kGreeting));
    // Options offered and asked for as ser2net does, and one it already
    // has off: the client refuses each once, and confirms nothing it asked
    // for itself.
    peer.Write({kIac, kWill, kSuppressGoAhead,
                kIac, kDo,   kSuppressGoAhead,
                kIac, kWill, kEcho,
                kIac, kDont, kEcho,
                kIac, kDo,   kBinary,
                kIac, kWill, kBinary,
                kIac, kDo,   kComPort});
    refusals = peer.Read(9);
    settings = peer.Read(kSettings.size());
    peer.Write(Confirmed(settings));
    peer.Read(kRtuRequestSize);
    peer.Write(ReadReply(kSlave, 4, {3, 4}));
  });
  OpenAt(server, LineKind::kRfc2217);
  EXPECT_TRUE(line->KeepsLineSettings());
  uint16_t words[kCount];
  ASSERT_TRUE(Read(words)) << Failure();
  EXPECT_EQ(words[1], 4);
  ASSERT_TRUE(server.AwaitFinished(1));
  EXPECT_EQ(Hex(refusals), Hex({kIac, kDont, kSuppressGoAhead, kIac, kWont, kSuppressGoAhead, kIac,
                                kDont, kEcho}));
  EXPECT_EQ(Hex(settings), Hex(kSettings));
}

TEST_F(Rfc2217LineTest, DataBytesFFAreDoubledBothWaysAndCommandsInAReplyAreTakenOut) {
  // A write of 0xFFFF to register 0x00FF: its request and its echo full of
  // IAC bytes.
  const Bytes write = WithCrc({kSlave, 6, 0x00, 0xFF, 0xFF, 0xFF});
  Bytes request;
  LoopbackServer server([&](Peer& peer, int) {
    EXPECT_TRUE(Agree(peer));
    EXPECT_TRUE(Confirm(peer));
    request = peer.Read(Doubled(write).size());
    const Bytes echo = Doubled(write);
    // In the middle of the reply, a byte at a time: a command, and a
    // notice of the modem lines in a subnegotiation.
    const Bytes notice = {kIac, kNop, kIac, kSb, kComPort, 107, 0x30, kIac, kSe};
    peer.WriteByteByByte(Bytes(echo.begin(), echo.begin() + 3) + notice +
                         Bytes(echo.begin() + 3, echo.end()));
  });
  OpenAt(server, LineKind::kRfc2217);
  EXPECT_TRUE(master->WriteSingleRegister(kSlave, 0x00FF, 0xFFFF)) << Failure();
  ASSERT_TRUE(server.AwaitFinished(1));
  EXPECT_EQ(Hex(request), Hex(Doubled(write)));
}

struct Refusal {
  const char* what;
  void (*server)(Peer& peer);
};

const Refusal kRefusals[] = {
    {"no confirmation",
     [](Peer& peer) {
       Agree(peer);
       peer.Read(kSettings.size());
       peer.AwaitClosed();
     }},
    {"another rate taken",
     [](Peer& peer) {
       Agree(peer);
       Bytes taken = Confirmed(peer.Read(kSettings.size()));
       taken[6] = 0x25;  // 9600 bit/s
       taken[7] = 0x80;
       peer.Write(taken);
       peer.AwaitClosed();
     }},
    {"the option refused",
     [](Peer& peer) {
       peer.Read(kGreeting.size());
       peer.Write({kIac, kDont, kComPort});
       peer.AwaitClosed();
     }},
};

TEST_F(Rfc2217LineTest, AServerThatDoesNotConfirmTheSettingsRefusesThem) {
  for (const Refusal& each : kRefusals) {
    SCOPED_TRACE(each.what);
    LoopbackServer server([&](Peer& peer, int) { each.server(peer); });
    line = MakePlatformLine(LineKind::kRfc2217, TestOptions());
    master = std::make_unique<ModbusMaster>(*line);
    ASSERT_TRUE(master->Open(server.Address(LineKind::kRfc2217)));
    EXPECT_FALSE(master->Configure(kRate, kEven));
    EXPECT_EQ(line->LastError().kind, PortError::kSettingsRefused);
    uint16_t words[kCount];
    EXPECT_FALSE(Read(words));
    EXPECT_EQ(Failure(), RequestFailure::kNotSetUp);
    master->Close();
  }
}

TEST_F(Rfc2217LineTest, ANewConnectionIsSetUpAsTheOneBeforeWasBeforeItCarriesARequest) {
  Bytes settingsAgain;
  LoopbackServer server([&](Peer& peer, int connection) {
    Agree(peer);
    if (connection == 0) {
      Confirm(peer);
      peer.Read(kRtuRequestSize);
      return;  // closed, unanswered
    }
    settingsAgain = peer.Read(kSettings.size());
    peer.Write(Confirmed(settingsAgain));
    peer.Read(kRtuRequestSize);
    peer.Write(ReadReply(kSlave, 4, {5, 6}));
  });
  OpenAt(server, LineKind::kRfc2217);
  uint16_t words[kCount];
  EXPECT_FALSE(Read(words));
  EXPECT_EQ(Failure(), RequestFailure::kPortGone);
  ASSERT_TRUE(Read(words)) << Failure();
  EXPECT_EQ(words[1], 6);
  ASSERT_TRUE(server.AwaitFinished(2));
  EXPECT_EQ(Hex(settingsAgain), Hex(kSettings));
}

}  // namespace
