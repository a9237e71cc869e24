// zv3 through the lines behind the network: every command through the
// simulator's Modbus TCP gateway and through ser2net's raw server in front
// of its line; what is refused before anything is opened; a
// connection that cannot be made; a gateway's word for silence.
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <memory>
#include <regex>
#include <string>

#include "cli/tests/tcp_relay.h"
#include "cli/tests/zv3_program.h"
#include "readings/json_reader.h"
#include "tests/support/ser2net_process.h"
#include "tests/support/text_lines.h"

namespace {

// The gateway's own time-out for a unit: short, so that a scan of the
// unit ids that nobody answers takes seconds.
constexpr char kGatewayTimeoutMs[] = "20";
const std::regex kReading(R"(\S+  \d+\.\d\d Ohm  -?\d+\.\d\d °C)");
const std::regex kMissed(R"(\S+  missed)");

// A loopback port of the test's: listening (a connection to it waits
// unaccepted, and is seen) or only bound (a connection to it is refused).
class TestPort {
 public:
  explicit TestPort(bool listening) {
    fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0 ||
        (listening && listen(fd, 8) != 0)) {
      return;
    }
    port = ntohs(address.sin_port);
  }
  ~TestPort() { close(fd); }
  TestPort(const TestPort&) = delete;
  TestPort& operator=(const TestPort&) = delete;

  // Whether a connection waits to be accepted.
  bool Connected() const {
    pollfd entry = {fd, POLLIN, 0};
    return poll(&entry, 1, 0) == 1;
  }

  int fd = -1;
  int port = 0;
};

class Zv3NetTest : public Zv3ProgramTest {
 protected:
  // The simulator with its gateway.
  void StartGateway(const Args& args = {}) {
    Args all = {"--gateway-timeout", kGatewayTimeoutMs};
    all.insert(all.end(), args.begin(), args.end());
    SimSetup setup;
    setup.modbusTcp = "127.0.0.1:0";
    sim = std::make_unique<SimProcess>(all, setup);
    ASSERT_TRUE(sim->ready());
    ASSERT_GT(sim->ModbusTcpPort(), 0);
  }
  std::string Gateway() const {
    return "modbus-tcp://127.0.0.1:" + std::to_string(sim->ModbusTcpPort());
  }
  // The simulator's line behind ser2net: raw, or RFC 2217's.
  // Its serial port at `serial` until a client sets it otherwise.
  void StartServer(const Args& args = {}, Ser2netAccepter accepter = Ser2netAccepter::kRaw,
                   const std::string& serial = "19200e81") {
    StartSim(args);
    server = std::make_unique<Ser2netProcess>(accepter, sim->link(), serial);
    ASSERT_TRUE(server->ready()) << server->Said();
    serverUrl = LineAddressText(server->Address());
  }
  // `command` at `port`, then `args`.
  static Args At(const std::string& port, const std::string& command, const Args& args = {}) {
    Args all = {command, "--port", port};
    all.insert(all.end(), args.begin(), args.end());
    return all;
  }
  // Requests that came over Modbus TCP, each with its transaction id.
  size_t GatewayRequests() const {
    size_t count = 0;
    for (const std::string& line : sim->LogLines())
      count += LogField(line, "dir") == "rx" && !LogField(line, "transaction").empty();
    return count;
  }

  std::unique_ptr<Ser2netProcess> server;
  std::string serverUrl;  // of `server`
};

