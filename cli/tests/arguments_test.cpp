// The command line: what is accepted and what it means, what is refused
// and why.
#include "cli/arguments.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>

#include "cli/info_command.h"
#include "cli/log_command.h"
#include "cli/read_command.h"
#include "cli/scan_command.h"
#include "cli/set_command.h"
#include "cli/write_command.h"
#include "transmitter/transmitter.h"

namespace {

using Args = std::vector<std::string>;

// Every Parse of a test writes to the same arguments and error. Tests that parse several times
// count on a command line leaving nothing behind: --restart given in one is expected to be false
// after the next.
class ArgumentsTest : public ::testing::Test {
 protected:
  // The arguments begin with the command, without the program's name. False leaves the reason in
  // error, which is why the assertions print it.
  bool Parse(const Args& args) { return ParseArguments(args, catalogue, arguments, error); }
  // Empty when no command was named, as with a bare --help, where the pointer is null.
  std::string CommandName() const { return arguments.command ? arguments.command->name : ""; }
  const InfoOptions& Info() const { return arguments.Of<InfoOptions>(); }
  const SetOptions& Set() const { return arguments.Of<SetOptions>(); }
  const LogOptions& Log() const { return arguments.Of<LogOptions>(); }
  const ScanOptions& Scan() const { return arguments.Of<ScanOptions>(); }
  const ReadOptions& Read() const { return arguments.Of<ReadOptions>(); }
  const WriteOptions& Write() const { return arguments.Of<WriteOptions>(); }
  // The change of the setting whose option is `option`.
  std::optional<uint16_t> Change(const std::string& option) const {
    // Goes through the settings table, so a test names an option without its dashes. An empty
    // result also means that the option was not given, so an unknown name has to be reported as a
    // failure of its own; ADD_FAILURE does that without returning, which the ASSERT macros could
    // not do in a function with a result.
    for (const SetSetting& setting : SetSettings()) {
      if (option == setting.option) return Set().ChangeOf(setting);
    }
    ADD_FAILURE() << "no setting " << option;
    return {};
  }

