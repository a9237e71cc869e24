// zv3 set and write stopped by a signal while they write, against the
// paced simulator at 1200 bit/s, where each request takes a tenth of a
// second or more: a stop is sent when the simulator's log shows a given
// request, at each request of the run in turn. Whatever the moment, a
// setting is written whole or not at all, and the report names exactly
// what was written.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

#include "cli/tests/zv3_process.h"
#include "readings/json_reader.h"
#include "sim/tests/sim_process.h"
#include "tests/support/text_lines.h"

namespace {

using Args = std::vector<std::string>;
using Strings = std::vector<std::string>;

constexpr int kEndWaitMs = 120000;
constexpr int kLogWaitMs = 60000;
// Runs at once, each with its simulator: the cases take seconds each.
constexpr size_t kParallelRuns = 4;

const Args kSimArgs = {"--pace", "--baud", "1200"};
const Args kChanges = {"--wiring",      "4", "--sensor", "ni1000-6180", "--filter", "3",
                       "--new-address", "9", "--restart"};
// What the run reports as written, in its order, and the registers each
// change writes: the unlock first where there is one, the restart last.
struct Change {
  const char* label;
  const char* text;
  Strings writes;
};
const Change kWritten[] = {
    {"wiring", "wiring Čtyřdrát", {"1028", "773", "1040"}},
    {"sensor", "sensor Ni 1000 (6180)", {"1028", "768", "784", "772"}},
    {"filter", "filter 3 s", {"256"}},
    {"address", "address 9", {"512", "1040"}},
};
constexpr char kOldSensor[] = "Pt 100 (3850)";
constexpr char kNewSensor[] = "Ni 1000 (6180)";

// The requests among the lines of a simulator's log.
Strings Requests(const Strings& log) {
  Strings lines;
  for (const std::string& line : log) {
    if (LogField(line, "dir") == "rx") lines.push_back(line);
  }
  return lines;
}

Strings RxLines(const SimProcess& sim) { return Requests(sim.LogLines()); }

// The first register of every write the simulator received.
Strings WritesReceived(const SimProcess& sim) {
  Strings writes;
  for (const std::string& line : RxLines(sim)) {
    const std::string function = LogField(line, "function");
    if (function == "6" || function == "16") writes.push_back(LogField(line, "first"));
  }
  return writes;
}

// A run of zv3 against its own simulator, stopped by `signal` once the
// simulator has received `requests` requests (never when 0).
struct StoppedRun {
  size_t requests = 0;
  int signal = SIGINT;
  int stops = 1;  // signals sent, 50 ms apart
  Args command = {"set"};
  Args simFaults;  // more options of the simulator
  bool interruptIgnored = false;

  bool started = false;
  ProgramResult result;
  Strings received;  // the simulator's log of each request
  Strings writes;
  std::string sensorAfter;  // as zv3 info reads it at the address the run left

