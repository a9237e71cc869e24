// zv3 log of several transmitters on one line, against the simulator
// serving 8 units on a paced line that hears as a bus does: a request sent
// too soon after the frame before it is merged with it and not answered.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <regex>
#include <sstream>

#include "cli/tests/zv3_process.h"
#include "readings/json_reader.h"
#include "sim/tests/sim_process.h"
#include "tests/support/stopwatch.h"
#include "tests/support/text_lines.h"

namespace {

constexpr int kUnits = 8;
constexpr uint32_t kFirstSerial = 23050010;
constexpr int kLineWaitMs = 10000;
constexpr int kEndWaitMs = 30000;
// A line that is waited for comes within this many others.
constexpr int kMaxLinesWaited = 2000;
// Long enough for an answer still on its way when its program ended.
constexpr useconds_t kLineSettleUs = 200000;

using Args = std::vector<std::string>;
using Strings = std::vector<std::string>;

// A CSV line of a bus log: its unit and whether it has values.
struct Row {
  int address = 0;
  std::string serial;
  bool value = false;
  std::string flag;  // of a line without values
};

bool ParseRow(const std::string& line, Row& row) {
  static const std::regex csv(R"([^,]+,(\d+),(\d*),(?:(\d+\.\d\d),,-?\d+\.\d\d,|,(\w+),,\w+))");
  std::smatch match;
  if (!std::regex_match(line, match, csv)) return false;
  row.address = std::stoi(match[1]);
  row.serial = match[2];
  row.value = match[3].matched;
  row.flag = match[4];
  return true;
}

class Zv3BusTest : public ::testing::Test {
 protected:
  void StartSim(const Args& more = {}) {
    Args args = {"--units", std::to_string(kUnits), "--serial", std::to_string(kFirstSerial),
                 "--pace"};
    args.insert(args.end(), more.begin(), more.end());
    sim = std::make_unique<SimProcess>(args);
    ASSERT_TRUE(sim->ready());
  }
  Args Log(const Args& args) {
    Args all = {"log", "--port", sim->link()};
    all.insert(all.end(), args.begin(), args.end());
    return all;
  }
  static std::string Serial(int address) { return std::to_string(kFirstSerial + address - 1); }
  // The times at which the simulator heard a request for `address`.
  std::vector<double> AskedAt(int address) {
    std::vector<double> times;
    for (const std::string& line : sim->LogLines()) {
      if (LogField(line, "dir") == "rx" && LogField(line, "slave") == std::to_string(address))
        times.push_back(std::stod(LogField(line, "t")));
    }
    return times;
  }

  // Waits for a reading of the unit at `address`: it is identified then.
  static bool WaitForReading(Zv3Process& log, int address) {
    std::string line;
    for (int i = 0; i < kMaxLinesWaited && log.NextLine(line, kLineWaitMs); ++i) {
      Row row;
      if (ParseRow(line, row) && row.address == address && row.value) return true;
    }
    return false;
  }