  SensorCatalogue catalogue;
  Arguments arguments;
  std::string error;
};

TEST_F(ArgumentsTest, InfoTakesTheLinkAndJson) {
  ASSERT_TRUE(Parse({"info", "--port", "COM5"})) << error;
  EXPECT_EQ(CommandName(), "info");
  EXPECT_EQ(Info().link.port, "COM5");
  EXPECT_EQ(Info().link.comm.baudIndex, kDefaultCommSettings.baudIndex);
  EXPECT_EQ(Info().link.comm.parityIndex, kDefaultCommSettings.parityIndex);
  EXPECT_EQ(Info().link.comm.address, kDefaultCommSettings.address);
  EXPECT_FALSE(Info().json);

  // Both spellings of a value are mixed here, --baud=115200 and --parity MARK, and the port comes
  // last: neither form nor order matters. 247 is the highest address accepted.
  ASSERT_TRUE(Parse({"info", "--json", "--baud=115200", "--parity", "MARK", "--address", "247",
                     "--port=ttyUSB0"}))
      << error;
  EXPECT_EQ(Info().link.port, "ttyUSB0");
  // The link keeps a position in BaudRateTable, not the rate, so the test looks the rate up.
  EXPECT_EQ(BaudRateTable[Info().link.comm.baudIndex], 115200u);
  EXPECT_EQ(Info().link.comm.parityIndex, MARKPARITY);
  EXPECT_EQ(Info().link.comm.address, 247);
  EXPECT_TRUE(Info().json);

  // Parities by their letters too, as serial tools write them ("8E1").
  const std::pair<const char*, uint8_t> parities[] = {
      {"n", NOPARITY}, {"O", ODDPARITY}, {"e", EVENPARITY}, {"M", MARKPARITY}, {"Odd", ODDPARITY}};
  for (const auto& [text, parity] : parities) {
    ASSERT_TRUE(Parse({"info", "--port", "COM5", "--parity", text})) << error;
    EXPECT_EQ(Info().link.comm.parityIndex, parity) << text;
  }
}

TEST_F(ArgumentsTest, SetTakesEveryChangeAsItsRegisterValue) {
  ASSERT_TRUE(Parse({"set", "--port", "COM1", "--address", "1", "--wiring", "2", "--sensor",
                     "Ni 1000 (6180)", "--filter", "30", "--new-address", "200", "--new-baud",
                     "1200", "--new-parity", "none", "--restart"}))
      << error;
  const SetOptions& set = Set();
  EXPECT_EQ(Change("wiring"), 0);  // two-wire
  EXPECT_EQ(Change("sensor"), 5);  // its catalogue position
  EXPECT_EQ(Change("filter"), 30);
  EXPECT_EQ(Change("new-address"), 200);
  // 1200 sits at position 0 of the rates. The optional keeps this 0 apart from an option not
  // given, as it does for two-wire above and for the filter 0 below.
  EXPECT_EQ(Change("new-baud"), 0);
  EXPECT_EQ(Change("new-parity"), NOPARITY);
  EXPECT_TRUE(set.restart);
  // Holds because of the new address, rate and parity; wiring and filter alone leave it false in
  // the next case.
  EXPECT_TRUE(set.ChangesComm());

  ASSERT_TRUE(Parse({"set", "--port", "COM1", "--wiring", "4", "--filter", "0"})) << error;
  EXPECT_EQ(Change("wiring"), 2);  // four-wire
  EXPECT_EQ(Change("filter"), 0);
  EXPECT_EQ(Change("sensor"), std::nullopt);
  EXPECT_FALSE(Set().ChangesComm());
  EXPECT_FALSE(Set().restart);

  // A restart counts as something to do, so set accepts it with no setting changed.
  ASSERT_TRUE(Parse({"set", "--port", "COM1", "--restart"})) << error;
  EXPECT_TRUE(Set().restart);
}

TEST_F(ArgumentsTest, EveryCatalogueNameAndShortNameIsASensorAndOnlyThose) {
  catalogue.ForEach([&](const SensorType& type) {
    // Inside the lambda a failed ASSERT returns only from the call for this type, not from the
    // test.
    ASSERT_TRUE(Parse({"set", "--port", "COM1", "--sensor", type.Name()})) << error;
    // Compares addresses, not names: the register value has to lead back to the very entry it came
    // from, even if two entries read alike.
    EXPECT_EQ(&catalogue.At(*Change("sensor")), &type);
  });
  // Either name, in any case.
  const std::pair<const char*, int> otherNames[] = {
      {"pt100", 0},       {"ni100-5000", 1},  {"ni100-6180", 2},     {"pt1000", 3},
      {"NI1000-5000", 4}, {"Ni1000-6180", 5}, {"pt 1000 (3850)", 3}, {"PT 100 (3850)", 0},
  };
  for (const auto& [name, position] : otherNames) {
    ASSERT_TRUE(Parse({"set", "--port", "COM1", "--sensor", name})) << error;
    EXPECT_EQ(Change("sensor"), position) << name;
  }
  // Near misses: the part in brackets left out, a space at the end, the space after Pt missing, a
  // hyphen in the wrong place, nothing at all. The error has to quote the catalogue's names; one
  // of them stands for the list.
  for (const char* name : {"Pt 1000", "Pt 1000 (3850) ", "Pt1000 (3850)", "pt-1000", ""}) {
    EXPECT_FALSE(Parse({"set", "--port", "COM1", "--sensor", name})) << name;
    EXPECT_NE(error.find("not a sensor type of the catalogue"), std::string::npos) << error;
    EXPECT_NE(error.find("\"Pt 1000 (3850)\""), std::string::npos) << error;
  }
}

TEST_F(ArgumentsTest, LogTakesIntervalsInSecondsToTheMillisecond) {
  ASSERT_TRUE(Parse({"log", "--port", "COM2"})) << error;
  EXPECT_EQ(Log().intervalMs, 1000u);
  EXPECT_FALSE(Log().count);
  EXPECT_EQ(Log().format, LogFormat::kText);

  // The digits after the point are thousandths once filled up to three: .05 is 050, so 50 ms and
  // not 5, and 1.001 is 1001 ms. The whole part may be missing. 86400, the longest interval, gives
  // 86,400,000 ms, well within 32 bits.
  const std::pair<const char*, uint32_t> intervals[] = {
      {"1", 1000},   {"0.1", 100},    {".1", 100}, {"0.25", 250},
      {"2.5", 2500}, {"1.001", 1001}, {".05", 50}, {"86400", 86400000},
  };
  for (const auto& [text, ms] : intervals) {
    ASSERT_TRUE(Parse({"log", "--port", "COM2", "--interval", text, "--count", "3", "--csv"}))
        << text << ": " << error;
    EXPECT_EQ(Log().intervalMs, ms) << text;
    EXPECT_EQ(Log().count, 3u);
    EXPECT_EQ(Log().format, LogFormat::kCsv);
  }
  ASSERT_TRUE(Parse({"log", "--port", "COM2", "--jsonl"})) << error;
  EXPECT_EQ(Log().format, LogFormat::kJsonLines);
  EXPECT_FALSE(Parse({"log", "--port", "COM2", "--jsonl", "--csv"}));
  EXPECT_EQ(error, "--csv: one format only: --csv or --jsonl");
}

// A config file's lines as the options they name, each told by its line
// with the command line's own sentence.
TEST_F(ArgumentsTest, LogTakesItsOptionsFromAConfigFile) {
  // The process number keeps test runs side by side from writing each other's file.
  const std::string file =
      ::testing::TempDir() + "log_config_" + std::to_string(getpid()) + ".conf";
  struct Case {
    std::string text;
    Args more;         // beside --config on the command line
    std::string told;  // after "FILE:"; empty: accepted
  };
  const Case cases[] = {
      {"\xEF\xBB\xBF# a service\r\nport = COM7\r\n\r\n  interval=2.5  \r\ncount = 4\ncsv = true\n",
       {},
       ""},
      {"port = COM7\nall = false\n", {}, ""},
      // A # after a value is the value's: the rule sees it.
      {"port = COM7\nmqtt = mqtt://broker/a#b\n",
       {},
       "2: --mqtt: the topic prefix \"a#b\" holds a wildcard (+ or #)"},
      {"port = COM7\ninterval = 2.5\ncsv = true\n", {"--interval", "9", "--jsonl"}, ""},
      {"port = COM7\ninterval = 2.5x\n",
       {},
       "2: --interval: \"2.5x\" is not a number of seconds from 0 to 86400 with at most three "
       "decimals"},
      {"port = COM7\n# x\nprt = COM1\n",
       {},
       "3: zv3 log has no option --prt; did you mean --port?"},
      {"port = COM7\ncount = 1\ncount = 2\n", {}, "3: --count is given twice"},
      {"port = COM7\ncsv = yes\n", {}, "2: --csv: \"yes\" is not true or false"},
      {"port = COM7\ncsv = true\njsonl = true\n",
       {},
       "3: --jsonl: one format only: --csv or --jsonl"},
      {"port = COM7\nconfig = other\n", {}, "2: --config is not taken in a config file"},
      {"port COM7\n", {}, "1: a line is key = value"},
  };
  for (const Case& c : cases) {
    // The temporary stream closes at the end of this statement, so the text is written out before
    // Parse reads it. Binary mode keeps the line ends as the case spells them.
    std::ofstream(file, std::ios::binary) << c.text;
    Args args = {"log", "--config", file};
    args.insert(args.end(), c.more.begin(), c.more.end());
    const bool accepted = Parse(args);
    // One comparison serves both outcomes. An accepted file gives an empty text, so a case that
    // should have been refused shows up as a difference from its expected reason, and an unwanted
    // refusal shows its error.
    EXPECT_EQ(accepted ? "" : error, c.told.empty() ? "" : file + ":" + c.told) << c.text;
    if (!accepted || !c.told.empty()) continue;
    EXPECT_EQ(Log().link.port, "COM7") << c.text;
  }
  // What the first and the fourth give.
  std::ofstream(file, std::ios::binary) << cases[0].text;
  // The cases are picked by their position in the table, here and for the fourth below, so a row
  // inserted earlier changes what these checks read.
  ASSERT_TRUE(Parse({"log", "--config", file})) << error;
  EXPECT_EQ(Log().intervalMs, 2500u);
  EXPECT_EQ(Log().count, 4u);
  EXPECT_EQ(Log().format, LogFormat::kCsv);
  std::ofstream(file, std::ios::binary) << cases[3].text;
  ASSERT_TRUE(Parse({"log", "--config=" + file, "--interval", "9", "--jsonl"})) << error;
  EXPECT_EQ(Log().intervalMs, 9000u);
  EXPECT_EQ(Log().format, LogFormat::kJsonLines);

  EXPECT_FALSE(Parse({"log", "--config", file + ".absent"}));
  // A starts-with test: rfind from position 0 can match only there. What follows the colon is left
  // unchecked.
  EXPECT_EQ(error.rfind("cannot read the config file " + file + ".absent: ", 0), 0u) << error;
}

TEST_F(ArgumentsTest, ReadAndWriteTakeRegistersAndValues) {
  ASSERT_TRUE(Parse({"read", "--port", "COM1", "--input", "32", "4", "--json"})) << error;
  EXPECT_EQ(Read().kind, zv3::RegisterKind::kInput);
  EXPECT_EQ(Read().first, 32);
  EXPECT_EQ(Read().count, 4);
  EXPECT_TRUE(Read().json);
  // 0x310 is 3 * 256 + 16 = 784. The kind may follow the register, and a count left out means one
  // register.
  ASSERT_TRUE(Parse({"read", "--port", "COM1", "0x310", "--holding"})) << error;
  EXPECT_EQ(Read().kind, zv3::RegisterKind::kHolding);
  EXPECT_EQ(Read().first, 784);
  EXPECT_EQ(Read().count, 1);

  // The register and its value may each be decimal or hexadecimal: 0x1F is 31.
  ASSERT_TRUE(Parse({"write", "--port", "COM1", "256", "0x1F"})) << error;
  EXPECT_EQ(Write().first, 256);
  EXPECT_EQ(Write().values, std::vector<uint16_t>{31});
  EXPECT_FALSE(Write().unlock);
  // Just before the guarded block, and the guarded block with the unlock.
  ASSERT_TRUE(Parse({"write", "--port", "COM1", "766", "1", "2"})) << error;
  // Two values from 766 fill 766 and 767 and need no unlock; a third would reach 768, which the
  // refusals below show to be guarded. 772 lies inside the block and is accepted with --unlock.
  ASSERT_TRUE(Parse({"write", "--port", "COM1", "--unlock", "772", "6", "2"})) << error;
  EXPECT_EQ(Write().values, (std::vector<uint16_t>{6, 2}));
  EXPECT_TRUE(Write().unlock);

  ASSERT_TRUE(Parse({"info", "--port", "COM1", "--timeout", "500", "--retries", "3"})) << error;
  EXPECT_EQ(Info().link.timeoutMs, 500u);
  EXPECT_EQ(Info().link.retries, 3u);
}

TEST_F(ArgumentsTest, ScanTakesThePortAndNarrowings) {
  ASSERT_TRUE(Parse({"scan", "--port", "COM7"})) << error;
  EXPECT_EQ(CommandName(), "scan");
  EXPECT_EQ(Scan().link.port, "COM7");
  EXPECT_EQ(Scan().waitMs, kDefaultScanWaitMs);
  // Empty means not narrowed. info fills in a default rate and parity at this place, while scan
  // has to tell a given one from none.
  EXPECT_FALSE(Scan().baudIndex);
  EXPECT_FALSE(Scan().parityIndex);
  ASSERT_TRUE(
      Parse({"scan", "--port", "COM7", "--wait", "1000", "--baud", "9600", "--parity", "odd"}))
      << error;
  EXPECT_EQ(Scan().waitMs, 1000u);
  EXPECT_EQ(Scan().baudIndex, 3);
  EXPECT_EQ(Scan().parityIndex, ODDPARITY);
}

// A line is taken apart once, whatever the command; a line behind the
// network is named by its URL in full, and takes any length.
TEST_F(ArgumentsTest, PortTakesEveryKindOfLine) {
  struct Line {
    const char* text;
    LineKind kind;
    const char* host;
    uint16_t port;
    const char* name;  // in messages
  };
  // The expected values show what parsing changes: the host goes to lower case, IPv6 brackets are
  // taken off the host and put back in the name, and a modbus-tcp line without a port gets 502,
  // which then appears in its name.
  const Line lines[] = {
      {"tcp://127.0.0.1:5020", LineKind::kRtuOverTcp, "127.0.0.1", 5020, "tcp://127.0.0.1:5020"},
      {"rfc2217://Device-Server.example:7001", LineKind::kRfc2217, "device-server.example", 7001,
       "rfc2217://device-server.example:7001"},
      {"modbus-tcp://gateway", LineKind::kModbusTcp, "gateway", kModbusTcpPort,
       "modbus-tcp://gateway:502"},
      {"modbus-tcp://[::1]:1502", LineKind::kModbusTcp, "::1", 1502, "modbus-tcp://[::1]:1502"},
  };
  for (const char* command : {"info", "scan", "log", "read"}) {
    for (const Line& line : lines) {
      Args args = {command, "--port", line.text};
      // read is refused without a kind and a register, so it gets a short valid request.
      if (std::string(command) == "read") args.insert(args.end(), {"--input", "32"});
      ASSERT_TRUE(Parse(args)) << line.text << ": " << error;
      // These commands each keep the link in their own options type, so the place to look depends
      // on the command.
      const LinkOptions& link = std::string(command) == "info"   ? Info().link
                                : std::string(command) == "scan" ? Scan().link
                                : std::string(command) == "log"  ? Log().link
                                                                 : Read().link;
      EXPECT_EQ(link.line.kind, line.kind) << line.text;
      EXPECT_EQ(link.line.host, line.host) << line.text;
      EXPECT_EQ(link.line.port, line.port) << line.text;
      EXPECT_EQ(link.port, line.name) << line.text;
      EXPECT_EQ(link.netTimeoutMs, kDefaultReplyAllowanceMs);
    }
  }
  // A serial port keeps the name it was given, for its messages.
  ASSERT_TRUE(Parse({"info", "--port", "COM5"})) << error;
  EXPECT_EQ(Info().link.line.kind, LineKind::kSerial);
  EXPECT_EQ(Info().link.port, "COM5");

  for (const char* command : {"info", "scan", "log", "set", "write"}) {
    Args args = {command, "--port", "tcp://[::1]:4001", "--net-timeout", "2500"};
    // set and write need something to do before they are accepted: a setting, or a register with
    // its value.
    if (std::string(command) == "set") args.insert(args.end(), {"--filter", "2"});
    if (std::string(command) == "write") args.insert(args.end(), {"256", "2"});
    ASSERT_TRUE(Parse(args)) << command << ": " << error;
  }
  // write was the last command of the loop, so its options are the ones to look at.
  EXPECT_EQ(Write().link.netTimeoutMs, 2500u);
  ASSERT_TRUE(Parse({"log", "--port", "modbus-tcp://gateway", "--net-close"})) << error;
  EXPECT_TRUE(Log().netClose);
  EXPECT_EQ(Log().link.comm.address, kDefaultCommSettings.address);
}

TEST_F(ArgumentsTest, HelpWinsOverEverythingElseOfItsCommand) {
  ASSERT_TRUE(Parse({"--help"}));
  EXPECT_TRUE(arguments.help);
  // No command is not an error here, though an empty command line is refused with "no command".
  EXPECT_EQ(arguments.command, nullptr);
  // The filter is above 30 and the port is missing, and still the line is accepted, since -h
  // outranks both complaints. The command is known all the same, so the help can be that of set.
  ASSERT_TRUE(Parse({"set", "--filter", "99", "-h"}));
  EXPECT_TRUE(arguments.help);
  EXPECT_EQ(CommandName(), "set");
  ASSERT_TRUE(Parse({"scan", "--help"}));
  EXPECT_EQ(CommandName(), "scan");
}

TEST_F(ArgumentsTest, PortNamesUpToTheDevicePathsRoomOnly) {
  // Built from the transmitter's own limit, so the test follows if that changes: a name of exactly
  // that length passes and one character more is refused.
  const std::string longest(size_t(Transmitter::kMaxPortNameLength), 'C');
  ASSERT_TRUE(Parse({"info", "--port", longest})) << error;
  EXPECT_FALSE(Parse({"info", "--port", longest + "C"}));
  EXPECT_NE(error.find("longer than"), std::string::npos) << error;
}

// A command line that is refused, and a piece of the reason given.
struct Refusal {
  Args args;
  // Matched as a part of the error, so a row may give the full sentence where the wording matters,
  // or only the option where it is enough that the right one is blamed.
  const char* reason;
};

TEST_F(ArgumentsTest, RefusesWhatIsOutOfRangeUnknownOrMissing) {
  // Many numbers stand one past a limit: address 0 and 248, filter 31, retries 11, wait 1001,
  // time-out 60001, interval 86400.001, which is one millisecond over a day. 99999999999 does not
  // fit 32 bits and has to be refused, not cut down to something in range. Register 65535 with a
  // count of 2 would end at 65536. Unit 0 comes both before and after --port, because its sentence
  // depends on the kind of line, which only the port tells.
  const Refusal refusals[] = {
      {{}, "no command"},
      {{"frob", "--port", "COM1"}, "unknown command \"frob\""},
      {{"info"}, "--port is required"},
      {{"info", "--port", ""}, "--port: the line is empty: give a COM port"},
      {{"info", "--port"}, "--port needs a value"},
      {{"info", "--port", "COM1", "--address", "0"},
       "--address: \"0\" is not a whole number from 1 to 247"},
      {{"info", "--address", "0", "--port", "tcp://127.0.0.1:5020"},
       "--address: \"0\" is not a whole number from 1 to 247"},
      // A gateway's unit 0 is no unit, whichever option comes first.
      {{"info", "--port", "modbus-tcp://127.0.0.1", "--address", "0"},
       "--address: \"0\" is no unit: to a Modbus TCP gateway, unit 0 is a broadcast to no one "
       "in particular; give a unit id from 1 to 247"},
      {{"read", "--address", "0", "--port", "modbus-tcp://127.0.0.1", "--input", "32"},
       "to a Modbus TCP gateway, unit 0 is a broadcast"},
      {{"log", "--port", "modbus-tcp://127.0.0.1", "--address", "3,0-1"},
       "to a Modbus TCP gateway, unit 0 is a broadcast"},
      {{"log", "--port", "COM1", "--address", "0,3"}, "--address: \"0\" is not a whole number"},
      {{"info", "--port", "tcp://"}, "--port: no host after tcp://: give tcp://HOST:PORT"},
      {{"info", "--port", "tcp://host"}, "--port: tcp:// needs a port: give tcp://HOST:PORT"},
      {{"info", "--port", "modbus-tcp://h:0"}, "--port: \"0\" is not a port from 1 to 65535"},
      {{"info", "--port", "rfc2217://[::1"},
       "--port: the IPv6 address's \"[\" is not closed by \"]\""},
      {{"scan", "--port", "telnet://h:23"}, "--port: no line is reached through \"telnet://\""},
      {{"info", "--port", "COM1", "--net-timeout", "0"},
       "--net-timeout: \"0\" is not a whole number from 1 to 60000"},
      {{"scan", "--port", "tcp://h:1", "--net-timeout", "60001"}, "--net-timeout"},
      {{"info", "--port", "tcp://h:1", "--net-close"}, "zv3 info has no option --net-close"},
      {{"info", "--port", "COM1", "--address", "248"}, "from 1 to 247"},
      {{"info", "--port", "COM1", "--address", "-1"}, "--address"},
      {{"info", "--port", "COM1", "--address", "1x"}, "--address"},
      {{"info", "--port", "COM1", "--address", "99999999999"}, "--address"},
      {{"info", "--port", "COM1", "--baud", "14400"},
       "--baud: \"14400\" is not a rate the transmitter speaks (1200, 2400"},
      {{"info", "--port", "COM1", "--baud", "19200.0"}, "--baud"},
      {{"info", "--port", "COM1", "--parity", "space"}, "--parity: \"space\" is not a parity"},
      {{"info", "--port", "COM1", "--json=yes"}, "--json takes no value"},
      {{"info", "--port", "COM1", "--wiring", "2"}, "zv3 info has no option --wiring"},
      {{"info", "--port", "COM1", "COM2"}, "unexpected argument \"COM2\""},
      {{"info", "--port", "COM1", "--port", "COM2"}, "--port is given twice"},
      {{"set", "--port", "COM1"}, "nothing to set"},
      {{"set", "--port", "COM1", "--address", "9", "--parity", "none"},
       "say where the transmitter answers now; its new ones are --new-address, --new-baud and "
       "--new-parity)"},
      {{"info", "--port", "COM1", "--jsn"}, "zv3 info has no option --jsn; did you mean --json?"},
      {{"log", "--port", "COM1", "--intervall", "2"}, "did you mean --interval?"},
      {{"info", "--port", "COM1", "--frobnicate"},
       "zv3 info has no option --frobnicate (see zv3 info --help)"},
      {{"scan", "--port", "COM1", "--timeout", "100"},
       "zv3 scan takes no --timeout: --wait MS is its time-out"},
      {{"scan", "--port", "COM1", "--retries", "2"}, "zv3 scan takes no --retries: each address"},
      {{"set", "--port", "COM1", "--wiring", "1"},
       "--wiring: \"1\" is not a number of wires (2, 3 or 4)"},
      {{"set", "--port", "COM1", "--wiring", "5"}, "--wiring"},
      {{"set", "--port", "COM1", "--filter", "31"},
       "--filter: \"31\" is not a whole number from 0 to 30"},
      {{"set", "--port", "COM1", "--filter", "3", "--filter", "4"}, "--filter is given twice"},
      {{"set", "--port", "COM1", "--new-address", "0"}, "--new-address"},
      {{"set", "--port", "COM1", "--new-baud", "300"}, "--new-baud"},
      {{"set", "--port", "COM1", "--new-parity", "x"}, "--new-parity"},
      {{"set", "--port", "COM1", "--restart=1"}, "--restart takes no value"},
      {{"set", "--wiring", "3"}, "--port is required"},
      {{"log", "--port", "COM1", "--interval", "-1"},
       "--interval: \"-1\" is not a number of seconds from 0"},
      {{"log", "--port", "COM1", "--interval", "0.0001"}, "--interval"},
      {{"log", "--port", "COM1", "--interval", "86400.001"}, "--interval"},
      {{"log", "--port", "COM1", "--interval", "1."}, "--interval"},
      {{"log", "--port", "COM1", "--interval", "."}, "--interval"},
      {{"log", "--port", "COM1", "--interval", "1,5"}, "--interval"},
      {{"log", "--port", "COM1", "--count", "0"}, "--count"},
      {{"scan", "--port", "COM1", "--address", "5"}, "zv3 scan has no option --address"},
      {{"scan", "--port", "COM1", "--wait", "0"}, "--wait"},
      {{"scan", "--port", "COM1", "--wait", "1001"}, "--wait"},
      {{"scan"}, "--port is required"},
      {{"info", "--port", "COM1", "--timeout", "0"}, "--timeout: \"0\" is not a whole number"},
      {{"info", "--port", "COM1", "--timeout", "60001"}, "--timeout"},
      {{"info", "--port", "COM1", "--retries", "11"}, "--retries"},
      {{"set", "--port", "COM1", "--with-comm", "--filter", "2"}, "give --from"},
      {{"set", "--port", "COM1", "--from", ""}, "--from: the file's name is empty"},
      {{"read", "--port", "COM1", "32"}, "give --input or --holding"},
      {{"read", "--port", "COM1", "--input"}, "give the register to read"},
      {{"read", "--port", "COM1", "--input", "--holding", "3"}, "one kind only"},
      {{"read", "--port", "COM1", "--input", "32", "126"}, "from 1 to 125"},
      {{"read", "--port", "COM1", "--input", "32", "0"}, "from 1 to 125"},
      {{"read", "--port", "COM1", "--input", "65535", "2"}, "end past 65535"},
      {{"read", "--port", "COM1", "--input", "32", "4", "5"}, "a register and a count, no more"},
      {{"read", "--port", "COM1", "--input", "0x1G"}, "hexadecimal after 0x"},
      {{"write", "--port", "COM1", "256"}, "give the register to write and its value"},
      {{"write", "--port", "COM1", "256", "65536"}, "from 0 to 65535"},
      {{"write", "--port", "COM1", "773", "2"},
       "register 773 is guarded: the transmitter takes it only right after the unlock; give "
       "--unlock to send the unlock first"},
      {{"write", "--port", "COM1", "766", "1", "2", "3"}, "register 768 is guarded"},
      {{"write", "--port", "COM1", "803", "1"}, "register 803 is guarded"},
  };
  for (const Refusal& refusal : refusals) {
    // Joins the arguments for the failure message only; Parse gets them as they are, empty ones
    // included.
    std::string line;
    for (const std::string& arg : refusal.args)
      line += arg + " ";
    EXPECT_FALSE(Parse(refusal.args)) << line;
    // The reason is checked too, since a line refused for something else would pass the check
    // above without testing its rule.
    EXPECT_NE(error.find(refusal.reason), std::string::npos) << line << "-> " << error;
  }
}

}  // namespace
