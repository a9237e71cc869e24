// How every command connects: a device that is not a ZV3, no answer, a
// port that cannot be opened, each with its reason, and retries.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <utility>

#include "cli/tests/zv3_program.h"
#include "link/port_error.h"
#include "link/serial_port.h"
#include "tests/support/text_lines.h"

namespace {

// Every command connects the same way, and refuses a device that is not a
// ZV3 after its identity and before anything else.
TEST_F(Zv3ProgramTest, EveryCommandRefusesADeviceThatIsNotAZv3) {
  StartSim({"--identity", "ZV4"});
  const std::pair<const char*, Args> commands[] = {
      {"info", {}}, {"set", {"--wiring", "2", "--filter", "3"}}, {"log", {"--count", "1"}}};
  for (const auto& [command, args] : commands) {
    const ProgramResult run = Zv3(command, args);
    EXPECT_EQ(run.status, 1) << command;
    EXPECT_EQ(run.err, "zv3: not a ZV3: the device on " + sim->link() +
                           " at 19200 bit/s, Even parity, address 1 reports \"ZV4\"\n")
        << command;
    EXPECT_EQ(run.out, "") << command;
  }
  EXPECT_EQ(Received(), (Strings{"4:0", "4:0", "4:0"}));
}

TEST_F(Zv3ProgramTest, NoAnswerAndNoPortAreTold) {
  StartSim({"--address", "5"});
  const ProgramResult wrongAddress = Zv3("info");
  EXPECT_EQ(wrongAddress.status, 1);
  EXPECT_EQ(wrongAddress.err, "zv3: no answer on " + sim->link() +
                                  " at 19200 bit/s, Even parity, address 1 (zv3 scan finds a "
                                  "transmitter)\n");
  EXPECT_EQ(sim->Command("silence on"), "ok");
  // A log waits for a silent transmitter, and fails when nothing was read.
  const ProgramResult log = Zv3("log", {"--address", "5", "--interval", "0.1", "--count", "2"});
  EXPECT_EQ(log.status, 1);
  EXPECT_EQ(Lines(log.out).size(), 2u) << log.out;
  EXPECT_TRUE(Contains(log.err, "2 readings, 2 missed.\n")) << log.err;

  const std::string nowhere = sim->folder() + "/no-such-port";
  for (const Args& args : {Args{"info"}, Args{"set", "--filter", "3"}, Args{"log"}, Args{"scan"}}) {
    Args all = args;
    all.insert(all.end(), {"--port", nowhere});
    const ProgramResult run = RunZv3(all);
    EXPECT_EQ(run.status, 3) << args[0];
    EXPECT_EQ(run.err, "zv3: cannot open the port " + nowhere + ": no such port\n") << args[0];
  }
  // A bare name is a device of /dev: the message says where it looked, and
  // what a Linux port is called to one who gives a Windows name.
  const std::string bare =
      ": a bare name means a device in /dev; give a path with a slash for "
      "another place";
  const std::pair<const char*, std::string> names[] = {
      {"zv3-no-such-device", " /dev/zv3-no-such-device" + bare + "\n"},
      {"COM57", " /dev/COM57" + bare + "; on Linux a serial port is a device such as ttyUSB0\n"},
  };
  for (const auto& [name, told] : names) {
    const ProgramResult run = RunZv3({"info", "--port", name});
    EXPECT_EQ(run.status, 3);
    EXPECT_EQ(run.err, "zv3: cannot open the port " + std::string(name) + ": no such port" + told);
  }
}

// Why a command failed, as zv3 tells it: the port's reason for not
// opening, and what went wrong on the wire. Only silence suggests a scan.
TEST_F(Zv3ProgramTest, EachFailureIsToldWithItsReason) {
  struct Case {
    const char* name;
    Args simArgs;
    std::string port;  // empty: the simulator's
    int status;
    std::string told;  // after "zv3: "; PORT stands for the port
  };
  const std::string where = " at 19200 bit/s, Even parity, address 1";
  const Case cases[] = {
      {"silence",
       {"--silence"},
       "",
       1,
       "no answer on PORT" + where + " (zv3 scan finds a transmitter)"},
      {"CRC error",
       {"--bad-crc"},
       "",
       1,
       "no valid answer on PORT" + where + ": CRC error: noise on the line, or another parity?"},
      {"short reply",
       {"--cut", "4"},
       "",
       1,
       "no valid answer on PORT" + where + ": the reply broke off after 4 bytes"},
      {"exception",
       {"--exception", "4,0"},
       "",
       1,
       "no valid answer on PORT" + where + ": exception 4 (server device failure) at register 0"},
      {"no such port", {}, "/nonexistent/ttyUSB0", 3, "cannot open the port PORT: no such port"},
      {"not a serial port", {}, "/dev/null", 3, "cannot open the port PORT: not a serial port"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StartSim(c.simArgs);
    const std::string port = c.port.empty() ? sim->link() : c.port;
    const ProgramResult info = RunZv3({"info", "--port", port});
    EXPECT_EQ(info.status, c.status);
    std::string told = c.told;
    told.replace(told.find("PORT"), 4, port);
    EXPECT_EQ(info.err, "zv3: " + told + "\n");
  }
}

TEST_F(Zv3ProgramTest, APortInUseIsToldSo) {
  StartSim();
  SerialPort holder;
  ASSERT_TRUE(holder.Open(sim->link().c_str()));
  const ProgramResult info = Zv3("info");
  EXPECT_EQ(info.status, 3);
  EXPECT_EQ(info.err, "zv3: cannot open the port " + sim->link() + ": in use by another program\n");
}

// A pseudo-terminal has no RS-485 mode: RTS left to the driver to raise
// only while sending is refused before anything is sent, by every command,
// the scan included. Raised by the tool itself, it needs no such mode.
TEST_F(Zv3ProgramTest, RtsOnSendNeedsAPortWithAnRs485Mode) {
  StartSim();
  const std::string refused =
      "zv3: the port cannot raise RTS only while sending (it has no RS-485 mode: " +
      SystemErrorText(ENOTTY) + "); use --rts send, on or off\n";
  const std::pair<const char*, Args> commands[] = {
      {"info", {}}, {"log", {"--count", "1"}}, {"log", {"--address", "1,2"}}, {"scan", {}}};
  for (const auto& [command, args] : commands) {
    Args withRts = args;
    withRts.insert(withRts.end(), {"--rts", "toggle"});
    const ProgramResult result = Zv3(command, withRts);
    EXPECT_EQ(result.status, 3) << command;
    EXPECT_TRUE(Contains(result.err, refused)) << command << ": " << result.err;
  }
  EXPECT_TRUE(Received().empty());

  for (const char* mode : {"on", "off", "send"})
    EXPECT_EQ(Zv3("info", {"--rts", mode}).status, 0) << mode;
  const ProgramResult bad = Zv3("info", {"--rts", "auto"});
  EXPECT_EQ(bad.status, 2);
  EXPECT_TRUE(Contains(bad.err, "\"auto\" is not an RTS mode (on, off, send or toggle)"))
      << bad.err;
}

// Root opens whatever the mode says: only a normal user sees this.
TEST_F(Zv3ProgramTest, APortTheUserMayNotOpenIsToldWithTheGroupToJoin) {
  if (geteuid() == 0) GTEST_SKIP() << "root may open any terminal";
  StartSim();
  char device[PATH_MAX];
  ASSERT_NE(realpath(sim->link().c_str(), device), nullptr);
  ASSERT_EQ(chmod(device, 0), 0);
  const ProgramResult info = Zv3("info");
  EXPECT_EQ(info.status, 3);
  EXPECT_EQ(info.err, "zv3: cannot open the port " + sim->link() +
                          ": permission denied (is the user in the dialout group?)\n");
}

TEST_F(Zv3ProgramTest, RetriesSendARequestLostOnTheLineAgain) {
  StartSim();
  ASSERT_EQ(sim->Command("drop 1"), "ok");
  EXPECT_EQ(Zv3("info").status, 1);  // no retry: the identity request was lost
  ASSERT_EQ(sim->Command("drop 1"), "ok");
  const ProgramResult info = Zv3("info", {"--retries", "2"});
  EXPECT_EQ(info.status, 0) << info.err;
  EXPECT_EQ(info.err, "zv3: retry 1 of 2 of the request for register 0 (function 4): no answer\n");
  // A refusal is not sent again.
  ASSERT_EQ(sim->Command("exception 2 256"), "ok");
  EXPECT_EQ(Zv3("write", {"--retries", "2", "256", "3"}).status, 1);
  EXPECT_EQ(Writes(), Strings{"256"});  // once
}

}  // namespace
