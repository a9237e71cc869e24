// zv3 behind the network, against the faults of what stands between it and
// the transmitters: a serial device server (ser2net, raw, tcp://), the
// simulator's own Modbus TCP gateway and a gateway of another make
// (pymodbus), both modbus-tcp://. For each fault: what the command tells,
// and that the next request or round reads the right values again, never
// those of a reply that was not its own.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cmath>
#include <functional>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "cli/tests/zv3_process.h"
#include "sim/tests/sim_process.h"
#include "tests/support/pymodbus_gateway_process.h"
#include "tests/support/ser2net_process.h"
#include "tests/support/text_lines.h"

namespace {

using Args = std::vector<std::string>;

constexpr int kLineWaitMs = 20000;
constexpr int kEndWaitMs = 30000;
// Lines a running log is given to show what is waited for.
constexpr int kMaxLinesWaited = 400;
constexpr char kHost[] = "127.0.0.1";
// Replies a fault that loses nothing lasts for: two rounds.
constexpr size_t kRepliesUnderFault = 4;

// Two transmitters that read apart: a reply taken for the other's shows.
constexpr double kTemperature[] = {21.5, 30.25};
constexpr int kUnits = 2;
const Args kSimArgs = {"--units", "2", "--filter", "0", "--fault", "unit 2 temperature 30.25"};
// zv3's own time-out at 19200 bit/s and its network allowance by default
// are longer than this: a silent unit is the gateway's to tell.
constexpr char kGatewayTimeoutMs[] = "300";

enum class Server { kSer2net, kSimGateway, kPymodbus };

const char* ServerName(Server server) {
  switch (server) {
    case Server::kSer2net: return "ser2net";
    case Server::kSimGateway: return "the simulator's gateway";
    case Server::kPymodbus: return "pymodbus";
  }
  return "";
}

// A client of the test's own that holds a connection to the server.
class Holder {
 public:
  explicit Holder(int port) {
    fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_port = htons(uint16_t(port));
    inet_pton(AF_INET, kHost, &address.sin_addr);
    if (fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
      close(fd);
      fd = -1;
    }
  }
  ~Holder() {
    if (fd >= 0) close(fd);
  }
  bool connected() const { return fd >= 0; }

 private:
  int fd = -1;
};

// The transmitters, on the simulator's pseudo-terminal, behind one server
// on the loopback interface.
class Served {
 public:
  explicit Served(Server server) : server(server) {
    if (server == Server::kSimGateway) {
      StartGateway(0);
      port = sim ? sim->ModbusTcpPort() : -1;
      return;
    }
    sim = std::make_unique<SimProcess>(kSimArgs);
    if (!sim->ready()) return;
    StartInFront(0);
  }

  bool ready() const { return sim && sim->ready() && port > 0 && InFrontReady(); }
  SimProcess& Sim() { return *sim; }
  int Port() const { return port; }
  std::string Url() const {
    return std::string(server == Server::kSer2net ? "tcp://" : "modbus-tcp://") + kHost + ":" +
           std::to_string(port);
  }

  // The server dies at once, closing nothing itself.
  void Kill() {
    switch (server) {
      case Server::kSer2net: ser2net->Kill(); break;
      case Server::kPymodbus: pymodbus->Kill(); break;
      case Server::kSimGateway:
        kill(sim->pid(), SIGKILL);
        sim->Stop();
        break;
    }
  }
  // It comes up again at the same port.
  bool StartAgain() {
    if (server == Server::kSimGateway) {
      StartGateway(port);
    } else {
      StartInFront(port);
    }
    return ready();
  }