  void Run() {
    Args simArgs = kSimArgs;
    simArgs.insert(simArgs.end(), simFaults.begin(), simFaults.end());
    SimProcess sim(simArgs);
    if (!sim.ready()) return;
    Args args = command;
    args.insert(args.end(), {"--port", sim.link(), "--baud", "1200"});
    if (command == Args{"set"}) args.insert(args.end(), kChanges.begin(), kChanges.end());
    Zv3Process zv3(args, false, interruptIgnored);
    if (requests > 0) {
      const auto arrived = [this](const Strings& log) { return Requests(log).size() >= requests; };
      if (!sim.AwaitLog(arrived, kLogWaitMs)) return;
      for (int i = 0; i < stops; ++i) {
        if (i > 0) std::this_thread::sleep_for(std::chrono::milliseconds(50));
        zv3.Signal(signal);
      }
    }
    started = true;
    result = zv3.Finish(kEndWaitMs);
    received = RxLines(sim);
    writes = WritesReceived(sim);
    const bool moved = Contains(result.out, "Restarted;");
    const ProgramResult info = RunZv3(
        {"info", "--port", sim.link(), "--baud", "1200", "--address", moved ? "9" : "1", "--json"});
    JsonValue report;
    std::string why;
    if (ParseJson(info.out, report, why) && report.Member("sensor") != nullptr) {
      sensorAfter = report.Member("sensor")->text;
    }
  }
};

void RunAll(std::vector<StoppedRun>& runs) {
  for (size_t from = 0; from < runs.size(); from += kParallelRuns) {
    std::vector<std::thread> threads;
    for (size_t i = from; i < std::min(runs.size(), from + kParallelRuns); ++i)
      threads.emplace_back([&runs, i] { runs[i].Run(); });
    for (std::thread& thread : threads)
      thread.join();
  }
}

// The changes a run reports as written ("Wrote X."), and the rest
// ("Not written: ...").
Strings Wrote(const std::string& out) {
  Strings wrote;
  for (const std::string& line : Lines(out)) {
    if (line.rfind("Wrote ", 0) == 0) wrote.push_back(line.substr(6, line.size() - 7));
  }
  return wrote;
}

// Whether `run` left the transmitter with whole settings and said so,
// naming `cause`.
void ExpectWholeAndTold(const StoppedRun& run, const std::string& cause = "Ctrl-C") {
  SCOPED_TRACE("stopped at request " + std::to_string(run.requests) + "\n" + run.result.out +
               run.result.err);
  ASSERT_TRUE(run.started);
  const Strings wrote = Wrote(run.result.out);
  ASSERT_LE(wrote.size(), std::size(kWritten));
  Strings expectedWrites, notWritten;
  for (size_t i = 0; i < std::size(kWritten); ++i) {
    if (i < wrote.size()) {
      EXPECT_EQ(wrote[i], kWritten[i].text);
      expectedWrites.insert(expectedWrites.end(), kWritten[i].writes.begin(),
                            kWritten[i].writes.end());
    } else {
      notWritten.push_back(kWritten[i].text);
    }
  }
  // Whole groups reached the transmitter, and only those.
  EXPECT_EQ(run.writes, expectedWrites);
  const bool sensorWritten = wrote.size() >= 2;
  EXPECT_EQ(run.sensorAfter, sensorWritten ? kNewSensor : kOldSensor);

  if (wrote.empty()) {
    EXPECT_EQ(run.result.status, 130);
    EXPECT_TRUE(
        Contains(run.result.err, "zv3: stopped by " + cause + " before any change was sent"));
  } else if (wrote.size() < std::size(kWritten)) {
    EXPECT_EQ(run.result.status, 4);
    EXPECT_TRUE(Contains(run.result.err, "zv3: stopped by " + cause + " after the " +
                                             std::string(kWritten[wrote.size() - 1].label) +
                                             " change; no later change was sent"));
    EXPECT_TRUE(Contains(run.result.out, "Read back as written: "));
    std::string list;
    for (const std::string& text : notWritten)
      list += (list.empty() ? "" : ", ") + text;
    EXPECT_TRUE(Contains(run.result.out, "Not written: " + list + ".\n"));
    EXPECT_TRUE(Contains(run.result.out,
                         "The transmitter now holds: wiring Čtyřdrát, sensor " + run.sensorAfter));
  } else {
    // Stopped in the last group, which was finished: nothing is left.
    EXPECT_EQ(run.result.status, 0);
    EXPECT_FALSE(Contains(run.result.out, "Not written"));
  }
}

class SetStopTest : public ::testing::Test {
 protected:
  // A run that nothing stops: the requests a run sends, in order.
  static void SetUpTestSuite() {
    whole = new StoppedRun;
    whole->Run();
  }
  static void TearDownTestSuite() { delete whole; }
  void SetUp() override {
    ASSERT_TRUE(whole->started);
    ASSERT_EQ(whole->result.status, 0) << whole->result.err;
  }
  // How many requests the run has sent once it has sent the `nth` write of
  // register `first`.
  static size_t RequestsTo(const std::string& first, int nth) {
    for (size_t i = 0; i < whole->received.size(); ++i) {
      const std::string& line = whole->received[i];
      const std::string function = LogField(line, "function");
      if ((function == "6" || function == "16") && LogField(line, "first") == first && --nth == 0) {
        return i + 1;
      }
    }
    return 0;
  }
  static size_t SensorUnlock() { return RequestsTo("1028", 2); }