// What every command does on a line, run one after another: the reports
// are those of a serial port, the line named by its URL.
void RunEveryCommand(const std::string& url, const std::string& scanFound) {
  const ProgramResult info = RunZv3({"info", "--port", url});
  EXPECT_EQ(info.status, 0) << info.err;
  EXPECT_EQ(Lines(info.out).at(0), "Port:              " + url);
  EXPECT_TRUE(Contains(info.out, "Identity:          ZV3\n")) << info.out;
  const ProgramResult json = RunZv3({"info", "--port", url, "--json"});
  EXPECT_EQ(json.status, 0) << json.err;
  JsonValue report;
  std::string error;
  ASSERT_TRUE(ParseJson(json.out, report, error)) << error;
  ASSERT_NE(report.Member("port"), nullptr);
  EXPECT_EQ(report.Member("port")->text, url);

  const ProgramResult read = RunZv3({"read", "--port", url, "--holding", "256"});
  EXPECT_EQ(read.status, 0) << read.err;
  EXPECT_TRUE(Contains(read.out, "filter")) << read.out;
  const ProgramResult write = RunZv3({"write", "--port", url, "256", "4"});
  EXPECT_EQ(write.status, 0) << write.err;
  EXPECT_EQ(write.out, "Wrote register 256: 4.\n");
  const ProgramResult set = RunZv3({"set", "--port", url, "--filter", "5"});
  EXPECT_EQ(set.status, 0) << set.err;
  EXPECT_EQ(set.out, "Wrote filter 5 s.\nRead back as written: filter 5 s.\n");

  const ProgramResult log = RunZv3({"log", "--port", url, "--interval", "0.1", "--count", "3"});
  EXPECT_EQ(log.status, 0) << log.err;
  const Strings lines = Lines(log.out);
  ASSERT_EQ(lines.size(), 3u) << log.out;
  for (const std::string& line : lines)
    EXPECT_TRUE(std::regex_match(line, kReading)) << line;
  EXPECT_EQ(log.err, "3 readings, 0 missed.\n");

  const ProgramResult scan = RunZv3({"scan", "--port", url});
  EXPECT_EQ(scan.status, 0) << scan.err;
  EXPECT_EQ(scan.out, scanFound);
}

TEST_F(Zv3NetTest, EveryCommandWorksThroughAModbusTcpGateway) {
  StartGateway();
  RunEveryCommand(Gateway(),
                  "Found a ZV3 at unit 1.\nConnect with: --port " + Gateway() + " --address 1\n");
  // Each went over Modbus TCP, and nothing reached the line otherwise.
  EXPECT_EQ(GatewayRequests(), Received().size());
  EXPECT_GT(GatewayRequests(), 10u);
  EXPECT_EQ(Writes(true), (Strings{"256=[4]", "256=[5]"}));
}

TEST_F(Zv3NetTest, EveryCommandWorksThroughARawDeviceServer) {
  StartServer();
  RunEveryCommand(serverUrl,
                  "Found a ZV3 at 19200 bit/s, Even parity, address 1.\n"
                  "Connect with: --port " +
                      serverUrl + " --baud 19200 --parity even --address 1\n");
  EXPECT_EQ(Writes(true), (Strings{"256=[4]", "256=[5]"}));
}

TEST_F(Zv3NetTest, EveryCommandWorksThroughAnRfc2217Server) {
  StartServer({}, Ser2netAccepter::kRfc2217);
  // The scan sets the server's port to each rate and parity it tries.
  RunEveryCommand(serverUrl,
                  "Found a ZV3 at 19200 bit/s, Even parity, address 1.\n"
                  "Connect with: --port " +
                      serverUrl + " --baud 19200 --parity even --address 1\n");
  EXPECT_EQ(Writes(true), (Strings{"256=[4]", "256=[5]"}));
}

// The rate of a raw server's serial port is the server's: zv3 tries the
// one it is given, and says so once.
TEST_F(Zv3NetTest, ScanThroughARawServerTriesOneSettingAndSaysSo) {
  StartServer({"--address", "3"});
  const ProgramResult scan = RunZv3(At(serverUrl, "scan", {"--baud", "9600"}));
  EXPECT_EQ(scan.status, 0) << scan.err;
  EXPECT_EQ(scan.out, "Found a ZV3 at 9600 bit/s, Even parity, address 3.\nConnect with: --port " +
                          serverUrl + " --baud 9600 --parity even --address 3\n");
  EXPECT_EQ(Count(scan.err, "The serial port behind " + serverUrl +
                                " keeps the server's rate and parity, which zv3 cannot change: "
                                "only 9600 bit/s, Even parity is tried (--baud and --parity name "
                                "the server's).\n"),
            1u)
      << scan.err;
  EXPECT_TRUE(Contains(scan.err,
                       "Scanning " + serverUrl + ": 1 rate, 1 parity, 247 addresses each; about "))
      << scan.err;
}