 private:
  void StartGateway(int at) {
    Args args = kSimArgs;
    args.insert(args.end(), {"--gateway-timeout", kGatewayTimeoutMs});
    sim = std::make_unique<SimProcess>(
        args, SimSetup{"", "", false, std::string(kHost) + ":" + std::to_string(at)});
  }
  void StartInFront(int at) {
    if (server == Server::kSer2net) {
      ser2net = std::make_unique<Ser2netProcess>(Ser2netAccepter::kRaw, sim->link(), "19200e81",
                                                 uint16_t(at));
      port = ser2net->ready() ? ser2net->port() : -1;
    } else {
      PymodbusGatewaySetup setup = {sim->link()};
      setup.port = at;
      setup.timeoutMs = std::stoi(kGatewayTimeoutMs);
      pymodbus = std::make_unique<PymodbusGatewayProcess>(setup);
      port = pymodbus->ready() ? pymodbus->Port() : -1;
    }
  }
  bool InFrontReady() const {
    switch (server) {
      case Server::kSer2net: return ser2net && ser2net->ready();
      case Server::kPymodbus: return pymodbus && pymodbus->ready();
      case Server::kSimGateway: return true;
    }
    return false;
  }

  Server server;
  int port = -1;
  std::unique_ptr<SimProcess> sim;
  std::unique_ptr<Ser2netProcess> ser2net;
  std::unique_ptr<PymodbusGatewayProcess> pymodbus;
};

// What the test does to the server or the transmitters, and undoes.
struct Act {
  Args commands;      // to the simulator, each answered "ok"
  bool kill = false;  // the server killed / started again
  bool hold = false;  // another client holds a connection / lets it go
};

Act Commands(const Args& commands) { return {commands}; }
Act Restart() { return {{}, true}; }
Act Hold(const Args& commands = {}) { return {commands, false, true}; }

bool Apply(const Act& act, Served& served, std::unique_ptr<Holder>& holder, bool undo) {
  for (const std::string& command : act.commands) {
    if (served.Sim().Command(command) != "ok") return false;
  }
  if (act.kill) {
    if (!undo) {
      served.Kill();
    } else if (!served.StartAgain()) {
      return false;
    }
  }
  if (act.hold) {
    holder = undo ? nullptr : std::make_unique<Holder>(served.Port());
    if (!undo && !holder->connected()) return false;
  }
  return true;
}

// How a fault meets the command.
enum class Flow {
  // The command is run with the fault on, and run again once it is mended.
  kOnce,
  // A log runs; the fault comes and goes while it does.
  kDuring,
};

// What a log loses to the fault.
enum class Loss {
  kNone,   // nothing: every round reads both units
  kFirst,  // the first unit's reading, told as no answer
  kAny,    // whatever the rounds meanwhile had
};

struct FaultCase {
  Server server;
  const char* fault;
  Flow flow;
  Args command;  // without --port
  Act act;       // the fault
  Act mend;      // what ends it
  // kOnce: the command's exit status under the fault, and what it shows
  // once it succeeds.
  int status;
  const char* shows;
  // On standard error under the fault ("" for nothing), URL for the line's.
  const char* told;
  Loss loss = Loss::kNone;  // kDuring
};

// 23050017, the first unit's serial number, and its temperature.
const char kSerialRead[] = R"(\n +5 +46881 +0xB721 .*\n +6 +351 +0x015F )";
const char kInfoRead[] = R"(Serial number: +23050017\n(.*\n)*Temperature \[°C\]: +21\.[45]\d\n)";

const Args kRead = {"read", "--input", "5", "2"};
const Args kInfo = {"info"};
const Args kLog = {"log", "--address", "1-2", "--interval", "0.2", "--csv"};

std::string Told(const FaultCase& c, const std::string& url) {
  return std::regex_replace(c.told, std::regex("URL"), url);
}

// A log line's unit and values: the temperature its unit reads, or a miss.
::testing::AssertionResult RightValues(const std::string& line) {
  static const std::regex reading(R"([^,]+,(\d+),\d+,[\d.]+,,(-?[\d.]+),)");
  static const std::regex none(R"([^,]+,\d+,\d*,,(missed|offline),,(missed|offline))");
  std::smatch m;
  if (std::regex_match(line, none)) return ::testing::AssertionSuccess();
  if (!std::regex_match(line, m, reading)) return ::testing::AssertionFailure() << line;
  const int unit = std::stoi(m[1]);
  if (unit < 1 || unit > kUnits) return ::testing::AssertionFailure() << line;
  if (std::fabs(std::stod(m[2]) - kTemperature[unit - 1]) > 0.05)
    return ::testing::AssertionFailure() << "another unit's reading: " << line;
  return ::testing::AssertionSuccess();
}

bool IsReadingOf(const std::string& line, int unit) {
  return std::regex_match(line, std::regex("[^,]+," + std::to_string(unit) + R"(,\d+,[\d.]+,,.*)"));
}

bool IsMissOf(const std::string& line, int unit) {
  return std::regex_match(line, std::regex("[^,]+," + std::to_string(unit) + R"(,\d+,,missed,.*)"));
}

// The replies in the simulator's request log.
size_t Replies(const std::vector<std::string>& log) {
  size_t replies = 0;
  for (const std::string& entry : log)
    replies += LogField(entry, "dir") == "tx";
  return replies;
}

Args WithPort(const Args& command, const Served& served) {
  Args args = command;
  args.insert(args.begin() + 1, {"--port", served.Url()});
  return args;
}

void RunOnce(const FaultCase& c, Served& served) {
  std::unique_ptr<Holder> holder;
  ASSERT_TRUE(Apply(c.act, served, holder, false));
  const ProgramResult faulty = RunZv3(WithPort(c.command, served));
  EXPECT_EQ(faulty.status, c.status) << faulty.err;
  EXPECT_NE(faulty.err.find(Told(c, served.Url())), std::string::npos) << faulty.err;
  if (c.status != 0) {
    EXPECT_EQ(faulty.out, "");
  } else {
    EXPECT_TRUE(std::regex_search(faulty.out, std::regex(c.shows))) << faulty.out;
  }
  ASSERT_TRUE(Apply(c.mend, served, holder, true));
  const ProgramResult mended = RunZv3(WithPort(c.command, served));
  EXPECT_EQ(mended.status, 0) << mended.err;
  EXPECT_TRUE(std::regex_search(mended.out, std::regex(c.shows))) << mended.out;
}

void RunDuring(const FaultCase& c, Served& served) {
  std::unique_ptr<Holder> holder;
  Zv3Process log(WithPort(c.command, served));
  std::string line;
  // Until `holds` for a line, within the lines a log is given.
  auto awaitLine = [&](const std::function<bool(const std::string&)>& holds) {
    for (int i = 0; i < kMaxLinesWaited && log.NextLine(line, kLineWaitMs); ++i) {
      if (holds(line)) return true;
    }
    return false;
  };
  // Until each unit has read right again.
  auto readsAgain = [&] {
    bool read[kUnits] = {};
    return awaitLine([&](const std::string& each) {
      for (int unit = 1; unit <= kUnits; ++unit)
        read[unit - 1] = read[unit - 1] || (IsReadingOf(each, unit) && RightValues(each));
      return read[0] && read[1];
    });
  };
  ASSERT_TRUE(log.NextLine(line, kLineWaitMs));  // the header
  ASSERT_TRUE(readsAgain());
  const size_t repliesBefore = Replies(served.Sim().LogLines());
  ASSERT_TRUE(Apply(c.act, served, holder, false));
  if (c.loss == Loss::kNone) {
    // Some rounds under the fault, as the simulator has them.
    EXPECT_TRUE(served.Sim().AwaitLog(
        [&](const std::vector<std::string>& log) {
          return Replies(log) >= repliesBefore + kRepliesUnderFault;
        },
        kLineWaitMs));
  }
  if (c.told[0] != '\0') {
    EXPECT_TRUE(log.ErrShows(Told(c, served.Url()), kLineWaitMs));
  }
  if (c.loss == Loss::kFirst) {
    EXPECT_TRUE(awaitLine([](const std::string& each) { return IsMissOf(each, 1); }));
  }
  ASSERT_TRUE(Apply(c.mend, served, holder, true));
  EXPECT_TRUE(readsAgain());
  log.Interrupt();
  const ProgramResult end = log.Finish(kEndWaitMs);
  EXPECT_EQ(end.status, 0) << end.err;
  const std::vector<std::string> lines = Lines(end.out);
  for (size_t i = 1; i < lines.size(); ++i) {
    EXPECT_TRUE(RightValues(lines[i]));
  }
  switch (c.loss) {
    case Loss::kNone:
      EXPECT_TRUE(std::regex_search(end.err, std::regex(R"(\d+ readings, 0 missed\.)"))) << end.err;
      break;
    case Loss::kFirst:
      // Address, serial number, readings, missed, no answer.
      EXPECT_TRUE(std::regex_search(end.err, std::regex(R"(\n1 +23050017 +\d+ +[1-9]\d* +[1-9])")))
          << end.err;
      break;
    case Loss::kAny: break;
  }
}

TEST(Zv3NetFaultsTest, EachFaultIsToldAndTheNextRequestReadsRightValues) {
  const char* gatewaySilent = "the unit behind the gateway did not answer (exception 11)";
  const char* dropped = "the connection to URL has dropped; connecting again once a second";
  const Args lateLog = {"log", "--address", "1-2",           "--interval",
                        "0.2", "--csv",     "--net-timeout", "100"};
  const FaultCase cases[] = {
      // A unit that does not answer: the raw server passes silence on, a
      // gateway tells it.
      {Server::kSer2net, "silent unit", Flow::kOnce, kRead, Commands({"silence on"}),
       Commands({"silence off"}), 1, kSerialRead, "no answer on URL"},
      {Server::kSimGateway, "silent unit", Flow::kOnce, kRead, Commands({"unit 1 silence on"}),
       Commands({"unit 1 silence off"}), 1, kSerialRead, gatewaySilent},
      {Server::kPymodbus, "silent unit", Flow::kOnce, kRead, Commands({"unit 1 silence on"}),
       Commands({"unit 1 silence off"}), 1, kSerialRead, gatewaySilent},
      {Server::kSimGateway, "no path", Flow::kOnce, kInfo, Commands({"gateway-fault nopath"}),
       Commands({"gateway-fault off"}), 1, kInfoRead,
       "the gateway has no path to that unit (exception 10)"},
      // Carried a byte a segment: nothing to tell.
      {Server::kSimGateway, "split reply", Flow::kOnce, kInfo, Commands({"gateway-fault split"}),
       Commands({"gateway-fault off"}), 0, kInfoRead, ""},
      {Server::kSimGateway, "connection closed", Flow::kOnce, kRead,
       Commands({"gateway-fault close"}), Commands({"gateway-fault off"}), 1, kSerialRead,
       "no valid answer on URL at unit 1: the connection has dropped"},
      // A second client while another holds the connection; let go then.
      {Server::kSimGateway, "second client", Flow::kOnce, kInfo, Hold({"gateway-fault single"}),
       Hold(), 1, kInfoRead, "the connection has dropped"},
      {Server::kSer2net, "second client", Flow::kOnce, kInfo, Hold(), Hold(), 1, kInfoRead,
       "the connection has dropped"},
      // The reply to the request before, under its transaction id, ahead
      // of this one's: passed over.
      {Server::kSimGateway, "stale transaction id", Flow::kDuring, kLog,
       Commands({"gateway-fault stale"}), Commands({"gateway-fault off"}), 0, "", ""},
      // A reply that comes after zv3 has given up on it: no later request
      // takes it for its own.
      {Server::kSer2net,
       "late reply",
       Flow::kDuring,
       lateLog,
       Commands({"unit 1 late 1"}),
       {},
       0,
       "",
       "",
       Loss::kFirst},
      // Killed, and started again at the same port.
      {Server::kSer2net, "server restarted", Flow::kDuring, kLog, Restart(), Restart(), 0, "",
       dropped, Loss::kAny},
      {Server::kSimGateway, "server restarted", Flow::kDuring, kLog, Restart(), Restart(), 0, "",
       dropped, Loss::kAny},
      {Server::kPymodbus, "server restarted", Flow::kDuring, kLog, Restart(), Restart(), 0, "",
       dropped, Loss::kAny},
  };
  for (const FaultCase& c : cases) {
    SCOPED_TRACE(std::string(ServerName(c.server)) + ": " + c.fault);
    Served served(c.server);
    ASSERT_TRUE(served.ready());
    if (c.flow == Flow::kOnce) {
      RunOnce(c, served);
    } else {
      RunDuring(c, served);
    }
  }
}

}  // namespace