  static StoppedRun* whole;
};
StoppedRun* SetStopTest::whole = nullptr;

TEST_F(SetStopTest, AStopAtAnyRequestLeavesEverySettingWholeAndTellsWhatWasWritten) {
  ExpectWholeAndTold(*whole);
  // Every request up to the first of the last group, and one more: any
  // later stop finds that group begun, and it is finished.
  const size_t lastGroupAt = RequestsTo("512", 1);
  ASSERT_GT(lastGroupAt, 0u);
  std::vector<StoppedRun> runs(lastGroupAt + 1);
  for (size_t i = 0; i < runs.size(); ++i)
    runs[i].requests = i + 1;
  RunAll(runs);
  for (const StoppedRun& run : runs)
    ExpectWholeAndTold(run);
}

TEST_F(SetStopTest, MoreStopsDuringAGroupAreToldOnceAndCutNothing) {
  std::vector<StoppedRun> runs(2);
  runs[0].requests = runs[1].requests = SensorUnlock();
  runs[0].stops = 3;
  runs[1].signal = SIGTERM;
  RunAll(runs);
  ExpectWholeAndTold(runs[0]);
  EXPECT_EQ(Count(runs[0].result.err,
                  "zv3: finishing the sensor change before stopping, so that "
                  "no setting is left half-written: about "),
            1u)
      << runs[0].result.err;
  EXPECT_TRUE(Contains(runs[0].result.err, " s at 1200 bit/s\n")) << runs[0].result.err;
  ExpectWholeAndTold(runs[1], "SIGTERM");
  EXPECT_EQ(Wrote(runs[1].result.out).size(), 2u);
}

// A background job of a script is started with Ctrl-C ignored: the Ctrl-C
// meant for the script's foreground leaves it be.
TEST_F(SetStopTest, ARunStartedWithCtrlCIgnoredGoesOnToItsEnd) {
  StoppedRun run;
  run.requests = SensorUnlock();
  run.interruptIgnored = true;
  run.Run();
  ExpectWholeAndTold(run);
  EXPECT_EQ(run.result.status, 0) << run.result.err;
}

// The unlock and the write after it are one: a stop during the unlock waits
// for the write; one during the connection stops before anything is sent.
TEST(WriteStopTest, AStopWaitsForTheWriteAfterItsUnlock) {
  struct Case {
    size_t requests;  // the identity, then the unlock
    int status;
    const char* says;
    Strings writes;
  };
  const Case cases[] = {
      {1, 130, "zv3: stopped by Ctrl-C before anything was written", {}},
      {2, 0, "Wrote registers 768-771: 17000 17001 17002 17003.", {"1028", "768"}},
  };
  std::vector<StoppedRun> runs(std::size(cases));
  for (size_t i = 0; i < runs.size(); ++i) {
    runs[i].requests = cases[i].requests;
    runs[i].command = {"write", "--unlock", "768", "17000", "17001", "17002", "17003"};
    // Late replies: the stop comes before the identity's answer, however
    // busy the machine.
    runs[i].simFaults = {"--delay", "200"};
  }
  RunAll(runs);
  for (size_t i = 0; i < runs.size(); ++i) {
    SCOPED_TRACE(cases[i].requests);
    EXPECT_EQ(runs[i].result.status, cases[i].status) << runs[i].result.err;
    EXPECT_TRUE(Contains(runs[i].result.out + runs[i].result.err, cases[i].says))
        << runs[i].result.out << runs[i].result.err;
    EXPECT_EQ(runs[i].writes, cases[i].writes);
  }
}

}  // namespace