// Behind a gateway a unit that is not there is one the gateway says did
// not answer (exception 11): the scan passes on to the next unit id, and
// finds the one that is there however far up.
TEST_F(Zv3NetTest, ScanThroughAGatewayCountsItsTimeOutsAsNoAnswer) {
  StartGateway({"--address", "40"});
  const ProgramResult scan = RunZv3(At(Gateway(), "scan", {"--all"}));
  EXPECT_EQ(scan.status, 0) << scan.err;
  EXPECT_EQ(scan.out, "Found a ZV3 at unit 40 (--address 40).\n");
  EXPECT_TRUE(Contains(scan.err, "The gateway at " + Gateway() +
                                     " sets its line's rate and parity itself: only its unit ids "
                                     "are scanned.\n"))
      << scan.err;
  EXPECT_TRUE(Contains(scan.err, "Scanning " + Gateway() + ": 247 unit ids; about ")) << scan.err;
  EXPECT_TRUE(Contains(scan.err, "1 ZV3 found.\n")) << scan.err;
  // No rate nor parity is tried.
  EXPECT_FALSE(Contains(scan.err, "bit/s")) << scan.err;

  // A gateway that answers every request with exception 11.
  EXPECT_EQ(sim->Command("gateway-fault timeout"), "ok");
  const ProgramResult none = RunZv3(At(Gateway(), "scan"));
  EXPECT_EQ(none.status, 1);
  EXPECT_TRUE(Contains(none.err, "zv3: no ZV3 answered at any unit id\n")) << none.err;
}

// A log counts the gateway's exception 11 as no answer, and a request
// that got it is lost on the line for --retries.
TEST_F(Zv3NetTest, AGatewaysTimeOutIsNoAnswerToTheLogAndToRetries) {
  StartGateway({"--units", "2"});
  EXPECT_EQ(sim->Command("unit 2 silence on"), "ok");
  const std::string status = sim->folder() + "/status.json";
  const ProgramResult log =
      RunZv3(At(Gateway(), "log",
                {"--address", "1,2", "--interval", "0.1", "--count", "2", "--status", status}));
  EXPECT_EQ(log.status, 0) << log.err;
  JsonValue health;
  std::string error;
  ASSERT_TRUE(ParseJson(FileContents(status), health, error)) << error;
  const JsonValue* units = health.Member("units");
  ASSERT_NE(units, nullptr);
  ASSERT_EQ(units->items.size(), 2u);
  const JsonValue* failures = units->items[1].Member("failures");
  ASSERT_NE(failures, nullptr);
  ASSERT_NE(failures->Member("no_answer"), nullptr);
  EXPECT_EQ(failures->Member("no_answer")->number, 2);
  EXPECT_EQ(failures->Member("exception")->number, 0);

  // The first identity request is lost behind the gateway, the retry
  // reaches the transmitter.
  EXPECT_EQ(sim->Command("unit 2 silence off"), "ok");
  EXPECT_EQ(sim->Command("drop 1"), "ok");
  const ProgramResult retried = RunZv3(At(Gateway(), "read", {"--input", "0", "--retries", "1"}));
  EXPECT_EQ(retried.status, 0) << retried.err;
  EXPECT_EQ(retried.err,
            "zv3: retry 1 of 1 of the request for register 0 (function 4): the unit behind the "
            "gateway did not answer (exception 11)\n");
  EXPECT_EQ(sim->Command("drop 1"), "ok");
  const ProgramResult lost = RunZv3(At(Gateway(), "info"));
  EXPECT_EQ(lost.status, 1);
  EXPECT_EQ(lost.err, "zv3: no answer on " + Gateway() +
                          " at unit 1: the unit behind the gateway did not answer (exception 11) "
                          "(zv3 scan finds a transmitter)\n");
}