  std::unique_ptr<SimProcess> sim;
};

// Every unit once a round, in address order, with its address and serial
// number; on a line that merges frames sent without the silence between
// them, so that one missing wait would miss every reading after the first.
TEST_F(Zv3BusTest, EveryUnitIsLoggedInAddressOrderWithItsSerialNumber) {
  StartSim();
  const int rounds = 3;
  const ProgramResult log = RunZv3(
      Log({"--address", "1-8", "--interval", "0.2", "--count", std::to_string(rounds), "--csv"}));
  EXPECT_EQ(log.status, 0) << log.err;
  const Strings lines = Lines(log.out);
  ASSERT_EQ(lines.size(), size_t(1 + rounds * kUnits)) << log.out;
  EXPECT_EQ(lines[0],
            "time,address,serial,resistance_ohm,resistance_flag,temperature_c,temperature_flag");
  for (int i = 0; i < rounds * kUnits; ++i) {
    Row row;
    ASSERT_TRUE(ParseRow(lines[1 + i], row)) << lines[1 + i];
    EXPECT_EQ(row.address, 1 + i % kUnits) << lines[1 + i];
    EXPECT_EQ(row.serial, Serial(row.address)) << lines[1 + i];
    EXPECT_TRUE(row.value) << lines[1 + i];
  }
  // The health table: a header and a row a unit, all read, none missed.
  const Strings err = Lines(log.err);
  ASSERT_EQ(err.size(), size_t(2 + kUnits)) << log.err;
  EXPECT_EQ(err[0], "24 readings, 0 missed.");
  for (int unit = 1; unit <= kUnits; ++unit) {
    EXPECT_TRUE(std::regex_match(
        err[1 + unit],
        std::regex(std::to_string(unit) + " +" + Serial(unit) + " +3 +0 +0 +0 +0 +0 +0 +0 s +yes")))
        << err[1 + unit];
  }
}

// One unit silent for a while: told offline and back; the others have a
// reading in every round meanwhile, and it is asked once a back-off
// period at most.
TEST_F(Zv3BusTest, AUnitThatFailsDoesNotHoldUpTheOthers) {
  StartSim();
  // A round of 8 at 19200 bit/s with one time-out of 50 ms fits the
  // interval: the first period is 2 intervals.
  const double intervalS = 0.3;
  Zv3Process log(Log({"--address", "1-8", "--interval", "0.3", "--timeout", "50", "--csv"}));
  std::string line;
  ASSERT_TRUE(WaitForReading(log, 3));
  ASSERT_EQ(sim->Command("unit 3 silence on"), "ok");
  const std::string unit3 = "the transmitter at address 3 (" + Serial(3) + ")";
  ASSERT_TRUE(log.ErrShows("zv3: " + unit3 + " is offline; asking it again every 0.6 s at most\n",
                           kLineWaitMs))
      << log.Finish(kEndWaitMs).err;
  // Long enough for the period to double a few times.
  for (int i = 0; i < 32 * kUnits; ++i)
    ASSERT_TRUE(log.NextLine(line, kLineWaitMs));
  ASSERT_EQ(sim->Command("unit 3 silence off"), "ok");
  EXPECT_TRUE(log.ErrShows("zv3: " + unit3 + " is back\n", kLineWaitMs));
  for (int i = 0; i < 2 * kUnits; ++i)
    ASSERT_TRUE(log.NextLine(line, kLineWaitMs));
  log.Interrupt();
  const ProgramResult end = log.Finish(kEndWaitMs);
  EXPECT_EQ(end.status, 0) << end.err;

  // Rounds of 8 in address order; unit 3 missed, offline, for a while.
  const Strings lines = Lines(end.out);
  int offline = 0;
  for (size_t i = 1; i < lines.size(); ++i) {
    Row row;
    ASSERT_TRUE(ParseRow(lines[i], row)) << lines[i];
    EXPECT_EQ(row.address, 1 + int(i - 1) % kUnits) << lines[i];
    if (row.address != 3) {
      EXPECT_TRUE(row.value) << lines[i];
    }
    offline += row.flag == "offline";
  }
  EXPECT_GT(offline, 10);
  if (::testing::Test::HasFailure()) {
    for (const std::string& entry : sim->LogLines())
      std::fprintf(stderr, "%s\n", entry.c_str());
    std::fprintf(stderr, "%s\n", end.out.c_str());
  }

  // Its asks while silent: after the two misses that took it offline, one a
  // period, the period from 2 intervals on, doubling.
  // The longest run of its requests that went unanswered.
  std::vector<double> run, silent;
  for (const std::string& entry : sim->LogLines()) {
    if (LogField(entry, "slave") != "3") continue;
    const std::string dir = LogField(entry, "dir");
    if (dir == "rx") run.push_back(std::stod(LogField(entry, "t")));
    if (dir == "tx") run.clear();
    if (run.size() > silent.size()) silent = run;
  }
  ASSERT_GE(silent.size(), 5u);
  double period = 2 * intervalS;
  for (size_t i = 2; i < silent.size(); ++i) {
    EXPECT_GE(silent[i] - silent[i - 1], period * 0.9) << "ask " << i;
    period *= 2;
  }
  EXPECT_TRUE(std::regex_search(end.err, std::regex(R"(\n3 +)" + Serial(3) +
                                                    R"( +\d+ +[1-9]\d* +[1-9]\d* +0 +0 +0 +0 +)"
                                                    R"([\d.]+ s +yes\n)")))
      << end.err;
}

// A unit swapped while it was away comes back with another serial
// number; one that comes back as another device is no longer logged.
TEST_F(Zv3BusTest, AReplacedUnitIsToldAndAForeignOneDropped) {
  StartSim();
  Zv3Process log(Log({"--address", "1-8", "--interval", "0.1", "--csv"}));
  std::string line;
  ASSERT_TRUE(WaitForReading(log, 5));
  for (const char* command : {"unit 3 silence on", "unit 5 silence on"})
    ASSERT_EQ(sim->Command(command), "ok");
  ASSERT_TRUE(log.ErrShows("address 5 (" + Serial(5) + ") is offline", kLineWaitMs));
  for (const char* command : {"unit 3 serial 23059999", "unit 5 identity ZV4", "unit 3 silence off",
                              "unit 5 silence off"})
    ASSERT_EQ(sim->Command(command), "ok");
  EXPECT_TRUE(log.ErrShows(
      "zv3: the transmitter at address 3 was replaced: " + Serial(3) + ", now 23059999\n",
      kLineWaitMs));
  EXPECT_TRUE(log.ErrShows(
      "zv3: the device at address 5 reports \"ZV4\", not a ZV3; it is no longer logged\n",
      kLineWaitMs));
  // Some rounds of the seven left.
  int without5 = 0;
  for (int i = 0; i < kMaxLinesWaited && without5 < 3 * (kUnits - 1); ++i) {
    ASSERT_TRUE(log.NextLine(line, kLineWaitMs));
    Row row;
    without5 = ParseRow(line, row) && row.address != 5 ? without5 + 1 : 0;
  }
  log.Interrupt();
  const ProgramResult end = log.Finish(kEndWaitMs);
  EXPECT_EQ(end.status, 0) << end.err;
  EXPECT_TRUE(std::regex_search(end.err, std::regex(R"(\n5 +)" + Serial(5) + R"( .* dropped\n)")))
      << end.err;

  // Once 3 has its new serial number it keeps it; once 5 is gone the others
  // go on, each read in every round.
  const Strings lines = Lines(end.out);
  std::vector<Row> rows;
  for (const std::string& text : lines) {
    Row row;
    if (ParseRow(text, row)) rows.push_back(row);
  }
  size_t lastOf5 = 0, firstNew3 = rows.size();
  for (size_t i = 0; i < rows.size(); ++i) {
    if (rows[i].address == 5) lastOf5 = i;
    if (rows[i].address == 3 && rows[i].serial == "23059999" && firstNew3 == rows.size())
      firstNew3 = i;
  }
  ASSERT_LT(firstNew3, rows.size()) << end.out;
  for (size_t i = firstNew3; i < rows.size(); ++i) {
    if (rows[i].address == 3) {
      EXPECT_EQ(rows[i].serial, "23059999");
    }
  }
  ASSERT_GE(rows.size() - lastOf5, size_t(2 * (kUnits - 1))) << end.out;
  // From the first whole round after the drop.
  size_t i = lastOf5 + 1;
  while (i < rows.size() && rows[i].address != 1)
    ++i;
  for (; i + kUnits - 1 <= rows.size(); i += kUnits - 1) {
    int expected = 1;
    for (size_t j = i; j < i + kUnits - 1; ++j, ++expected) {
      if (expected == 5) ++expected;
      EXPECT_EQ(rows[j].address, expected);
      EXPECT_TRUE(rows[j].value);
    }
  }
}

TEST_F(Zv3BusTest, AllFindsEveryUnitAndLogsThem) {
  StartSim();
  const ProgramResult log = RunZv3(Log({"--all", "--count", "1"}));
  EXPECT_EQ(log.status, 0) << log.err;
  EXPECT_NE(log.err.find("Found 8 ZV3s at 19200 bit/s, Even parity: addresses 1, 2, 3, 4, 5, 6, "
                         "7 and 8.\n"),
            std::string::npos)
      << log.err;
  const Strings lines = Lines(log.out);
  ASSERT_EQ(lines.size(), size_t(kUnits)) << log.out;
  for (int unit = 1; unit <= kUnits; ++unit) {
    EXPECT_TRUE(std::regex_match(
        lines[unit - 1], std::regex(R"(\S+  #)" + std::to_string(unit) + " " + Serial(unit) +
                                    R"(  \d+\.\d\d Ohm  -?\d+\.\d\d °C)")))
        << lines[unit - 1];
  }
}

TEST_F(Zv3BusTest, AllWithNothingOnTheLineEndsWithStatus1) {
  StartSim({"--baud", "115200", "--line-check"});
  const ProgramResult log = RunZv3(Log({"--all", "--baud", "9600", "--count", "1"}));
  EXPECT_EQ(log.status, 1);
  EXPECT_NE(log.err.find("zv3: no ZV3 answered on " + sim->link() + " at 9600 bit/s, Even parity"),
            std::string::npos)
      << log.err;
  EXPECT_EQ(log.out, "");
}

// A log killed mid-run leaves whole lines only, and the next run appends
// to them: no second header, every line whole.
TEST_F(Zv3BusTest, AKilledLogLeavesWholeLinesThatTheNextRunAppendsTo) {
  StartSim();
  const std::string file = sim->folder() + "/bench.csv";
  const std::string header =
      "time,address,serial,resistance_ohm,resistance_flag,temperature_c,temperature_flag";
  for (int run = 0; run < 3; ++run) {
    Zv3Process log(Log({"--address", "1-8", "--interval", "0", "--csv", "--output", file}));
    // Killed at some point within its lines.
    ASSERT_TRUE(
        PollUntil([&] { return Lines(FileContents(file)).size() >= size_t(20 + 15 * run); }));
    log.Kill();
    log.Finish(kEndWaitMs);
    // A device is released at its last close, the killed program's; the
    // simulator's terminal stays open at its own end and would keep the
    // killed program's exclusive use, which shuts out every user but root.
    // Another terminal behind the link is the released device.
    ASSERT_EQ(sim->Command("hangup"), "ok");
  }
  // The answer to the killed log's last request may still be on its way:
  // the next run would find it on the line, as it would on a cable.
  usleep(kLineSettleUs);
  const ProgramResult last =
      RunZv3(Log({"--address", "1-8", "--count", "1", "--csv", "--output", file}));
  EXPECT_EQ(last.status, 0) << last.err;
  EXPECT_EQ(last.out, "");
  const std::string text = FileContents(file);
  ASSERT_FALSE(text.empty());
  EXPECT_EQ(text.back(), '\n');
  const Strings lines = Lines(text);
  ASSERT_GT(lines.size(), 50u);
  EXPECT_EQ(lines[0], header);
  for (size_t i = 1; i < lines.size(); ++i) {
    Row row;
    EXPECT_TRUE(ParseRow(lines[i], row)) << "line " << i << ": " << lines[i];
  }
  // The last run's round, whole and in order, at the end.
  for (int unit = 1; unit <= kUnits; ++unit) {
    Row row;
    ASSERT_TRUE(ParseRow(lines[lines.size() - kUnits + unit - 1], row));
    EXPECT_EQ(row.address, unit);
    EXPECT_TRUE(row.value);
  }
}

// The status file is replaced whole: read at any time it is one JSON
// object with every unit.
TEST_F(Zv3BusTest, TheStatusFileAlwaysParses) {
  StartSim();
  const std::string status = sim->folder() + "/status.json";
  Zv3Process log(Log({"--address", "1-8", "--interval", "0", "--status", status}));
  std::string line;
  ASSERT_TRUE(log.NextLine(line, kLineWaitMs));
  ASSERT_EQ(sim->Command("unit 4 silence on"), "ok");
  int parsed = 0;
  bool offline = false;
  for (int i = 0; i < 400; ++i) {
    const std::string text = FileContents(status);
    if (text.empty()) {  // not yet written
      usleep(5000);
      continue;
    }
    JsonValue value;
    std::string error;
    ASSERT_TRUE(ParseJson(text, value, error)) << error << "\n" << text;
    const JsonValue* units = value.Member("units");
    ASSERT_NE(units, nullptr);
    ASSERT_EQ(units->items.size(), size_t(kUnits));
    const JsonValue& unit4 = units->items[3];
    EXPECT_EQ(unit4.Member("address")->number, 4);
    offline = offline || !unit4.Member("online")->boolean;
    ++parsed;
    usleep(5000);
  }
  EXPECT_GT(parsed, 300);
  EXPECT_TRUE(offline);
  log.Interrupt();
  EXPECT_EQ(log.Finish(kEndWaitMs).status, 0);
  JsonValue last;
  std::string error;
  ASSERT_TRUE(ParseJson(FileContents(status), last, error)) << error;
  const JsonValue& unit1 = last.Member("units")->items[0];
  EXPECT_EQ(unit1.Member("serial")->number, double(kFirstSerial));
  EXPECT_NE(unit1.Member("last_reading")->Member("resistance_ohm"), nullptr);
}

// promtool's verdict on a metrics file: empty when it accepts it.
std::string PromtoolProblems(const std::string& metrics) {
  const std::string report = metrics + ".check";
  const std::string command =
      std::string(ZV3_PROMTOOL) + " check metrics < '" + metrics + "' > '" + report + "' 2>&1";
  const int status = std::system(command.c_str());
  return status == 0 ? "" : "promtool failed:\n" + FileContents(report);
}

// The metrics file, as the textfile collector reads it: whole whenever a
// reader looks, accepted by promtool, and without values for a unit that
// has gone silent.
TEST_F(Zv3BusTest, ThePrometheusFileIsAlwaysWholeAndPromtoolAcceptsIt) {
  StartSim();
  const std::string metrics = sim->folder() + "/zv3.prom";
  Zv3Process log(Log({"--address", "1-3", "--interval", "0", "--prometheus", metrics}));
  const std::string port = ",port=\"" + sim->link() + "\"}";
  const std::string unit1 = "{address=\"1\",serial=\"" + Serial(1) + "\"" + port;
  const std::string unit2 = "{address=\"2\",serial=\"" + Serial(2) + "\"" + port;
  // Silent once it has been seen with its serial number.
  ASSERT_TRUE(PollUntil(
      [&] { return Contains(FileContents(metrics), "\nzv3_up" + unit2 + " 1\n"); }, kLineWaitMs));
  ASSERT_EQ(sim->Command("unit 2 silence on"), "ok");
  // From its first appearance on, every look finds it whole.
  std::string midway;
  for (int i = 0; i < 300; ++i) {
    const std::string text = FileContents(metrics);
    ASSERT_FALSE(text.empty()) << i;
    ASSERT_EQ(text.back(), '\n') << text;
    ASSERT_NE(text.find("\nzv3_log_start_time_seconds{port="), std::string::npos) << text;
    if (i == 100) midway = text;
    usleep(5000);
  }
  log.Interrupt();
  EXPECT_EQ(log.Finish(kEndWaitMs).status, 0);

  const std::string snapshot = sim->folder() + "/midway.prom";
  std::ofstream(snapshot) << midway;
  EXPECT_EQ(PromtoolProblems(snapshot), "");
  EXPECT_EQ(PromtoolProblems(metrics), "");
  const std::string text = FileContents(metrics);
  EXPECT_TRUE(Contains(text, "\nzv3_temperature_celsius" + unit1 + " ")) << text;
  EXPECT_TRUE(Contains(text, "\nzv3_up" + unit1 + " 1\n")) << text;
  EXPECT_FALSE(Contains(text, "\nzv3_temperature_celsius" + unit2)) << text;
  EXPECT_FALSE(Contains(text, "\nzv3_resistance_ohms" + unit2)) << text;
  EXPECT_TRUE(Contains(text, "\nzv3_up" + unit2 + " 0\n")) << text;
}

// One address of the line is a log of one, in its formats; its status
// names it by its serial number all the same.
TEST_F(Zv3BusTest, OneAddressIsALogOfOneWithItsStatus) {
  StartSim();
  const std::string status = sim->folder() + "/one.json";
  const ProgramResult log = RunZv3(Log({"--address", "2", "--count", "2", "--status", status}));
  EXPECT_EQ(log.status, 0) << log.err;
  const Strings lines = Lines(log.out);
  ASSERT_EQ(lines.size(), 2u) << log.out;
  for (const std::string& line : lines)
    EXPECT_TRUE(std::regex_match(line, std::regex(R"(\S+  \d+\.\d\d Ohm  -?\d+\.\d\d °C)")))
        << line;
  EXPECT_EQ(log.err, "2 readings, 0 missed.\n");
  JsonValue value;
  std::string error;
  ASSERT_TRUE(ParseJson(FileContents(status), value, error)) << error;
  const JsonValue& unit = value.Member("units")->items.at(0);
  EXPECT_EQ(unit.Member("address")->number, 2);
  EXPECT_EQ(unit.Member("serial")->number, double(kFirstSerial + 1));
  EXPECT_EQ(unit.Member("readings")->number, 2);
}

// A two-wire adapter that reads back what it sends: told without --echo,
// read through with it.
TEST_F(Zv3BusTest, AnAdapterThatEchoesIsToldAndReadThroughWithEcho) {
  StartSim({"--echo"});
  const ProgramResult plain = RunZv3({"info", "--port", sim->link(), "--address", "2"});
  EXPECT_EQ(plain.status, 1);
  EXPECT_NE(plain.err.find("the adapter echoes what it sends: use --echo"), std::string::npos)
      << plain.err;
  // The simulator's answer to the request that failed is still on its way
  // when the program ends; on a line it would be, too.
  usleep(kLineSettleUs);
  const ProgramResult log =
      RunZv3(Log({"--address", "1-8", "--echo", "--interval", "0", "--count", "2", "--csv"}));
  EXPECT_EQ(log.status, 0) << log.err;
  const Strings lines = Lines(log.out);
  ASSERT_EQ(lines.size(), size_t(1 + 2 * kUnits)) << log.out;
  for (size_t i = 1; i < lines.size(); ++i) {
    Row row;
    ASSERT_TRUE(ParseRow(lines[i], row)) << lines[i];
    EXPECT_TRUE(row.value) << lines[i];
  }
}

}  // namespace
