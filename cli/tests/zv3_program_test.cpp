// zv3 against the simulated transmitter on a pseudo-terminal: each command,
// what it prints, what it sends (from the simulator's request log) and how
// it fails.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>

#include "cli/tests/zv3_process.h"
#include "link/serial_port.h"
#include "readings/json_reader.h"
#include "sim/tests/sim_process.h"
#include "tests/support/text_lines.h"
#include "transmitter/registers.h"
#include "version.h"

namespace {

constexpr int kLineWaitMs = 10000;
// A log line that is waited for comes within this many others.
constexpr int kMaxLinesWaited = 200;
constexpr int kEndWaitMs = 30000;
// The whole scan to 38400 bit/s, odd parity, address 200: about a minute.
constexpr int kScanWaitMs = 300000;

using Args = std::vector<std::string>;
using Strings = std::vector<std::string>;

class Zv3ProgramTest : public ::testing::Test {
 protected:
  void StartSim(const Args& args = {}) {
    sim = std::make_unique<SimProcess>(args);
    ASSERT_TRUE(sim->ready());
  }
  // The command, its --port at the simulator, then `args`.
  Args On(const std::string& command, const Args& args = {}) {
    Args all = {command, "--port", sim->link()};
    all.insert(all.end(), args.begin(), args.end());
    return all;
  }
  ProgramResult Zv3(const std::string& command, const Args& args = {}) {
    return RunZv3(On(command, args));
  }
  // Requests the transmitter received, as "function:first".
  Strings Received() {
    Strings requests;
    for (const std::string& line : sim->LogLines()) {
      if (LogField(line, "dir") == "rx") {
        requests.push_back(LogField(line, "function") + ":" + LogField(line, "first"));
      }
    }
    return requests;
  }
  // Writes received, as "first" or "first=values".
  Strings Writes(bool withValues = false) {
    Strings writes;
    for (const std::string& line : sim->LogLines()) {
      const std::string function = LogField(line, "function");
      if (LogField(line, "dir") != "rx" || (function != "6" && function != "16")) continue;
      writes.push_back(LogField(line, "first") +
                       (withValues ? "=" + LogField(line, "values") : ""));
    }
    return writes;
  }

