// The outputs of zv3 log as the table starts them: which are asked for,
// which of them name units by their serial numbers, and a file of one
// that cannot be written refused before any of them starts.
#include "log/log_outputs.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "tests/support/scratch_folder.h"

namespace {

using LogOutputsTest = ScratchFolder;

TEST_F(LogOutputsTest, StartTheOutputsAskedForAndTellWhichNeedSerialNumbers) {
  struct Case {
    bool status, prometheus;
    bool units;  // a log of several
    size_t started;
    bool needsSerials;
  };
  const Case cases[] = {
      {false, false, false, 1, false}, {false, false, true, 1, true}, {true, false, false, 2, true},
      {false, true, false, 2, true},   {true, true, true, 3, true},
  };
  for (const Case& c : cases) {
    LogOutputOptions options;
    if (c.status) options.file.status = In("status.json");
    if (c.prometheus) options.file.prometheus = In("zv3.prom");
    const std::string port = "/dev/ttyUSB0";
    const LogOutputSetup setup = {
        options, port, {LogFormat::kCsv, c.units}, Recorder(), std::chrono::system_clock::now()};
    LogOutputs outputs;
    ASSERT_EQ(StartLogOutputs(setup, outputs), LogStartFault::kNone);
    EXPECT_EQ(outputs.size(), c.started);
    EXPECT_EQ(NeedSerials(outputs), c.needsSerials) << c.status << c.prometheus << c.units;
  }
  EXPECT_EQ(told, std::vector<std::string>{});
}

// The files of all rows are checked together before any opens; a file of
// an output that cannot be replaced stops those after it.
TEST_F(LogOutputsTest, RefuseFilesThatCannotBeWrittenAndStartNone) {
  WriteAll(In("ca.pem"), "a CA\n");
  struct Case {
    std::string output, status, ca;
    std::string told;  // its end
  };
  const Case cases[] = {
      {"bench.csv", "bench.csv", "", " name the same file"},
      {"", "ca.pem", "ca.pem", "would replace the file of --mqtt-ca " + In("ca.pem")},
      {"bench.csv", "gone/status.json", "",
       In("gone/status.json") + ": " /* the system's reason follows */},
  };
  for (const Case& c : cases) {
    fs::remove(In("bench.csv"));
    told.clear();
    LogOutputOptions options;
    if (!c.output.empty()) options.file.output = In(c.output);
    options.file.status = In(c.status);
    if (!c.ca.empty()) options.mqtt.ca = In(c.ca);
    const std::string port = "/dev/ttyUSB0";
    const LogOutputSetup setup = {
        options, port, {LogFormat::kCsv, false}, Recorder(), std::chrono::system_clock::now()};
    LogOutputs outputs;
    EXPECT_EQ(StartLogOutputs(setup, outputs), LogStartFault::kUnusable) << c.status;
    EXPECT_TRUE(outputs.empty());
    ASSERT_EQ(told.size(), 1u) << c.status;
    EXPECT_NE(told[0].find(c.told), std::string::npos) << told[0];
    // Checked together: the log's file is not made when another is refused.
    if (c.status == c.output) {
      EXPECT_FALSE(fs::exists(In("bench.csv")));
    }
  }
}

}  // namespace