// A raw server keeps its serial port at its own rate and parity: a change
// of the transmitter's is written and read back, and what zv3 cannot
// follow it to is left to be set by hand, the transmitter not looked for
// where it cannot be. A change of address alone is followed through a
// gateway, whose unit ids are the addresses.
TEST_F(Zv3NetTest, ARateThatTheLineCannotFollowIsLeftToBeSetByHand) {
  StartServer({"--restart-ms", "100"});
  const std::string byHand =
      "38400 bit/s, Odd parity, which zv3 cannot set on the serial port of "
      "the server at " +
      serverUrl + ": set it to 38400 bit/s, Odd parity by hand";
  const ProgramResult later =
      RunZv3(At(serverUrl, "set", {"--new-baud", "38400", "--new-parity", "odd"}));
  EXPECT_EQ(later.status, 0) << later.err;
  EXPECT_EQ(later.out,
            "Wrote baud rate 38400.\nWrote parity Odd.\nRead back as written: baud rate 38400, "
            "parity Odd.\nThe new communication settings take effect at the next restart "
            "(--restart); until then the transmitter answers at 19200 bit/s, Even parity, "
            "address 1.\nFrom then on it speaks " +
                byHand + ".\n");
  EXPECT_EQ(later.err, "");

  const ProgramResult now =
      RunZv3(At(serverUrl, "set", {"--new-baud", "38400", "--new-parity", "odd", "--restart"}));
  EXPECT_EQ(now.status, 1);
  EXPECT_EQ(now.out,
            "Wrote baud rate 38400.\nWrote parity Odd.\nRead back as written: baud rate 38400, "
            "parity Odd.\n");
  EXPECT_EQ(now.err, "zv3: after the restart the transmitter speaks " + byHand +
                         ", then reach the transmitter with --baud 38400 --parity odd --address "
                         "1; nothing was read back after the restart\n");
  // Nothing was asked after the restart.
  ASSERT_TRUE(sim->AwaitLog(
      [](const Strings& lines) {
        for (const std::string& line : lines)
          if (LogField(line, "dir") == "rx" && LogField(line, "first") == "1040") return true;
        return false;
      },
      kLogWaitMs));
  EXPECT_EQ(Received().back(), "6:1040");
}

// Through RFC 2217 the server's serial port is set as a COM port is: the
// scan finds a transmitter at another rate and parity than the port's, and
// set follows it to a new one; the transmitter, behind a port of the
// server's, hears only what comes at its own rate and parity.
TEST_F(Zv3NetTest, ThroughRfc2217TheServersPortTakesEachRate) {
  StartServer({"--line-check", "--address", "5", "--restart-ms", "100"}, Ser2netAccepter::kRfc2217,
              "9600o81");
  const ProgramResult scan = RunZv3(At(serverUrl, "scan"));
  EXPECT_EQ(scan.status, 0) << scan.err;
  EXPECT_EQ(scan.out, "Found a ZV3 at 19200 bit/s, Even parity, address 5.\nConnect with: --port " +
                          serverUrl + " --baud 19200 --parity even --address 5\n");
  EXPECT_FALSE(Contains(scan.err, "cannot change")) << scan.err;

  const ProgramResult set =
      RunZv3(At(serverUrl, "set",
                {"--address", "5", "--new-baud", "9600", "--new-parity", "odd", "--restart"}));
  EXPECT_EQ(set.status, 0) << set.err;
  EXPECT_TRUE(Contains(set.out,
                       "Restarted; the transmitter answers at 9600 bit/s, Odd parity, "
                       "address 5 (--baud 9600 --parity odd --address 5).\n"))
      << set.out;
  const ProgramResult info =
      RunZv3(At(serverUrl, "info", {"--baud", "9600", "--parity", "odd", "--address", "5"}));
  EXPECT_EQ(info.status, 0) << info.err;
  EXPECT_TRUE(Contains(info.out, "Baud rate:         9600\n")) << info.out;
}

TEST_F(Zv3NetTest, ANewAddressIsFollowedThroughAGateway) {
  StartGateway({"--restart-ms", "100"});
  const ProgramResult set = RunZv3(At(Gateway(), "set", {"--new-address", "9", "--restart"}));
  EXPECT_EQ(set.status, 0) << set.err;
  EXPECT_TRUE(Contains(set.out,
                       "Restarted; the transmitter answers at 19200 bit/s, Even parity, "
                       "address 9 (--baud 19200 --parity even --address 9).\n"))
      << set.out;
  const ProgramResult info = RunZv3(At(Gateway(), "info", {"--address", "9"}));
  EXPECT_EQ(info.status, 0) << info.err;
}