  std::unique_ptr<SimProcess> sim;
};

TEST_F(Zv3ProgramTest, InfoShowsTheTransmitterInTheWindowToolsTextsAndWritesNothing) {
  StartSim({"--address", "17", "--baud", "9600", "--parity", "none", "--wiring", "4", "--sensor",
            "ni1000-6180", "--filter", "7", "--serial", "12345678", "--firmware", "0x0A0F",
            "--temperature", "80"});
  const ProgramResult info = Zv3("info", {"--baud", "9600", "--parity", "none", "--address", "17"});
  EXPECT_EQ(info.status, 0) << info.err;
  const Strings lines = Lines(info.out);
  ASSERT_EQ(lines.size(), 12u) << info.out;
  EXPECT_EQ(lines[0], "Port:              " + sim->link());
  const Strings expected = {
      "Identity:          ZV3",      "Firmware:          a.0f",
      "Serial number:     12345678", "Address:           17",
      "Baud rate:         9600",     "Parity:            None",
      "Wiring:            Čtyřdrát", "Sensor:            Ni 1000 (6180)",
      "Filter [s]:        7",
  };
  EXPECT_EQ(Strings(lines.begin() + 1, lines.begin() + 10), expected);
  std::smatch match;
  ASSERT_TRUE(std::regex_match(lines[10], match, std::regex(R"(Resistance \[Ohm\]:  (\d+\.\d\d))")))
      << lines[10];
  ASSERT_TRUE(
      std::regex_match(lines[11], match, std::regex(R"(Temperature \[°C\]:  (-?\d+\.\d\d))")))
      << lines[11];
  EXPECT_NEAR(std::atof(match[1].str().c_str()), 80, 0.1);

  // The identity first, then the read-back; nothing written.
  EXPECT_EQ(Received(), (Strings{"4:0", "4:4", "4:5", "3:512", "3:772", "3:784", "3:256", "4:32"}));
}

TEST_F(Zv3ProgramTest, InfoJsonCarriesFaultTextsAndFlags) {
  StartSim({"--broken"});
  const ProgramResult info = Zv3("info", {"--json"});
  EXPECT_EQ(info.status, 0) << info.err;
  for (const char* member :
       {"\"identity\": \"ZV3\"", "\"wiring\": \"T\\u0159\\u00eddr\\u00e1t\"",
        "\"resistance\": null", "\"resistance_text\": \"Porucha\"", "\"resistance_fault\": true",
        "\"temperature\": null", "\"temperature_text\": \"Neplatn\\u00e1\"",
        "\"temperature_fault\": true", "\"not_read\": []"}) {
    EXPECT_TRUE(Contains(info.out, member)) << member << "\n" << info.out;
  }
  for (char c : info.out)
    EXPECT_EQ(uint8_t(c) & 0x80, 0) << "not ASCII";
}

TEST_F(Zv3ProgramTest, InfoMarksWhatItCouldNotReadOrRecogniseAndFails) {
  StartSim({"--exception", "2,256", "--set", "513=9", "--nan", "3"});
  const ProgramResult info = Zv3("info");
  EXPECT_EQ(info.status, 1);
  EXPECT_TRUE(Contains(info.out, "Baud rate:         invalid (9)\n")) << info.out;
  EXPECT_TRUE(Contains(info.out, "Sensor:            unknown table\n")) << info.out;
  EXPECT_TRUE(Contains(info.out, "Filter [s]:        not read\n")) << info.out;
  EXPECT_EQ(info.err,
            "zv3: the read of filter failed: exception 2 (illegal data address) at register "
            "256\n");
}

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

// A pseudo-terminal has no RS-485 mode: RTS raised only while sending is
// refused before anything is sent, by every command, the scan included.
TEST_F(Zv3ProgramTest, RtsOnSendNeedsAPortWithAnRs485Mode) {
  StartSim();
  const std::string refused =
      "zv3: the port cannot raise RTS only while sending (it has no RS-485 mode: " +
      SystemErrorText(ENOTTY) + "); use --rts on or off\n";
  const std::pair<const char*, Args> commands[] = {
      {"info", {}}, {"log", {"--count", "1"}}, {"log", {"--address", "1,2"}}, {"scan", {}}};
  for (const auto& [command, args] : commands) {
    Args withRts = args;
    withRts.insert(withRts.end(), {"--rts", "send"});
    const ProgramResult result = Zv3(command, withRts);
    EXPECT_EQ(result.status, 3) << command;
    EXPECT_TRUE(Contains(result.err, refused)) << command << ": " << result.err;
  }
  EXPECT_TRUE(Received().empty());

  for (const char* mode : {"on", "off"})
    EXPECT_EQ(Zv3("info", {"--rts", mode}).status, 0) << mode;
  const ProgramResult bad = Zv3("info", {"--rts", "toggle"});
  EXPECT_EQ(bad.status, 2);
  EXPECT_TRUE(Contains(bad.err, "\"toggle\" is not an RTS mode (on, off or send)")) << bad.err;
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

TEST_F(Zv3ProgramTest, SetWritesWithTheWindowToolsRequestsInOrderAndChecksThem) {
  StartSim({"--restart-ms", "100"});
  const ProgramResult set =
      Zv3("set", {"--wiring", "4", "--sensor", "Pt 1000 (3850)", "--filter", "5", "--new-address",
                  "200", "--new-baud", "38400", "--new-parity", "odd", "--restart"});
  EXPECT_EQ(set.status, 0) << set.err;
  EXPECT_EQ(set.out,
            "Wrote wiring Čtyřdrát.\n"
            "Wrote sensor Pt 1000 (3850).\n"
            "Wrote filter 5 s.\n"
            "Wrote address 200.\n"
            "Wrote baud rate 38400.\n"
            "Wrote parity Odd.\n"
            "Read back as written: wiring Čtyřdrát, sensor Pt 1000 (3850), filter 5 s, address "
            "200, baud rate 38400, parity Odd.\n"
            "Restarted; the transmitter answers at 38400 bit/s, Odd parity, address 200 (--baud "
            "38400 --parity odd --address 200).\n");
  // Unlock before the wiring and before the sensor, a restart after the
  // wiring, the communication settings after the input.
  EXPECT_EQ(Writes(), (Strings{"1028", "773", "1040", "1028", "768", "784", "772", "256", "512",
                               "513", "514", "1040"}));
  const Strings values = Writes(true);
  EXPECT_EQ(values[1], "773=[2]");
  EXPECT_EQ(values[6], "772=[6]");
  EXPECT_EQ(values[7], "256=[5]");
  EXPECT_EQ(values[8], "512=[200]");
  EXPECT_EQ(values[9], "513=[5]");
  EXPECT_EQ(values[10], "514=[1]");
  EXPECT_EQ(Received().front(), "4:0");  // nothing before the identity

  const ProgramResult info =
      Zv3("info", {"--baud", "38400", "--parity", "odd", "--address", "200"});
  EXPECT_EQ(info.status, 0) << info.err;
  EXPECT_TRUE(Contains(info.out, "Wiring:            Čtyřdrát\n")) << info.out;
  EXPECT_TRUE(Contains(info.out, "Sensor:            Pt 1000 (3850)\n")) << info.out;
}

// The simulator's pseudo-terminal carries any rate: reached at 9600, a
// transmitter that stores 19200 has nothing waiting for a restart.
TEST_F(Zv3ProgramTest, InfoOverAPseudoTerminalClaimsNoRateAfterRestart) {
  StartSim();
  const ProgramResult info = Zv3("info", {"--baud", "9600", "--parity", "odd"});
  EXPECT_EQ(info.status, 0) << info.err;
  EXPECT_TRUE(Contains(info.out, "Baud rate:         19200\n")) << info.out;
  EXPECT_TRUE(Contains(info.out, "Parity:            Even\n")) << info.out;
  const ProgramResult json = Zv3("info", {"--baud", "9600", "--json"});
  EXPECT_TRUE(Contains(json.out, "\"comm_after_restart\": false,")) << json.out;
}

TEST_F(Zv3ProgramTest, CommSettingsWithoutRestartWaitForTheNextOne) {
  StartSim();
  const ProgramResult set = Zv3("set", {"--new-address", "9"});
  EXPECT_EQ(set.status, 0) << set.err;
  EXPECT_TRUE(Contains(set.out,
                       "take effect at the next restart (--restart); until then the "
                       "transmitter answers at 19200 bit/s, Even parity, address 1."))
      << set.out;
  // Stored, and not yet in effect: info says both.
  const ProgramResult info = Zv3("info");
  EXPECT_EQ(info.status, 0) << info.err;
  EXPECT_TRUE(Contains(info.out, "Address:           9 (after restart; reached at 1)\n"))
      << info.out;
  EXPECT_TRUE(Contains(info.out, "Baud rate:         19200\n")) << info.out;
  const ProgramResult json = Zv3("info", {"--json"});
  EXPECT_TRUE(Contains(json.out, "\"address\": 9,\n")) << json.out;
  EXPECT_TRUE(Contains(json.out,
                       "\"reached_at\": {\"address\": 1, \"baud_rate\": 19200, "
                       "\"parity_letter\": \"E\"},\n  \"comm_after_restart\": true,\n"))
      << json.out;
  EXPECT_EQ(Writes(), Strings{"512"});
}

// An exception for one register, the changes asked for, what the error
// names and which writes reached the transmitter.
struct Refusal {
  const char* exception;
  Args changes;
  const char* told;  // what zv3 says of it
  Strings writes;
  int status;          // 4: something was written before
  const char* report;  // then: what was not written, and what the transmitter holds
};

TEST_F(Zv3ProgramTest, ARefusalIsNamedAndNoLaterChangeIsSent) {
  const Refusal refusals[] = {
      {"4 1028",
       {"--wiring", "2", "--filter", "5"},
       "the unlock request of the wiring change failed: exception 4 (server device failure) at "
       "register 1028",
       {"1028"},
       1,
       ""},
      // A value that is not the firmware's: the refusal says where it comes from.
      {"3 1028",
       {"--sensor", "pt1000"},
       "the unlock request of the sensor change failed: exception 3 (illegal data value) at "
       "register 1028 (the unlock value is a firmware setting: check zv3config.ini or "
       "--firmware)",
       {"1028"},
       1,
       ""},
      {"3 773",
       {"--wiring", "2", "--filter", "5"},
       "the wiring request of the wiring change failed: exception 3 (illegal data value) at "
       "register 773",
       {"1028", "773"},
       1,
       ""},
      // The code after the table goes through: the table's own reason is told.
      {"3 784 writes",
       {"--sensor", "Ni 100 (5000)", "--filter", "3"},
       "the sensor table request of the sensor change failed: exception 3 (illegal data value) "
       "at register 784",
       {"1028", "768", "784", "772"},
       4,
       "Not written: sensor Ni 100 (5000) (in part, at most), filter 3 s.\n"
       "The transmitter now holds: wiring Třídrát, sensor Pt 100 (3850), filter 2 s, address 1, "
       "baud rate 19200, parity Even.\n"},
      {"2 256",
       {"--filter", "4", "--new-address", "9"},
       "the filter write failed: exception 2 (illegal data address) at register 256",
       {"256"},
       1,
       ""},
      {"3 514 writes",
       {"--new-address", "9", "--new-parity", "none", "--restart"},
       "the parity write failed: exception 3 (illegal data value) at register 514",
       {"512", "514"},
       4,
       "Wrote address 9.\nNot written: parity None.\n"
       "The transmitter now holds: wiring Třídrát, sensor Pt 100 (3850), filter 2 s, address 9 "
       "(after restart), baud rate 19200, parity Even.\n"},
  };
  for (const Refusal& refusal : refusals) {
    SCOPED_TRACE(refusal.told);
    StartSim();
    ASSERT_EQ(sim->Command(std::string("exception ") + refusal.exception), "ok");
    const ProgramResult set = Zv3("set", refusal.changes);
    EXPECT_EQ(set.status, refusal.status);
    EXPECT_EQ(set.err, std::string("zv3: ") + refusal.told + "; no later change was sent\n");
    EXPECT_EQ(Writes(), refusal.writes);
    EXPECT_EQ(set.out, refusal.report);
  }
}

TEST_F(Zv3ProgramTest, AChangeThatDoesNotReadBackFails) {
  // The wiring write (773) goes through; the read of 772-773 does not.
  StartSim({"--exception", "2,772"});
  const ProgramResult set = Zv3("set", {"--wiring", "2"});
  EXPECT_EQ(set.status, 1);
  EXPECT_EQ(set.err, "zv3: the wiring could not be read back\n");
  EXPECT_EQ(Writes(), (Strings{"1028", "773", "1040"}));
}

TEST_F(Zv3ProgramTest, BadArgumentsSendNothing) {
  StartSim();
  const std::pair<Args, const char*> bad[] = {
      {On("info", {"--address", "0"}), "--address"},
      {On("set", {"--filter", "3", "--sensor", "Pt 1000"}), "not a sensor type of the catalogue"},
      {On("set", {"--filter", "31", "--wiring", "2"}), "--filter"},
      {On("set", {"--wiring", "2", "--new-baud", "300"}), "--new-baud"},
      {On("set", {"--wiring", "2", "--new-parity", "space"}), "--new-parity"},
      {On("set", {"--wiring", "2", "--frobnicate"}), "no option --frobnicate"},
      {On("set"), "nothing to set"},
      {On("log", {"--interval", "-1"}), "--interval"},
      {On("log", {"--address", "0"}), "\"0\" is not"},
      {On("log", {"--address", "1,248"}), "\"248\" is not"},
      {On("log", {"--address", "3,3"}), "the address 3 is listed twice"},
      {On("log", {"--address", "5-2"}), "\"5-2\" is not a range"},
      {On("log", {"--address", "1,x"}), "\"x\" is not"},
      {On("log", {"--address", "1,2", "--all"}), "give no --address"},
      {On("log", {"--mqtt", "http://127.0.0.1/plant"}), "is not an MQTT URL"},
      {On("log", {"--mqtt", "mqtt://127.0.0.1"}), "no topic prefix"},
      {On("log", {"--mqtt", "mqtt://127.0.0.1:0/plant"}), "is not ':' and a port"},
      {On("log", {"--mqtt", "mqtt://127.0.0.1/plant/#"}), "wildcard"},
      {On("log", {"--mqtt", "mqtts://127.0.0.1/plant", "--mqtt-ca", "/nonexistent/ca.crt"}),
       "the CA file \"/nonexistent/ca.crt\" cannot be read"},
      {On("log", {"--mqtt", "mqtt://127.0.0.1/plant", "--mqtt-password-file", "/nonexistent"}),
       "the password file \"/nonexistent\" cannot be read"},
      {On("log", {"--mqtt", "mqtt://127.0.0.1/plant", "--mqtt-cert", "c.pem"}), "mqtts://"},
      {On("log", {"--mqtt", "mqtt://127.0.0.1/plant", "--mqtt-client-id", "a/b"}),
       "is not a client id"},
      {On("log", {"--mqtt-user", "gateway"}), "go with --mqtt URL"},
      {On("scan", {"--wait", "0"}), "--wait"},
      {{"set", "--wiring", "2"}, "--port is required"},
  };
  for (const auto& [args, reason] : bad) {
    const ProgramResult run = RunZv3(args);
    EXPECT_EQ(run.status, 2) << reason;
    EXPECT_EQ(run.err.rfind("zv3: ", 0), 0u) << run.err;
    EXPECT_TRUE(Contains(run.err, reason)) << run.err;
    EXPECT_EQ(run.out, "");
  }
  EXPECT_TRUE(sim->LogLines().empty());
}

// The paragraph that begins with "Exit status:" in `text`.
std::string ExitParagraph(const std::string& text) {
  const size_t start = text.find("Exit status:");
  if (start == std::string::npos) return "";
  const size_t end = text.find("\n\n", start);
  return text.substr(start, end == std::string::npos ? std::string::npos : end - start + 1);
}

// One account of the exit statuses: the program's help, every command's
// and the README give the same, word for word and line for line. Every
// command lists --firmware, which every command takes.
TEST(Zv3HelpTest, TheExitStatusesAreOneAccountEverywhere) {
  const ProgramResult help = RunZv3({"--help"});
  const std::string account = ExitParagraph(help.out);
  std::string words = account;
  std::replace(words.begin(), words.end(), '\n', ' ');
  ASSERT_TRUE(Contains(words, " 130 a scan stopped by Ctrl-C (")) << help.out;
  for (const std::string& line : Lines(help.out.substr(0, help.out.find("\n\nzv3 COMMAND")))) {
    if (line.rfind("  ", 0) != 0) continue;  // not a command of the list
    const std::string command = line.substr(2, line.find(' ', 2) - 2);
    const std::string commandHelp = RunZv3({command, "--help"}).out;
    EXPECT_EQ(ExitParagraph(commandHelp), account) << command;
    EXPECT_EQ(Count(commandHelp, "\n  --firmware FILE "), 1u) << command;
  }
  EXPECT_EQ(ExitParagraph(FileContents(ZV3_README)), account);
  for (const std::string& line : Lines(account))
    EXPECT_LE(line.size(), 79u) << line;
}

TEST_F(Zv3ProgramTest, HelpForEachCommand) {
  for (const char* command : {"info", "set", "log", "scan"}) {
    const ProgramResult help = RunZv3({command, "--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out.rfind(std::string("Usage: zv3 ") + command, 0), 0u) << help.out;
  }
  const ProgramResult help = RunZv3({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_TRUE(Contains(help.out, "scan    find a ZV3")) << help.out;
  const ProgramResult version = RunZv3({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, std::string("zv3 ") + kVersion + "\n");
}

const std::regex kTime(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}[+-]\d\d:\d\d)");

TEST_F(Zv3ProgramTest, LogPrintsItsCountOfReadings) {
  StartSim();
  const ProgramResult log = Zv3("log", {"--interval", "0.2", "--count", "3"});
  EXPECT_EQ(log.status, 0) << log.err;
  const Strings lines = Lines(log.out);
  ASSERT_EQ(lines.size(), 3u) << log.out;
  const std::regex line(R"(\S+  \d+\.\d\d Ohm  -?\d+\.\d\d °C)");
  for (const std::string& reading : lines) {
    EXPECT_TRUE(std::regex_match(reading, line)) << reading;
    EXPECT_TRUE(std::regex_match(reading.substr(0, 29), kTime)) << reading;
  }
  EXPECT_EQ(log.err, "3 readings, 0 missed.\n");

  const ProgramResult one = Zv3("log", {"--count", "1", "--jsonl"});
  EXPECT_EQ(one.status, 0) << one.err;
  EXPECT_TRUE(std::regex_match(
      one.out, std::regex(R"(\{"time": "[^"]+", "resistance_ohm": \d+\.\d\d, "resistance_flag": )"
                          R"(null, "temperature_c": -?\d+\.\d\d, "temperature_flag": null\}\n)")))
      << one.out;
  EXPECT_EQ(one.err, "1 reading, 0 missed.\n");
}

// At 1200 bit/s a reading takes 257 ms on the wire, its request and its
// answer each with the silence after it: a shorter interval cannot be
// kept, and the log says so once.
TEST_F(Zv3ProgramTest, LogSaysWhenTheIntervalCannotBeKept) {
  StartSim({"--baud", "1200", "--pace"});
  const ProgramResult log =
      Zv3("log", {"--baud", "1200", "--interval", "0.1", "--count", "2", "--csv"});
  EXPECT_EQ(log.status, 0) << log.err;
  EXPECT_EQ(log.err,
            "zv3: a reading takes at least 257 ms on the wire at 1200 bit/s, longer than the "
            "interval of 100 ms: readings will come about every 257 ms\n2 readings, 0 missed.\n");
}

// An unattended logger started before the transmitter answers waits for it.
TEST_F(Zv3ProgramTest, LogWaitsForATransmitterSilentAtFirst) {
  StartSim({"--silence"});
  Zv3Process log(On("log", {"--interval", "0.1"}));
  std::string line;
  ASSERT_TRUE(log.NextLine(line, kLineWaitMs));
  EXPECT_TRUE(std::regex_match(line, std::regex(R"(\S+  missed)"))) << line;
  ASSERT_TRUE(log.ErrShows("zv3: no answer yet on " + sim->link() +
                               " at 19200 bit/s, Even parity, address 1; logging missed readings "
                               "until the transmitter answers\n",
                           kLineWaitMs));
  ASSERT_EQ(sim->Command("silence off"), "ok");
  const std::regex value(R"(\S+  \d+\.\d\d Ohm  -?\d+\.\d\d °C)");
  bool read = false;
  for (int i = 0; i < 100 && !read && log.NextLine(line, kLineWaitMs); ++i)
    read = std::regex_match(line, value);
  EXPECT_TRUE(read);
  EXPECT_TRUE(log.ErrShows("zv3: the transmitter on " + sim->link() + " answers\n", kLineWaitMs));
  log.Interrupt();
  EXPECT_EQ(log.Finish(kEndWaitMs).status, 0);
}

// A transmitter that answers wrongly when the log starts is waited for as
// a silent one is: its readings are missed, why is told once, and it is
// logged once it answers right.
TEST_F(Zv3ProgramTest, LogWaitsForATransmitterThatAnswersWronglyAtFirst) {
  struct Case {
    const char* fault;
    const char* mend;
    const char* told;
  };
  const Case cases[] = {
      {"cut 4", "cut 0", "the reply broke off after 4 bytes"},
      {"crc on", "crc off", "CRC error: noise on the line, or another parity?"},
      {"echo on", "echo off", "the adapter echoes what it sends: use --echo"},
      {"exception 4 0", "exception off", "exception 4 (server device failure) at register 0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fault);
    StartSim();
    ASSERT_EQ(sim->Command(c.fault), "ok");
    Zv3Process log(On("log", {"--interval", "0.1", "--csv"}));
    std::string line;
    ASSERT_TRUE(log.NextLine(line, kLineWaitMs));
    ASSERT_TRUE(log.NextLine(line, kLineWaitMs));
    EXPECT_TRUE(std::regex_match(line, std::regex(R"([^,]+,,missed,,missed)"))) << line;
    ASSERT_TRUE(log.ErrShows("zv3: no valid answer yet on " + sim->link() +
                                 " at 19200 bit/s, Even parity, address 1: " + c.told +
                                 "; logging missed readings until the transmitter answers\n",
                             kLineWaitMs));
    ASSERT_EQ(sim->Command(c.mend), "ok");
    const std::regex value(R"([^,]+,\d+\.\d\d,,-?\d+\.\d\d,)");
    bool read = false;
    for (int i = 0; i < kMaxLinesWaited && !read && log.NextLine(line, kLineWaitMs); ++i)
      read = std::regex_match(line, value);
    EXPECT_TRUE(read);
    EXPECT_TRUE(log.ErrShows("zv3: the transmitter on " + sim->link() + " answers\n", kLineWaitMs));
    log.Interrupt();
    EXPECT_EQ(log.Finish(kEndWaitMs).status, 0);
  }
}

// Driven by what it prints: a fault once it shows values, silence once it
// shows the fault, the line back once it shows a miss, Ctrl-C once it
// shows values again.
TEST_F(Zv3ProgramTest, LogShowsFaultsAndMissedReadingsAndEndsCleanlyAtCtrlC) {
  StartSim();
  Zv3Process log(On("log", {"--interval", "0.1", "--csv"}));
  std::string line;
  ASSERT_TRUE(log.NextLine(line, kLineWaitMs));
  EXPECT_EQ(line, "time,resistance_ohm,resistance_flag,temperature_c,temperature_flag");
  const std::regex value(R"(([^,]+),\d+\.\d\d,,-?\d+\.\d\d,)");
  const std::regex fault(R"([^,]+,,fault,,fault)");
  const std::regex missed(R"([^,]+,,missed,,missed)");
  auto waitFor = [&](const std::regex& wanted) {
    for (int i = 0; i < kMaxLinesWaited && log.NextLine(line, kLineWaitMs); ++i) {
      if (std::regex_match(line, wanted)) return true;
    }
    return false;
  };
  ASSERT_TRUE(waitFor(value));
  ASSERT_EQ(sim->Command("broken on"), "ok");
  ASSERT_TRUE(waitFor(fault));
  ASSERT_EQ(sim->Command("silence on"), "ok");
  ASSERT_TRUE(waitFor(missed));
  ASSERT_EQ(sim->Command("clear"), "ok");
  ASSERT_TRUE(waitFor(value));
  log.Interrupt();
  const ProgramResult end = log.Finish(kEndWaitMs);
  EXPECT_EQ(end.status, 0);
  // Every line whole and one of the three kinds: never a number for a miss.
  const Strings lines = Lines(end.out);
  for (size_t i = 1; i < lines.size(); ++i) {
    EXPECT_TRUE(std::regex_match(lines[i], value) || std::regex_match(lines[i], fault) ||
                std::regex_match(lines[i], missed))
        << lines[i];
    EXPECT_TRUE(std::regex_match(lines[i].substr(0, 29), kTime)) << lines[i];
  }
  EXPECT_EQ(end.out.back(), '\n');
  EXPECT_TRUE(std::regex_match(end.err, std::regex(R"(\d+ readings, [1-9]\d* missed\.\n)")))
      << end.err;
}

// A USB adapter pulled out and put back: the log says so, misses the
// readings meanwhile without spinning, and reads again once it is back.
TEST_F(Zv3ProgramTest, LogGoesOnWhenThePortComesBackAfterAnUnplugOrAHangUp) {
  StartSim();
  Zv3Process log(On("log", {"--interval", "0.1"}));
  const std::regex value(R"(\S+  \d+\.\d\d Ohm  -?\d+\.\d\d °C)");
  const std::regex missed(R"(\S+  missed)");
  std::string line;
  auto waitFor = [&](const std::regex& wanted) {
    for (int i = 0; i < kMaxLinesWaited && log.NextLine(line, kLineWaitMs); ++i) {
      if (std::regex_match(line, wanted)) return true;
    }
    return false;
  };
  const std::string gone =
      "zv3: the device on " + sim->link() + " has gone; trying to open it again once a second\n";
  const std::string back = "zv3: " + sim->link() + " is back\n";
  for (const char* pullOut : {"unplug 2000", "hangup 2000"}) {
    SCOPED_TRACE(pullOut);
    ASSERT_TRUE(waitFor(value));
    ASSERT_EQ(sim->Command(pullOut), "ok");
    ASSERT_TRUE(waitFor(missed));
    const long long cpuBefore = log.CpuMs();
    ASSERT_TRUE(log.ErrShows(gone, kLineWaitMs));
    ASSERT_TRUE(waitFor(value));
    EXPECT_LT(log.CpuMs() - cpuBefore, 500);  // about 2 s gone: no spinning meanwhile
    ASSERT_TRUE(log.ErrShows(back, kLineWaitMs));
  }
  log.Interrupt();
  const ProgramResult end = log.Finish(kEndWaitMs);
  EXPECT_EQ(end.status, 0);
}

// What a program reading zv3's output gets: numbers only where numbers
// go, and a flag that says why a value has none.
TEST_F(Zv3ProgramTest, MachineReadableOutputCarriesNumbersAndFlags) {
  struct Case {
    const char* fault;  // control command
    const char* resistanceFlag;
    const char* temperatureFlag;  // as the CSV and the JSON give them
  };
  const Case cases[] = {
      {"clear", "", ""},
      {"broken on", "fault", "fault"},
      {"nan 0", "", "nan"},  // a NaN in the table: the temperature is no number
      {"silence on", "missed", "missed"},
  };
  auto json = [](const char* flag) {
    return flag[0] == '\0' ? std::string("null") : "\"" + std::string(flag) + "\"";
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fault);
    StartSim();
    ASSERT_EQ(sim->Command(c.fault), "ok");
    const std::string number = R"(-?\d+\.\d\d)";
    const std::string resistance = c.resistanceFlag[0] ? "" : number;
    const std::string temperature = c.temperatureFlag[0] ? "" : number;

    const ProgramResult csv = Zv3("log", {"--count", "1", "--csv"});
    EXPECT_TRUE(std::regex_match(
        Lines(csv.out).at(1), std::regex(R"([^,]+,)" + resistance + "," + c.resistanceFlag + "," +
                                         temperature + "," + c.temperatureFlag)))
        << csv.out;
    const ProgramResult jsonl = Zv3("log", {"--count", "1", "--jsonl"});
    const std::string rNumber = resistance.empty() ? "null" : resistance;
    const std::string tNumber = temperature.empty() ? "null" : temperature;
    EXPECT_TRUE(std::regex_match(
        jsonl.out,
        std::regex(R"(\{"time": "[^"]+", "resistance_ohm": )" + rNumber +
                   R"(, "resistance_flag": )" + json(c.resistanceFlag) + R"(, "temperature_c": )" +
                   tNumber + R"(, "temperature_flag": )" + json(c.temperatureFlag) + "\\}\n")))
        << jsonl.out;
    if (std::string(c.fault) == "silence on") continue;  // info does not connect
    const ProgramResult info = Zv3("info", {"--json"});
    EXPECT_TRUE(std::regex_search(info.out, std::regex(R"("resistance": )" + rNumber + ",")))
        << info.out;
    EXPECT_TRUE(Contains(info.out, "\"resistance_flag\": " + json(c.resistanceFlag) + ","))
        << info.out;
    EXPECT_TRUE(std::regex_search(info.out, std::regex(R"("temperature": )" + tNumber + ",")))
        << info.out;
    EXPECT_TRUE(Contains(info.out, "\"temperature_flag\": " + json(c.temperatureFlag) + ","))
        << info.out;
  }
}

// Raw registers: what zv3 prints, and the requests the transmitter got.
TEST_F(Zv3ProgramTest, ReadAndWriteRegistersAsTheyAre) {
  StartSim({"--filter", "7"});
  const ProgramResult read = Zv3("read", {"--holding", "256"});
  EXPECT_EQ(read.status, 0) << read.err;
  EXPECT_EQ(read.out,
            "Register  Decimal  Hex     Single          Holds\n"
            "     256        7  0x0007                  filter\n");
  const ProgramResult pair = Zv3("read", {"--input", "32", "2", "--json"});
  EXPECT_EQ(pair.status, 0) << pair.err;
  EXPECT_TRUE(std::regex_search(
      pair.out,
      std::regex(R"(\{"register": 32, "value": \d+, "hex": "0x[0-9A-F]{4}", "holds": )"
                 R"("temperature", "single": 21\.\d+, "single_bits": "0x41A[0-9A-F]{5}"\})")))
      << pair.out;

  const ProgramResult write = Zv3("write", {"256", "0x1E"});
  EXPECT_EQ(write.status, 0) << write.err;
  EXPECT_EQ(write.out, "Wrote register 256: 30.\n");
  // A guarded register: refused before anything is sent without --unlock.
  const size_t before = sim->LogLines().size();
  const ProgramResult refused = Zv3("write", {"773", "2"});
  EXPECT_EQ(refused.status, 2);
  EXPECT_EQ(sim->LogLines().size(), before);
  const ProgramResult guarded = Zv3("write", {"--unlock", "772", "6", "2"});
  EXPECT_EQ(guarded.status, 0) << guarded.err;
  EXPECT_EQ(guarded.out, "Wrote registers 772-773: 6 2.\n");
  EXPECT_EQ(Writes(true), (Strings{"256=[30]", "1028=[23126,13123]", "772=[6,2]"}));
  // Function 6 for one register, 16 for several.
  Strings functions;
  for (const std::string& line : sim->LogLines()) {
    if (LogField(line, "dir") == "rx") functions.push_back(LogField(line, "function"));
  }
  EXPECT_EQ(functions, (Strings{"4", "3", "4", "4", "4", "6", "4", "16", "16"}));
}

TEST_F(Zv3ProgramTest, DryRunPrintsTheRequestsAndSendsNothing) {
  StartSim();
  const ProgramResult dry = Zv3(
      "set", {"--dry-run", "--wiring", "4", "--filter", "5", "--new-baud", "38400", "--restart"});
  EXPECT_EQ(dry.status, 0) << dry.err;
  EXPECT_TRUE(sim->LogLines().empty());
  EXPECT_EQ(dry.err, "Dry run: nothing was sent.\n");
  const Strings lines = Lines(dry.out);
  ASSERT_GE(lines.size(), 6u) << dry.out;
  EXPECT_EQ(lines[0], "01 04 00 00 00 04 F1 C9  read input registers 0-3 (identity)");
  // A read names every block it takes.
  EXPECT_EQ(lines[1],
            "01 03 02 00 00 03 04 73  read holding registers 512-514 (address, baud index, "
            "parity index)");
  EXPECT_EQ(lines[2],
            "01 10 04 04 00 02 04 5A 56 33 43 67 55  write registers 1028-1029 (unlock) = "
            "23126 13123");
  EXPECT_EQ(lines[3], "01 06 03 05 00 02 18 4E  write register 773 (wiring) = 2");
  EXPECT_TRUE(Contains(dry.out, "01 06 01 00 00 05 48 35  write register 256 (filter) = 5\n"))
      << dry.out;
  EXPECT_TRUE(Contains(dry.out, "write register 513 (baud index) = 5\n")) << dry.out;
  EXPECT_TRUE(Contains(dry.out, "read input registers 32-35 (temperature, resistance)\n"))
      << dry.out;
  EXPECT_TRUE(Contains(dry.out,
                       "After the restart, at 38400 bit/s, Even parity, address 1:\n"
                       "01 04 00 00 00 04 F1 C9  read input registers 0-3 (identity)\n"))
      << dry.out;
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

// Commissioning: the profile of one transmitter, applied to another set
// up otherwise, reads back the same.
TEST_F(Zv3ProgramTest, AProfileMovesTheSetupToAnotherTransmitter) {
  StartSim({"--wiring", "4", "--sensor", "ni1000-6180", "--filter", "9", "--address", "7"});
  const ProgramResult profile = Zv3("info", {"--json", "--address", "7"});
  ASSERT_EQ(profile.status, 0) << profile.err;
  const std::string file = sim->folder() + "/unit.json";
  // As Notepad saves it again, behind the mark of UTF-8.
  std::ofstream(file) << "\xEF\xBB\xBF" << profile.out;

  StartSim({"--wiring", "2", "--sensor", "pt100", "--filter", "1"});
  const ProgramResult set = Zv3("set", {"--from", file});
  EXPECT_EQ(set.status, 0) << set.err;
  EXPECT_TRUE(Contains(set.out,
                       "Read back as written: wiring Čtyřdrát, sensor Ni 1000 (6180), "
                       "filter 9 s.\n"))
      << set.out;
  EXPECT_TRUE(Contains(Zv3("info").out, "Address:           1\n"));  // no --with-comm
  const ProgramResult comm = Zv3("set", {"--from", file, "--with-comm"});
  EXPECT_EQ(comm.status, 0) << comm.err;
  EXPECT_TRUE(Contains(comm.out, "address 7")) << comm.out;

  // A member info does not write, or a value out of range: nothing is sent.
  std::ofstream(file) << "{\"wires\": 4, \"sensor\": \"pt100\", \"filter\": 31}";
  const size_t before = sim->LogLines().size();
  const ProgramResult bad = Zv3("set", {"--from", file});
  EXPECT_EQ(bad.status, 2);
  EXPECT_TRUE(Contains(bad.err, "the profile's filter is not a whole number from 0 to 30"))
      << bad.err;
  std::ofstream(file) << "{\"wires\": 4, \"colour\": \"red\"}";
  EXPECT_TRUE(Contains(Zv3("set", {"--from", file}).err,
                       "the profile has a member \"colour\" that zv3 info does not write"));
  std::ofstream(file) << "{\"wires\": 4,\r\n \"sensor\": pt100}";
  EXPECT_TRUE(Contains(Zv3("set", {"--from", file}).err,
                       file + ": not JSON at line 2, column 12: not a value"));
  // One that cannot be read says why, as the system has it.
  const ProgramResult missing = Zv3("set", {"--from", file + ".none"});
  EXPECT_EQ(missing.status, 2);
  EXPECT_TRUE(Contains(missing.err,
                       "cannot read the profile " + file + ".none: No such file or directory\n"))
      << missing.err;
  // A file without an end, named by mistake, is refused at the limit.
  const ProgramResult endless = Zv3("set", {"--from", "/dev/zero"});
  EXPECT_EQ(endless.status, 2);
  EXPECT_TRUE(Contains(endless.err, "cannot read the profile /dev/zero: it is larger than 1 MiB\n"))
      << endless.err;
  EXPECT_EQ(sim->LogLines().size(), before);
}

// Two transmitters on one line: every one is listed, as it is found.
TEST_F(Zv3ProgramTest, ScanAllListsEveryTransmitterOnTheLine) {
  StartSim({"--line-check", "--address", "3", "--also-address", "200"});
  const ProgramResult scan = Zv3("scan", {"--all", "--baud", "19200", "--parity", "even"});
  EXPECT_EQ(scan.status, 0) << scan.err;
  EXPECT_EQ(scan.out,
            "Found a ZV3 at 19200 bit/s, Even parity, address 3 (--baud 19200 --parity even "
            "--address 3).\n"
            "Found a ZV3 at 19200 bit/s, Even parity, address 200 (--baud 19200 --parity even "
            "--address 200).\n");
  EXPECT_TRUE(Contains(scan.err, "2 ZV3s found.\n")) << scan.err;

  const ProgramResult json = Zv3("scan", {"--all", "--json", "--baud", "19200", "--parity", "e"});
  EXPECT_EQ(json.status, 0) << json.err;
  EXPECT_TRUE(Contains(json.out,
                       "{\"address\": 3, \"baud_rate\": 19200, \"parity_letter\": \"E\", "
                       "\"options\": \"--baud 19200 --parity even --address 3\", "
                       "\"serial_number\": 23050017},\n"))
      << json.out;
  const ProgramResult none = Zv3("scan", {"--json", "--baud", "115200", "--parity", "odd"});
  EXPECT_EQ(none.status, 1);
  EXPECT_EQ(none.out,
            "{\n  \"error\": \"no ZV3 answered at 115200 bit/s, Odd parity, any address\",\n"
            "  \"exit_code\": 1\n}\n");
}

// An adapter that does not check parity lets one transmitter answer at
// every parity: it is one unit, at the setting found first, and the others
// are where it also answers.
TEST_F(Zv3ProgramTest, ScanAllListsAUnitThatAnswersAtSeveralSettingsOnce) {
  // At the fastest rate, where a try that nobody answers is shortest.
  StartSim({"--address", "5", "--baud", "115200"});
  const ProgramResult scan = Zv3("scan", {"--all", "--baud", "115200"});
  EXPECT_EQ(scan.status, 0) << scan.err;
  EXPECT_EQ(scan.out,
            "Found a ZV3 at 115200 bit/s, Even parity, address 5 (--baud 115200 --parity even "
            "--address 5).\n"
            "  the same ZV3 (23050017) also answers at 115200 bit/s, Odd parity.\n"
            "  the same ZV3 (23050017) also answers at 115200 bit/s, None parity.\n"
            "  the same ZV3 (23050017) also answers at 115200 bit/s, Mark parity.\n");
  EXPECT_TRUE(Contains(scan.err, "1 ZV3 found.\n")) << scan.err;

  const ProgramResult json = Zv3("scan", {"--all", "--json", "--baud", "115200"});
  EXPECT_EQ(json.status, 0) << json.err;
  JsonValue report;
  std::string error;
  ASSERT_TRUE(ParseJson(json.out, report, error)) << error << json.out;
  const JsonValue& found = *report.Member("found");
  ASSERT_EQ(found.items.size(), 1u) << json.out;
  const JsonValue& also = *found.items[0].Member("also_answers_at");
  ASSERT_EQ(also.items.size(), 3u);
  EXPECT_EQ(also.items[2].Member("parity_letter")->text, "M");
}

TEST_F(Zv3ProgramTest, ScanFindsATransmitterAtUnknownSettings) {
  StartSim({"--line-check", "--baud", "38400", "--parity", "odd", "--address", "200"});
  Zv3Process scan(On("scan"));
  const ProgramResult found = scan.Finish(kScanWaitMs);
  EXPECT_EQ(found.status, 0) << found.err;
  EXPECT_EQ(found.out,
            "Found a ZV3 at 38400 bit/s, Odd parity, address 200.\nConnect with: --port " +
                sim->link() + " --baud 38400 --parity odd --address 200\n");
  const Strings lines = Lines(found.err);
  EXPECT_EQ(lines, (Strings{"Scanning " + sim->link() +
                                ": 8 rates, 4 parities, 247 addresses each; about 8 min 23 s "
                                "if none answers.",
                            "Trying 19200 bit/s, Even parity, addresses 1-247.",
                            "Trying 19200 bit/s, Odd parity, addresses 1-247.",
                            "Trying 19200 bit/s, None parity, addresses 1-247.",
                            "Trying 19200 bit/s, Mark parity, addresses 1-247.",
                            "Trying 38400 bit/s, Even parity, addresses 1-247.",
                            "Trying 38400 bit/s, Odd parity, addresses 1-247."}));
  // One identity request per try, and the one answered asked again.
  const Strings received = Received();
  EXPECT_EQ(received.size(), 5u * 247 + 200 + 1);
  EXPECT_EQ(std::count(received.begin(), received.end(), "4:0"), long(received.size()));
  int answers = 0;
  for (const std::string& line : sim->LogLines())
    answers += LogField(line, "dir") == "tx";
  EXPECT_EQ(answers, 2);

  EXPECT_EQ(Zv3("info", {"--baud", "38400", "--parity", "odd", "--address", "200"}).status, 0);
}

TEST_F(Zv3ProgramTest, ScanPassesOverADeviceThatIsNotAZv3) {
  StartSim({"--identity", "ZV4", "--address", "3"});
  const ProgramResult scan = Zv3("scan", {"--baud", "19200", "--parity", "even"});
  EXPECT_EQ(scan.status, 1);
  EXPECT_EQ(scan.out, "");
  EXPECT_TRUE(Contains(scan.err, "1 rate, 1 parity, 247 addresses each; about")) << scan.err;
  EXPECT_TRUE(
      Contains(scan.err, "Address 3 at 19200 bit/s, Even parity reports \"ZV4\": not a ZV3.\n"))
      << scan.err;
  EXPECT_TRUE(Contains(scan.err, "zv3: no ZV3 answered at 19200 bit/s, Even parity, any address\n"))
      << scan.err;
  EXPECT_EQ(Received().size(), 247u + 1);
}

// A late answer lands in a later try, at 115200 bit/s after 26 ms: it
// counts for the address it names once that answers again within the
// master's time-out of 107 ms; an answer later than that is told. Either
// way 5 is asked again once, however many of its answers come. A longer
// --wait finds the slower one, and asks it again as patiently.
TEST_F(Zv3ProgramTest, ALateAnswerCountsForItsSenderWhenItAnswersAgainInTime) {
  struct Case {
    const char* delayMs;
    const char* waitMs;
    bool found;
    size_t requests;  // the tries to the last, and 5 asked again
  };
  for (const Case& c : {Case{"40", "20", true, 6 + 1}, Case{"150", "20", false, 247 + 1},
                        Case{"150", "200", true, 5 + 1}}) {
    SCOPED_TRACE(std::string("delay ") + c.delayMs + ", wait " + c.waitMs);
    StartSim({"--line-check", "--baud", "115200", "--parity", "mark", "--address", "5", "--delay",
              c.delayMs});
    const ProgramResult scan =
        Zv3("scan", {"--baud", "115200", "--parity", "mark", "--wait", c.waitMs});
    EXPECT_EQ(scan.status, c.found ? 0 : 1) << scan.err;
    EXPECT_EQ(Contains(scan.out, "Found a ZV3 at 115200 bit/s, Mark parity, address 5.\n"), c.found)
        << scan.out;
    EXPECT_EQ(Contains(scan.err,
                       "zv3: an answer came after the scan's time-out; a slow transmitter or "
                       "adapter may need a longer --wait\n"),
              !c.found)
        << scan.err;
    EXPECT_EQ(Received().size(), c.requests);
  }
}

// Through an adapter that hands each reply over 80 ms after it crossed the
// line: at 9600 bit/s with --wait 50 a try gives up after 65 ms, and the
// answer to one try comes in the next, while the line has gone on.
class LateDeliveryScanTest : public Zv3ProgramTest {
 protected:
  void StartLine(const Args& more = {}) {
    Args args = {"--line-check", "--baud", "9600", "--parity", "even", "--latency", "80"};
    args.insert(args.end(), more.begin(), more.end());
    StartSim(args);
  }
  ProgramResult Scan(const Args& more = {}) {
    Args args = {"--baud", "9600", "--parity", "even", "--wait", "50"};
    args.insert(args.end(), more.begin(), more.end());
    return Zv3("scan", args);
  }
  // The addresses the requests went to, in order.
  Strings Slaves() {
    Strings slaves;
    for (const std::string& line : sim->LogLines()) {
      if (LogField(line, "dir") == "rx") slaves.push_back(LogField(line, "slave"));
    }
    return slaves;
  }
};

TEST_F(LateDeliveryScanTest, FindsTheTransmitterAtItsAddressWithOneTryMore) {
  StartLine({"--address", "3"});
  const ProgramResult scan = Scan();
  EXPECT_EQ(scan.status, 0) << scan.err;
  EXPECT_EQ(scan.out, "Found a ZV3 at 9600 bit/s, Even parity, address 3.\nConnect with: --port " +
                          sim->link() + " --baud 9600 --parity even --address 3\n");
  EXPECT_FALSE(Contains(scan.err, "zv3:")) << scan.err;
  // The tries up to the one the answer lands in, and 3 asked again.
  EXPECT_EQ(Slaves(), (Strings{"1", "2", "3", "4", "3"}));

  // Handed over at once, the answer comes in its own try.
  ASSERT_EQ(sim->Command("latency 0"), "ok");
  const size_t before = Slaves().size();
  EXPECT_EQ(Scan().status, 0);
  EXPECT_EQ(Slaves().size() - before, 4u);
}

// Two transmitters at 2 and 3: the answer of 2 comes in the try for 3,
// whose own answer comes while 2 is asked again.
TEST_F(LateDeliveryScanTest, AnAnswerNeverCountsForTheTryItCameIn) {
  StartLine({"--address", "2", "--units", "2"});
  const ProgramResult first = Scan();
  EXPECT_EQ(first.status, 0) << first.err;
  EXPECT_TRUE(Contains(first.out, "Found a ZV3 at 9600 bit/s, Even parity, address 2.\n"))
      << first.out;

  // A line of its own: the answers still held after the first scan would
  // come in its first try.
  StartLine({"--address", "2", "--units", "2"});
  const ProgramResult all = Scan({"--all"});
  EXPECT_EQ(all.status, 0) << all.err;
  EXPECT_EQ(all.out,
            "Found a ZV3 at 9600 bit/s, Even parity, address 2 (--baud 9600 --parity even "
            "--address 2).\n"
            "Found a ZV3 at 9600 bit/s, Even parity, address 3 (--baud 9600 --parity even "
            "--address 3).\n");
  EXPECT_TRUE(Contains(all.err, "2 ZV3s found.\n")) << all.err;
  EXPECT_FALSE(Contains(all.err, "zv3:")) << all.err;

  // A bus log finds them so too, and reads them in address order.
  StartLine({"--address", "2", "--units", "2"});
  const ProgramResult log =
      Zv3("log", {"--all", "--baud", "9600", "--parity", "even", "--count", "1", "--csv"});
  EXPECT_EQ(log.status, 0) << log.err;
  const Strings rows = Lines(log.out);
  ASSERT_EQ(rows.size(), 3u) << log.out;
  EXPECT_EQ(rows[1].substr(rows[1].find(',') + 1, 2), "2,");
  EXPECT_EQ(rows[2].substr(rows[2].find(',') + 1, 2), "3,");
}

TEST_F(Zv3ProgramTest, ScanShowsItsProgressOnATerminal) {
  StartSim({"--line-check", "--baud", "115200", "--parity", "mark", "--address", "5"});
  Zv3Process scan(On("scan", {"--baud", "115200", "--parity", "mark"}), true);
  const ProgramResult found = scan.Finish(kEndWaitMs);
  EXPECT_EQ(found.status, 0) << found.err;
  const std::regex progress(
      "\r115200 bit/s, Mark parity: address 4 of 247; 0 s taken, about 7 s left"
      "\r115200 bit/s, Mark parity: address 5 of 247; 0 s taken, about 7 s left"
      // The progress line is blanked before the result.
      "\r {70}\r");
  EXPECT_TRUE(std::regex_search(found.err, progress)) << found.err;
  EXPECT_FALSE(Contains(found.err, "Trying")) << found.err;
}

TEST_F(Zv3ProgramTest, ScanStopsAtCtrlC) {
  StartSim({"--silence"});
  Zv3Process scan(On("scan"));
  ASSERT_TRUE(scan.ErrShows("Trying 19200 bit/s, Even parity", kLineWaitMs));
  scan.Interrupt();
  const ProgramResult stopped = scan.Finish(kEndWaitMs);
  EXPECT_EQ(stopped.status, 130);
  EXPECT_TRUE(Contains(stopped.err, "zv3: scan stopped before a ZV3 was found\n")) << stopped.err;
}

}  // namespace
