// The real zv3sim program on a pseudo-terminal, driven by our Modbus master
// and by its control socket.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstring>
#include <fstream>

#include "link/modbus_master.h"
#include "link/posix_line_state.h"
#include "link/serial_line.h"
#include "link/serial_port.h"
#include "sim/device_settings.h"
#include "sim/register_words.h"
#include "sim/serial_line.h"
#include "sim/tests/sim_process.h"
#include "tests/support/modbus_frames.h"
#include "tests/support/pty_link.h"
#include "tests/support/stopwatch.h"
#include "tests/support/text_lines.h"
#include "transmitter/firmware_codes.h"
#include "transmitter/registers.h"
#include "version.h"

namespace {

constexpr uint8_t kSlave = 1;
constexpr long long kSettleWaitMs = kConditionWaitMs;
// A reply of one register: address, function, count, the word, CRC.
constexpr uint32_t kOneWordReplySize = 7;

class SimProcessTest : public ::testing::Test {
 protected:
  void Start(const std::vector<std::string>& args = {}) {
    sim = std::make_unique<SimProcess>(args);
    ASSERT_TRUE(sim->ready());
    ASSERT_TRUE(master.Open(sim->link().c_str()));
    ASSERT_TRUE(master.Configure(19200, EVENPARITY));
  }
  // Requests of one function code from the log, as "first:count".
  std::vector<std::string> Requests(const char* direction, const char* function) {
    std::vector<std::string> found;
    for (const std::string& line : sim->LogLines()) {
      if (LogField(line, "dir") == direction && LogField(line, "function") == function) {
        found.push_back(LogField(line, "first") + ":" + LogField(line, "count"));
      }
    }
    return found;
  }

