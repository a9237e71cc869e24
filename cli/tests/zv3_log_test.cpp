// zv3 log: its readings, its waits for a transmitter that does not answer
// yet, faults, misses, a port that goes and comes back, and its machine
// readable output.
#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>
#include <regex>
#include <string>

#include "cli/tests/zv3_program.h"
#include "tests/support/text_lines.h"

namespace {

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

// A service's log, its options in a file.
TEST_F(Zv3ProgramTest, LogTakesItsOptionsFromAConfigFile) {
  StartSim();
  const std::string file =
      ::testing::TempDir() + "zv3_log_config_" + std::to_string(getpid()) + ".conf";
  std::ofstream(file, std::ios::binary)
      << "# two readings\ninterval = 0.2\ncount = 2\njsonl = true\n";
  const ProgramResult log = Zv3("log", {"--config", file});
  EXPECT_EQ(log.status, 0) << log.err;
  const Strings lines = Lines(log.out);
  ASSERT_EQ(lines.size(), 2u) << log.out;
  EXPECT_EQ(lines[0].rfind("{\"time\": ", 0), 0u) << lines[0];
  EXPECT_EQ(log.err, "2 readings, 0 missed.\n");

  std::ofstream(file, std::ios::binary) << "count = 2\ncount = 3\n";
  const ProgramResult bad = Zv3("log", {"--config", file});
  EXPECT_EQ(bad.status, 2);
  EXPECT_EQ(bad.err, "zv3: " + file + ":2: --count is given twice\n");
  EXPECT_EQ(bad.out, "");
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

}  // namespace