// A line text that names no line, or a unit that a gateway has not, is
// refused before anything is opened.
TEST_F(Zv3NetTest, BadLinesAreRefusedBeforeAnythingIsOpened) {
  TestPort listener(true);
  ASSERT_GT(listener.port, 0);
  const std::string there = "127.0.0.1:" + std::to_string(listener.port);
  struct Bad {
    Args args;
    std::string told;
  };
  const Bad bad[] = {
      {{"info", "--port", "tcp://"}, "--port: no host after tcp://: give tcp://HOST:PORT"},
      {{"info", "--port", "tcp://host"}, "--port: tcp:// needs a port: give tcp://HOST:PORT"},
      {{"scan", "--port", "modbus-tcp://h:0"}, "--port: \"0\" is not a port from 1 to 65535"},
      {{"log", "--port", "rfc2217://[::1"},
       "--port: the IPv6 address's \"[\" is not closed by \"]\": give rfc2217://HOST:PORT"},
      {{"read", "--port", "tcp:" + there, "--input", "0"},
       "--port: \"tcp:\" is not followed by \"//\""},
      {{"info", "--port", "modbus-tcp://" + there, "--address", "0"},
       "--address: \"0\" is no unit: to a Modbus TCP gateway, unit 0 is a broadcast to no one in "
       "particular; give a unit id from 1 to 247"},
      {{"log", "--address", "0-2", "--port", "modbus-tcp://" + there},
       "--address: \"0\" is no unit: to a Modbus TCP gateway"},
      {{"set", "--port", "tcp://" + there, "--filter", "2", "--net-timeout", "0"},
       "--net-timeout: \"0\" is not a whole number from 1 to 60000"},
      {{"write", "--port", "tcp://" + there, "256", "2", "--net-timeout", "60001"},
       "--net-timeout: \"60001\" is not a whole number from 1 to 60000"},
  };
  for (const Bad& refused : bad) {
    const ProgramResult run = RunZv3(refused.args);
    EXPECT_EQ(run.status, 2) << refused.told;
    EXPECT_TRUE(Contains(run.err, "zv3: " + refused.told)) << run.err;
    EXPECT_EQ(run.out, "");
  }
  EXPECT_FALSE(listener.Connected());
  // The same port is reached once the command line is right.
  const ProgramResult reached =
      RunZv3({"info", "--port", "tcp://" + there, "--net-timeout", "1", "--timeout", "1"});
  EXPECT_EQ(reached.status, 1) << reached.err;
  EXPECT_TRUE(listener.Connected());
}

// A server that refuses the connection: every command ends with status 3,
// naming the line by its URL and the reason.
TEST_F(Zv3NetTest, ARefusedConnectionIsTold) {
  TestPort refusing(false);
  ASSERT_GT(refusing.port, 0);
  for (const char* scheme : {"tcp", "modbus-tcp"}) {
    const std::string url = std::string(scheme) + "://127.0.0.1:" + std::to_string(refusing.port);
    const std::string told = "zv3: cannot connect to " + url + ": the connection was refused\n";
    for (const Args& args :
         {Args{"info"}, Args{"set", "--filter", "3"}, Args{"log"}, Args{"log", "--address", "1,2"},
          Args{"scan"}, Args{"read", "--input", "0"}, Args{"write", "256", "3"}}) {
      Args all = args;
      all.insert(all.begin() + 1, {"--port", url});
      const ProgramResult run = RunZv3(all);
      EXPECT_EQ(run.status, 3) << url << " " << args[0];
      EXPECT_EQ(run.err, told) << url << " " << args[0];
    }
    const ProgramResult json = RunZv3({"info", "--port", url, "--json"});
    EXPECT_EQ(json.status, 3);
    EXPECT_TRUE(Contains(json.out, "\"exit_code\": 3")) << json.out;
  }
}