  std::unique_ptr<SimProcess> sim;
  SerialLine serialLine;
  ModbusMaster master{serialLine};
};

TEST_F(SimProcessTest, ServesTheRegisterMap) {
  Start({"--identity", "ZV3", "--serial", "0x00BC614E", "--temperature", "40"});
  uint16_t identity[zv3::kIdentityCount + 3] = {};
  ASSERT_TRUE(master.ReadInputRegisters(kSlave, zv3::kIdentityRegister, 7, identity));
  EXPECT_EQ(identity[0], 0x565A);
  EXPECT_EQ(identity[1], 0x0033);
  EXPECT_EQ(identity[4], 0x0105);
  EXPECT_EQ(sim::JoinWords(identity + zv3::kSerialNumberRegister), 12345678u);

  uint16_t measurement[zv3::kMeasurementCount] = {};
  ASSERT_TRUE(master.ReadInputRegisters(kSlave, zv3::kMeasurementRegister, zv3::kMeasurementCount,
                                        measurement));
  EXPECT_NEAR(sim::JoinSingle(measurement), 40, 0.05);
  EXPECT_NEAR(sim::JoinSingle(measurement + 2), 115.54, 0.01);  // Pt 100 at 40 °C

  EXPECT_TRUE(master.WriteSingleRegister(kSlave, zv3::kFilterRegister, 7));
  uint16_t filter = 0;
  ASSERT_TRUE(master.ReadHoldingRegisters(kSlave, zv3::kFilterRegister, 1, &filter));
  EXPECT_EQ(filter, 7);
  // Exceptions are failures, and the line stays in step.
  EXPECT_FALSE(master.ReadHoldingRegisters(kSlave, zv3::kFilterRegister, 2, &filter));
  EXPECT_FALSE(master.WriteSingleRegister(kSlave, zv3::kWiringRegister, 2));
  EXPECT_TRUE(master.ReadHoldingRegisters(kSlave, zv3::kFilterRegister, 1, &filter));

  const std::vector<std::string> lines = sim->LogLines();
  ASSERT_EQ(lines.size(), 14u);  // seven requests, seven replies
  EXPECT_EQ(LogField(lines[4], "values"), "[7]");
  EXPECT_EQ(LogField(lines[9], "exception"), "2");
  EXPECT_EQ(LogField(lines[11], "exception"), "4");
}

TEST_F(SimProcessTest, FaultsGoOnAndOffThroughTheControlSocket) {
  Start();
  uint16_t words[4] = {};
  EXPECT_EQ(sim->Command("silence on"), "ok");
  EXPECT_FALSE(master.ReadInputRegisters(kSlave, zv3::kMeasurementRegister, 4, words));
  EXPECT_EQ(sim->Command("silence off"), "ok");
  EXPECT_TRUE(master.ReadInputRegisters(kSlave, zv3::kMeasurementRegister, 4, words));

  EXPECT_EQ(sim->Command("broken on"), "ok");
  ASSERT_TRUE(master.ReadInputRegisters(kSlave, zv3::kMeasurementRegister, 4, words));
  EXPECT_EQ(sim::JoinWords(words), zv3::kNoValueBits);
  EXPECT_EQ(sim::JoinWords(words + 2), zv3::kNoValueBits);

  EXPECT_EQ(sim->Command("crc on"), "ok");
  EXPECT_FALSE(master.ReadInputRegisters(kSlave, zv3::kMeasurementRegister, 4, words));
  EXPECT_EQ(sim->Command("clear"), "ok");
  ASSERT_TRUE(master.ReadInputRegisters(kSlave, zv3::kMeasurementRegister, 4, words));
  EXPECT_NE(sim::JoinWords(words), zv3::kNoValueBits);

  EXPECT_EQ(sim->Command("delay"), "error delay takes a number up to 600000");

  std::vector<std::string> reasons;
  for (const std::string& line : sim->LogLines()) {
    if (LogField(line, "dir") == "drop") reasons.push_back(LogField(line, "reason"));
  }
  EXPECT_EQ(reasons, std::vector<std::string>{"silenced"});
}

// For programs without Unix sockets: the same commands over loopback TCP.
TEST_F(SimProcessTest, ControlCommandsComeOverLoopbackTcpToo) {
  const std::string portPath =
      (getenv("TMPDIR") ? std::string(getenv("TMPDIR")) : std::string("/tmp")) + "/zv3sim-port-" +
      std::to_string(getpid());
  Start({"--control-tcp", "0", "--control-port-file", portPath});
  std::ifstream portFile(portPath);
  int port = 0;
  ASSERT_TRUE(portFile >> port);
  const int control = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address = {};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(uint16_t(port));
  ASSERT_EQ(connect(control, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  const char command[] = "broken on\n";
  ASSERT_EQ(write(control, command, sizeof command - 1), ssize_t(sizeof command - 1));
  char answer[8] = {};
  ASSERT_EQ(read(control, answer, 3), 3);
  EXPECT_STREQ(answer, "ok\n");
  close(control);
  unlink(portPath.c_str());
  uint16_t words[4] = {};
  ASSERT_TRUE(master.ReadInputRegisters(kSlave, zv3::kMeasurementRegister, 4, words));
  EXPECT_EQ(sim::JoinWords(words), zv3::kNoValueBits);
}

TEST_F(SimProcessTest, UnpluggedLineFailsAsGoneAndComesBackBehindTheSameLink) {
  Start();
  uint16_t words[4] = {};
  ASSERT_TRUE(master.ReadInputRegisters(kSlave, zv3::kMeasurementRegister, 4, words));
  ASSERT_EQ(sim->Command("unplug 500"), "ok");
  EXPECT_FALSE(master.ReadInputRegisters(kSlave, zv3::kMeasurementRegister, 4, words));
  EXPECT_EQ(master.LastFailure().kind, RequestFailure::kPortGone);
  struct stat link;
  EXPECT_NE(lstat(sim->link().c_str(), &link), 0);  // the link went with it

  // Plugged in again: the user opens the port anew.
  ASSERT_TRUE(PollUntil([&] { return lstat(sim->link().c_str(), &link) == 0; }));
  master.Close();
  ASSERT_TRUE(master.Open(sim->link().c_str()));
  ASSERT_TRUE(master.Configure(19200, EVENPARITY));
  EXPECT_TRUE(master.ReadInputRegisters(kSlave, zv3::kMeasurementRegister, 4, words));
}

TEST_F(SimProcessTest, ALateReplyMissesItsRequestAndTheLineRecovers) {
  Start();
  uint16_t word = 0;
  EXPECT_EQ(sim->Command("late"), "ok");
  EXPECT_FALSE(master.ReadInputRegisters(kSlave, zv3::kFirmwareRegister, 1, &word));
  // The late reply goes out after the master has given up, and lands in
  // its queue.
  Stopwatch clock;
  std::vector<std::string> lines;
  while ((lines = sim->LogLines()).size() < 2 && clock.ElapsedMs() < kSettleWaitMs)
    PauseMs(10);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(LogField(lines[1], "faults"), "[\"late\"]");
  EXPECT_EQ(LogField(lines[1], "delay_ms"), "500");
  ASSERT_TRUE(PollUntil([&] { return master.Queued() == kOneWordReplySize; })) << master.Queued();
  // The next request is not answered with the stale reply.
  EXPECT_TRUE(master.ReadInputRegisters(kSlave, zv3::kSerialNumberRegister, 1, &word));
  EXPECT_NE(word, 0x0105);
}

// Through a USB adapter's latency timer: each reply crosses the line on time
// but reaches the master later, while the line goes on.
TEST_F(SimProcessTest, LatencyHandsEachReplyOverLateWhileTheLineGoesOn) {
  Start({"--latency", "300"});
  uint16_t word = 0;
  // Past the master's time-out of 120 ms.
  EXPECT_FALSE(master.ReadInputRegisters(kSlave, zv3::kFirmwareRegister, 1, &word));
  EXPECT_EQ(master.LastFailure().kind, RequestFailure::kNoAnswer);
  // The next request is heard and answered at once; what the master is
  // handed in its time is the reply before, which it takes whatever
  // request it answered.
  LineTimeouts patient = ModbusMaster::TimeoutsFor(19200);
  patient.readConstantMs = 2000;
  master.Configure(19200, EVENPARITY, patient);
  ASSERT_TRUE(master.ReadInputRegisters(kSlave, zv3::kSerialNumberRegister, 1, &word));
  EXPECT_EQ(word, sim::kDefaultFirmware);
  const std::vector<std::string> lines = sim->LogLines();
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(LogField(lines[2], "first"), std::to_string(zv3::kSerialNumberRegister));
  EXPECT_EQ(LogField(lines[3], "dir"), "tx");
  EXPECT_EQ(LogField(lines[3], "delay_ms"), "");

  // Off: the held reply still comes, then each at once.
  ASSERT_EQ(sim->Command("latency 0"), "ok");
  master.Configure(19200, EVENPARITY);
  ASSERT_TRUE(PollUntil([&] { return master.Queued() == kOneWordReplySize; })) << master.Queued();
  EXPECT_TRUE(master.ReadInputRegisters(kSlave, zv3::kFirmwareRegister, 1, &word));
  EXPECT_EQ(word, sim::kDefaultFirmware);
  EXPECT_EQ(sim->Command("latency"), "error latency takes a time in ms up to 600000");
  EXPECT_EQ(sim->Command("unit 1 latency 5"), "error latency is the line's and takes no unit");
}

TEST_F(SimProcessTest, NewCommSettingsAnswerAfterTheRestart) {
  Start({"--restart-ms", "200"});
  // The tool's order: settings, unlock, wiring, restart.
  ASSERT_TRUE(master.WriteSingleRegister(kSlave, zv3::kAddressRegister, 9));
  ASSERT_TRUE(master.WriteSingleRegister(kSlave, zv3::kBaudIndexRegister, 3));
  ASSERT_TRUE(master.WriteSingleRegister(kSlave, zv3::kParityIndexRegister, NOPARITY));
  ASSERT_TRUE(master.WriteMultipleRegisters(kSlave, zv3::kUnlockRegister, zv3::kUnlockCount,
                                            zv3::kUnlockValue));
  ASSERT_TRUE(master.WriteSingleRegister(kSlave, zv3::kWiringRegister, 2));
  // Until the restart the old address answers.
  uint16_t words[3] = {};
  ASSERT_TRUE(master.ReadHoldingRegisters(kSlave, zv3::kCommSettingsRegister, 3, words));
  EXPECT_EQ(words[0], 9);
  EXPECT_FALSE(master.WriteSingleRegister(kSlave, zv3::kRestartRegister, zv3::kRestartCommand));
  PauseMs(20);

  master.Configure(9600, NOPARITY);
  Stopwatch clock;
  bool answered = false;
  while (!answered && clock.ElapsedMs() < kSettleWaitMs)
    answered = master.ReadHoldingRegisters(9, zv3::kCommSettingsRegister, 3, words);
  ASSERT_TRUE(answered);
  EXPECT_EQ(words[1], 3);
  EXPECT_FALSE(master.ReadHoldingRegisters(kSlave, zv3::kCommSettingsRegister, 3, words));

  // Writes in order, and the read-back wrote nothing.
  std::vector<std::string> writes = Requests("rx", "6");
  for (const std::string& w : Requests("rx", "16"))
    writes.insert(writes.begin() + 3, w);
  EXPECT_EQ(writes,
            (std::vector<std::string>{"512:1", "513:1", "514:1", "1028:2", "773:1", "1040:1"}));
  std::vector<std::string> dropped;
  for (const std::string& line : sim->LogLines()) {
    if (LogField(line, "dir") == "drop") dropped.push_back(LogField(line, "reason"));
  }
  ASSERT_FALSE(dropped.empty());
  EXPECT_EQ(dropped[0], "restart");
}

TEST_F(SimProcessTest, GarbageOnTheLineIsSkipped) {
  Start();
  master.Close();
  SerialPort port;
  ASSERT_TRUE(port.Open(sim->link().c_str()));
  COMMTIMEOUTS timeouts = {};
  timeouts.ReadTotalTimeoutConstant = 2000;
  port.SetTimeouts(timeouts);
  const Bytes noise = {0x01, 0x03, 0x7F, 0x00, 0x20};
  port.Write(noise.data(), uint32_t(noise.size()));
  PauseMs(100);
  const Bytes request = WithCrc({kSlave, 4, 0, 4, 0, 1});
  port.Write(request.data(), uint32_t(request.size()));
  uint8_t reply[7] = {};
  ASSERT_EQ(port.Read(reply, sizeof reply), sizeof reply);
  EXPECT_EQ(Hex(Bytes(reply, reply + 7)), Hex(ReadReply(kSlave, 4, {0x0105})));
}

TEST_F(SimProcessTest, PacedRepliesTakeTheirWireTime) {
  Start({"--pace", "--baud", "1200"});
  master.Configure(1200, EVENPARITY);
  uint16_t table[zv3::kSensorTableCount] = {};
  Stopwatch clock;
  ASSERT_TRUE(master.ReadHoldingRegisters(kSlave, zv3::kSensorTableRegister, zv3::kSensorTableCount,
                                          table));
  // 45 characters of 11 bits at 1200 bit/s: 412 ms at the least.
  EXPECT_GE(clock.ElapsedMs(), 400);
}

// On a cable the request takes its wire time too: the 49-byte table write
// arrives 449 ms after it was sent, and only then is it answered.
TEST_F(SimProcessTest, PacedRequestsTakeTheirWireTimeBeforeTheyAreAnswered) {
  Start({"--pace", "--baud", "1200"});
  master.Configure(1200, EVENPARITY);
  const uint16_t table[zv3::kSensorTableCount] = {};
  Stopwatch clock;
  // Without the unlock: the answer is an exception, but it is an answer.
  EXPECT_FALSE(master.WriteMultipleRegisters(kSlave, zv3::kSensorTableRegister,
                                             zv3::kSensorTableCount, table));
  EXPECT_EQ(master.LastFailure().kind, RequestFailure::kException);
  // The request, 3.5 characters of silence (32 ms) and the 5 bytes of the reply.
  EXPECT_GE(clock.ElapsedMs(), (modbus::WireUs(1200, 49 + 5) + 32000) / 1000);
}

TEST_F(SimProcessTest, DribblingRepliesComeAByteAtATime) {
  Start();
  LineTimeouts patient = ModbusMaster::TimeoutsFor(19200);
  patient.readConstantMs = 2000;
  master.Configure(19200, EVENPARITY, patient);
  ASSERT_EQ(sim->Command("dribble 50"), "ok");
  uint16_t filter = 0;
  Stopwatch clock;
  ASSERT_TRUE(master.ReadHoldingRegisters(kSlave, zv3::kFilterRegister, 1, &filter));
  EXPECT_GE(clock.ElapsedMs(), 6 * 50);  // 7 bytes, 50 ms apart
  // Off: the reply comes whole within the usual time-outs, which five
  // bytes 50 ms apart would miss.
  ASSERT_EQ(sim->Command("dribble 0"), "ok");
  master.Configure(19200, EVENPARITY);
  ASSERT_TRUE(master.ReadHoldingRegisters(kSlave, zv3::kFilterRegister, 1, &filter));
  EXPECT_EQ(sim->Command("dribble x"), "error dribble takes a number up to 600000");
}

TEST_F(SimProcessTest, HungUpLineFailsAsGoneAndAnotherTerminalAnswersBehindTheLink) {
  Start();
  uint16_t words[4] = {};
  ASSERT_TRUE(master.ReadInputRegisters(kSlave, zv3::kMeasurementRegister, 4, words));
  ASSERT_EQ(sim->Command("hangup 500"), "ok");
  EXPECT_FALSE(master.ReadInputRegisters(kSlave, zv3::kMeasurementRegister, 4, words));
  EXPECT_EQ(master.LastFailure().kind, RequestFailure::kPortGone);
  struct stat link;
  EXPECT_EQ(lstat(sim->link().c_str(), &link), 0);  // the link stays

  master.Close();
  ASSERT_TRUE(PollUntil([&] { return master.Open(sim->link().c_str()); }));
  ASSERT_TRUE(master.Configure(19200, EVENPARITY));
  EXPECT_TRUE(master.ReadInputRegisters(kSlave, zv3::kMeasurementRegister, 4, words));
  EXPECT_EQ(sim->Command("hangup soon"),
            "error hangup takes an optional time in ms up to 600000, on a pseudo-terminal that "
            "is plugged in");
}

TEST_F(SimProcessTest, EndsCleanlyOnSigterm) {
  Start();
  master.Close();
  EXPECT_EQ(sim->Stop(), 0);
  struct stat info;
  EXPECT_NE(lstat(sim->link().c_str(), &info), 0);
  EXPECT_NE(lstat(sim->controlPath().c_str(), &info), 0);
}

// A given terminal (here one end of a pseudo-terminal cable) is set to the
// active rate, and to the new one at the restart.
TEST(SimOnTerminalTest, ServesAGivenTerminalAtItsRate) {
  PtyLink cable;
  ASSERT_TRUE(cable.ok());
  SimProcess sim({"--tty", cable.path(1), "--baud", "9600", "--parity", "none"});
  ASSERT_TRUE(sim.ready());
  auto speed = [&] {
    const int fd = open(cable.path(1).c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
    termios line = {};
    tcgetattr(fd, &line);
    close(fd);
    return cfgetospeed(&line);
  };
  EXPECT_EQ(speed(), speed_t(B9600));

  SerialLine serialLine;
  ModbusMaster master{serialLine};
  ASSERT_TRUE(master.Open(cable.path(0).c_str()));
  master.Configure(9600, NOPARITY);
  uint16_t firmware = 0;
  ASSERT_TRUE(master.ReadInputRegisters(kSlave, zv3::kFirmwareRegister, 1, &firmware));
  EXPECT_EQ(firmware, 0x0105);
  ASSERT_TRUE(master.WriteSingleRegister(kSlave, zv3::kBaudIndexRegister, 7));
  EXPECT_EQ(speed(), speed_t(B9600));
  master.WriteSingleRegister(kSlave, zv3::kRestartRegister, zv3::kRestartCommand);
  Stopwatch clock;
  while (speed() != speed_t(B115200) && clock.ElapsedMs() < kSettleWaitMs)
    PauseMs(10);
  EXPECT_EQ(speed(), speed_t(B115200));
}

// With the line check the transmitter hears a request only at its own rate
// and parity, as the user end of its pseudo-terminal is set when it comes.
TEST_F(SimProcessTest, LineCheckHearsOnlyTheActiveRateAndParity) {
  Start({"--line-check", "--baud", "38400", "--parity", "odd", "--address", "200"});
  uint16_t word = 0;
  EXPECT_FALSE(master.ReadInputRegisters(200, zv3::kFirmwareRegister, 1, &word));
  for (uint8_t parity : {NOPARITY, EVENPARITY, MARKPARITY}) {
    master.Configure(38400, parity);
    EXPECT_FALSE(master.ReadInputRegisters(200, zv3::kFirmwareRegister, 1, &word)) << int(parity);
  }
  master.Configure(9600, ODDPARITY);
  EXPECT_FALSE(master.ReadInputRegisters(200, zv3::kFirmwareRegister, 1, &word));
  master.Configure(38400, ODDPARITY);
  ASSERT_TRUE(master.ReadInputRegisters(200, zv3::kFirmwareRegister, 1, &word));
  EXPECT_EQ(word, 0x0105);

  std::vector<std::string> drops;
  for (const std::string& line : sim->LogLines()) {
    if (LogField(line, "dir") == "drop") drops.push_back(LogField(line, "reason"));
  }
  EXPECT_EQ(drops, std::vector<std::string>(5, "other-line"));
}

// Requests at another rate that the simulator reads in one go, as a slow
// read finds them, are still told one by one.
TEST_F(SimProcessTest, LineCheckTellsRequestsReadTogetherApart) {
  Start({"--line-check"});
  master.Close();
  const int fd = open(sim->link().c_str(), O_RDWR | O_NOCTTY);
  ASSERT_GE(fd, 0);
  termios line = {};
  ASSERT_EQ(tcgetattr(fd, &line), 0);
  cfmakeraw(&line);
  cfsetspeed(&line, B9600);
  ASSERT_EQ(tcsetattr(fd, TCSANOW, &line), 0);
  Bytes both = WithCrc({kSlave, 0x04, 0x00, 0x00, 0x00, 0x02});
  const Bytes second = WithCrc({kSlave, 0x03, 0x02, 0x00, 0x00, 0x01});
  both.insert(both.end(), second.begin(), second.end());
  ASSERT_EQ(write(fd, both.data(), both.size()), ssize_t(both.size()));

  std::vector<std::string> received;
  Stopwatch clock;
  while (received.size() < 2 && clock.ElapsedMs() < kSettleWaitMs) {
    PauseMs(10);
    received.clear();
    for (const std::string& entry : sim->LogLines()) {
      if (LogField(entry, "dir") == "rx")
        received.push_back(LogField(entry, "function") + ":" + LogField(entry, "first"));
    }
  }
  close(fd);
  EXPECT_EQ(received, (std::vector<std::string>{"4:0", "3:512"}));
}

// Every rate and parity against every other, on a line as a pseudo-terminal
// keeps it (without the parity-enable bit).
TEST(LineStateTest, MatchesTheSameRateAndParityOnly) {
  const auto kind = [](uint8_t parity) { return parity == EVENPARITY ? NOPARITY : parity; };
  for (uint8_t baud = 0; baud < kBaudIndexCount; ++baud) {
    for (uint8_t parity = 0; parity < kParityIndexCount; ++parity) {
      termios line = {};
      ApplyLineState(line, dcb_flags::kBinary, BaudRateTable[baud], 8, parity, ONESTOPBIT);
      line.c_cflag &= ~tcflag_t(PARENB);
      for (uint8_t b = 0; b < kBaudIndexCount; ++b) {
        for (uint8_t p = 0; p < kParityIndexCount; ++p) {
          const CommSettings comm = {b, p, 1};
          EXPECT_EQ(sim::LineStateMatches(line, comm), b == baud && kind(p) == kind(parity))
              << BaudRateTable[baud] << "/" << int(parity) << " against " << BaudRateTable[b] << "/"
              << int(p);
        }
      }
    }
  }
}

TEST(SimProcessStartTest, TellsTheProjectsVersion) {
  FILE* program = popen(ZV3SIM_PATH " --version", "r");
  ASSERT_NE(program, nullptr);
  char line[64] = {};
  ASSERT_NE(std::fgets(line, sizeof line, program), nullptr);
  EXPECT_EQ(pclose(program), 0);
  EXPECT_EQ(std::string(line), std::string("zv3sim ") + kVersion + "\n");
}

std::string LinkTarget(const std::string& path) {
  char target[4096];
  const ssize_t size = readlink(path.c_str(), target, sizeof target - 1);
  return size < 0 ? "" : std::string(target, size_t(size));
}

// A file, or the link of a simulator still serving, is never taken: the
// start is refused, and both stay as they were.
TEST(SimLinkTest, APathOfSomeoneElsesIsRefusedUntouched) {
  SimProcess first;
  ASSERT_TRUE(first.ready());
  const std::string file = first.folder() + "/precious";
  std::ofstream(file) << "precious\n";
  EXPECT_EQ(RunToItsEnd("--link '" + file + "'"),
            std::make_pair(
                2, "zv3sim: " + file + " exists and is not a link of ours; choose another path\n"));
  EXPECT_EQ(FileContents(file), "precious\n");

  const std::string terminal = LinkTarget(first.link());
  ASSERT_FALSE(terminal.empty());
  EXPECT_EQ(RunToItsEnd("--link '" + first.link() + "'"),
            std::make_pair(2, "zv3sim: " + first.link() +
                                  " exists and is not a link of ours: it leads to " + terminal +
                                  ", which is still there; choose another path\n"));
  EXPECT_EQ(LinkTarget(first.link()), terminal);
  EXPECT_EQ(first.Command("temperature 30"), "ok");
  unlink(file.c_str());
}

// A link that points nowhere, left by a simulator that has ended, is
// replaced; at the end only a link that is still ours is removed.
TEST(SimLinkTest, ADanglingLinkIsReplacedAndOnlyOursIsRemoved) {
  SimProcess holder;  // for a folder
  ASSERT_TRUE(holder.ready());
  const std::string path = holder.folder() + "/com7";
  ASSERT_EQ(symlink("/dev/pts/zv3-ended", path.c_str()), 0);
  {
    SimProcess sim({}, path);
    ASSERT_TRUE(sim.ready());
    EXPECT_EQ(LinkTarget(path).rfind("/dev/pts/", 0), 0u);
    EXPECT_NE(LinkTarget(path), "/dev/pts/zv3-ended");
    EXPECT_EQ(sim.Stop(), 0);
    struct stat info;
    EXPECT_NE(lstat(path.c_str(), &info), 0) << "its own link is removed";
  }
  {
    SimProcess sim({}, path);
    ASSERT_TRUE(sim.ready());
    // The user puts a link of their own there while it serves.
    ASSERT_EQ(unlink(path.c_str()), 0);
    ASSERT_EQ(symlink("/dev/null", path.c_str()), 0);
    EXPECT_EQ(sim.Stop(), 0);
    EXPECT_EQ(LinkTarget(path), "/dev/null");
  }
  unlink(path.c_str());
}

// A bad command line is told once, with what would be taken, and status 2;
// a start fault's command as much as an option.
TEST(SimProcessStartTest, ABadCommandLineSaysWhatIsTaken) {
  const std::pair<const char*, const char*> bad[] = {
      {"--sensor pt-100", "zv3sim: --sensor: \"pt-100\" is not a sensor type of the catalogue (\""},
      {"--baud 7", "zv3sim: --baud: \"7\" is not a rate the transmitter speaks (1200, 2400, "},
      {"--exception 3",
       "zv3sim: exception 3: exception takes CODE (1-255) and REG, and writes for writes only; "
       "or off (see --help)\n"},
  };
  for (const auto& [args, told] : bad) {
    const auto [status, said] = RunToItsEnd(args);
    EXPECT_EQ(status, 2) << args;
    EXPECT_EQ(said.rfind(told, 0), 0u) << said;
    EXPECT_EQ(Count(said, "(see --help)"), 1u) << said;
    EXPECT_EQ(Count(said, "\n"), 1u) << said;
  }
}

TEST(SimProcessStartTest, ABadOptionStopsItBeforeItServes) {
  SimProcess sim({"--wiring", "7"});
  EXPECT_FALSE(sim.ready());
  struct stat info;
  EXPECT_NE(lstat(sim.link().c_str(), &info), 0);
}

}  // namespace