// A connection that drops under a log is made again, as a port whose
// device went away is opened again, and is told by its URL.
TEST_F(Zv3NetTest, ALogConnectsAgainAfterTheConnectionDropped) {
  StartGateway();
  TcpRelay relay;
  ASSERT_TRUE(relay.ok());
  relay.Open(sim->ModbusTcpPort());
  const std::string url = "modbus-tcp://127.0.0.1:" + std::to_string(relay.port());
  Zv3Process log(At(url, "log", {"--interval", "0.1"}));
  std::string line;
  auto waitFor = [&](const std::regex& wanted) {
    for (int i = 0; i < kMaxLinesWaited && log.NextLine(line, kLineWaitMs); ++i) {
      if (std::regex_match(line, wanted)) return true;
    }
    return false;
  };
  ASSERT_TRUE(waitFor(kReading));
  relay.Close();
  relay.Cut();
  ASSERT_TRUE(waitFor(kMissed));
  ASSERT_TRUE(log.ErrShows(
      "zv3: the connection to " + url + " has dropped; connecting again once a second\n",
      kLineWaitMs));
  relay.Open(sim->ModbusTcpPort());
  ASSERT_TRUE(log.ErrShows("zv3: connected to " + url + " again\n", kLineWaitMs));
  ASSERT_TRUE(waitFor(kReading));
  log.Interrupt();
  const ProgramResult end = log.Finish(kEndWaitMs);
  EXPECT_EQ(end.status, 0);
  EXPECT_FALSE(Contains(end.err, "device")) << end.err;
}

// With --net-close each round makes a connection of its own: one that
// cannot be made is a connection gone, tried again once a second. Without
// it the connection made at the start serves the whole log.
TEST_F(Zv3NetTest, NetCloseConnectsForEachRound) {
  StartGateway();
  for (const bool closing : {true, false}) {
    SCOPED_TRACE(closing ? "--net-close" : "one connection");
    TcpRelay relay;
    ASSERT_TRUE(relay.ok());
    relay.Open(sim->ModbusTcpPort());
    const std::string url = "modbus-tcp://127.0.0.1:" + std::to_string(relay.port());
    Args args = {"--interval", "0.1"};
    if (closing) args.push_back("--net-close");
    Zv3Process log(At(url, "log", args));
    std::string line;
    ASSERT_TRUE(log.NextLine(line, kLineWaitMs));
    EXPECT_TRUE(std::regex_match(line, kReading)) << line;
    // New connections are refused from now on; the one there is stays.
    // A round may have connected before the refusals began: the misses of
    // --net-close come by the rounds after it.
    relay.Close();
    if (closing) {
      bool missed = false;
      for (int i = 0; i < kMaxLinesWaited && !missed && log.NextLine(line, kLineWaitMs); ++i)
        missed = std::regex_match(line, kMissed);
      EXPECT_TRUE(missed) << line;
    } else {
      for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(log.NextLine(line, kLineWaitMs));
        EXPECT_TRUE(std::regex_match(line, kReading)) << line;
      }
    }
    relay.Open(sim->ModbusTcpPort());
    log.Interrupt();
    const ProgramResult end = log.Finish(kEndWaitMs);
    EXPECT_EQ(end.status, 0);
    const std::string refused = "zv3: cannot connect to " + url +
                                " again: the connection was refused; trying again once "
                                "a second\n";
    EXPECT_EQ(Count(end.err, refused), closing ? 1u : 0u) << end.err;
  }
}

// The units of a log share one connection: a gateway that takes a single
// client serves them all, those that --all finds among them.
TEST_F(Zv3NetTest, ALogOfSeveralUnitsKeepsToOneConnection) {
  StartGateway({"--units", "2"});
  EXPECT_EQ(sim->Command("gateway-fault single"), "ok");
  const ProgramResult log =
      RunZv3(At(Gateway(), "log", {"--all", "--interval", "0.1", "--count", "2", "--csv"}));
  EXPECT_EQ(log.status, 0) << log.err;
  EXPECT_TRUE(Contains(log.err, "Scanning " + Gateway() + ", unit ids 1-247; about ")) << log.err;
  EXPECT_TRUE(Contains(log.err, "Found 2 ZV3s: units 1 and 2.\n")) << log.err;
  EXPECT_TRUE(Contains(log.err, "4 readings, 0 missed.\n")) << log.err;
  EXPECT_EQ(Lines(log.out).size(), 5u) << log.out;  // the header, and 2 rounds of 2
}

}  // namespace
