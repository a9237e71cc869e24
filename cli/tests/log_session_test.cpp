// The session of zv3 log as its outputs see it, against the simulator:
// who is told what, in which order, and what an output's end does to the
// summary and the exit status.
#include "log/log_session.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "cli/connection.h"
#include "cli/log_link.h"
#include "sim/tests/sim_process.h"

namespace {

using Args = std::vector<std::string>;
using Events = std::vector<std::string>;

// The simulator numbers its units from this serial: unit 1 has 23050001 and unit 2 has 23050002.
constexpr uint32_t kFirstSerial = 23050001;

std::string UnitText(const BusUnit& unit) {
  return std::to_string(unit.Address()) + " " +
         (unit.serial ? std::to_string(*unit.serial) : std::string("-"));
}

// Writes down what it is told, as "NAME: logged 1 23050001".
class FakeOutput : public LogOutput {
 public:
  // The events list is shared by reference, so the entries of several outputs stand in the order
  // of the calls. That is what the tests compare.
  FakeOutput(std::string name, bool needsSerials, Events& events, LogOutputEnd end = {})
      : name(std::move(name)), needsSerials(needsSerials), events(events), end(std::move(end)) {}

  bool NeedsSerials() const override { return needsSerials; }
  void Identified(const BusUnit& unit, const ReadUnitInfo& readInfo) override {
    Tell("identified " + UnitText(unit));
    // readInfo is called only on request and at once, within this call; otherwise info stays
    // empty.
    if (askInfo) info = readInfo();
  }
  void Logged(const LogReading& reading) override {
    // The entry has to name the same address as the reading's unit. A mismatch or a missing name
    // adds "unnamed", so a plain "logged 1 23050001" in an expected list proves the naming too.
    const bool named = reading.entry.unit && reading.entry.unit->address == reading.unit.Address();
    Tell("logged " + UnitText(reading.unit) + (named ? "" : " unnamed") +
         (reading.entry.reading ? "" : " missed"));
  }
  void RoundEnded(const std::vector<BusUnit>& units, const LogClock&) override {
    Tell("round of " + std::to_string(units.size()));
  }
  LogOutputEnd Ended(const std::vector<BusUnit>&, const LogClock&) override {
    Tell("ended");
    return end;
  }

  bool askInfo = false;
  std::optional<UnitInfo> info;

 private:
  void Tell(const std::string& event) { events.push_back(name + ": " + event); }

  std::string name;
  bool needsSerials;
  Events& events;
  LogOutputEnd end;
};

class LogSessionTest : public ::testing::Test {
 protected:
  // Starts a simulator of two units and opens its link as the port. An interval of 0 lets the
  // rounds follow without a wait.
  void SetUp() override {
    sim = std::make_unique<SimProcess>(
        Args{"--units", "2", "--serial", std::to_string(kFirstSerial)});
    ASSERT_TRUE(sim->ready());
    link.port = sim->link();
    options.port = link.port;
    options.intervalMs = 0;
    ASSERT_TRUE(transmitter.Open(link.port.c_str()));
    ASSERT_TRUE(ConfigureLink(transmitter, link));
  }
  // The vector holds pointers, so the reference stays good when more outputs are added, until
  // outputs is cleared. It lets a test set askInfo before Run and read info afterwards.
  FakeOutput& Add(std::unique_ptr<FakeOutput> output) {
    outputs.push_back(std::move(output));
    return static_cast<FakeOutput&>(*outputs.back());
  }
  // The session of `addresses`, none of them identified yet.
  LogResult Run(const std::vector<uint8_t>& addresses) {
    // More than one address makes the log a bus.
    options.bus = addresses.size() > 1;
    OptionsLogLink logLink(transmitter, link, catalogue);
    return RunLogSession(options, logLink, outputs, transmitter, addresses, false,
                         [this](const std::string& message) { told.push_back(message); });
  }

  std::unique_ptr<SimProcess> sim;
  LinkOptions link;
  LogSessionOptions options;
  SensorCatalogue catalogue;
  Transmitter transmitter;
  LogOutputs outputs;
  Events events;
  std::vector<std::string> told;
};

TEST_F(LogSessionTest, TellsEachOutputOfEveryReadingRoundAndTheEndInTheTablesOrder) {
  // The count is of rounds: 2 with two units gives four readings. Each unit is identified right
  // before its first reading and not again in the second round. For each event the outputs are
  // told in the order they were added.
  options.count = 2;
  Add(std::make_unique<FakeOutput>("a", true, events));
  Add(std::make_unique<FakeOutput>("b", false, events));
  EXPECT_EQ(Run({1, 2}), LogResult::kLogged);
  const Events told = {
      "a: identified 1 23050001",
      "b: identified 1 23050001",
      "a: logged 1 23050001",
      "b: logged 1 23050001",
      "a: identified 2 23050002",
      "b: identified 2 23050002",
      "a: logged 2 23050002",
      "b: logged 2 23050002",
      "a: round of 2",
      "b: round of 2",
      "a: logged 1 23050001",
      "b: logged 1 23050001",
      "a: logged 2 23050002",
      "b: logged 2 23050002",
      "a: round of 2",
      "b: round of 2",
      "a: ended",
      "b: ended",
  };
  EXPECT_EQ(events, told);
}

// The serial number is read when some output names units by it, and then
// every output has it; the reading is named by its unit on a log of one too.
TEST_F(LogSessionTest, ReadsSerialNumbersOnlyForAnOutputThatNeedsThem) {
  struct Case {
    std::vector<bool> needs;
    Events told;
  };
  const Case cases[] = {
      {{false}, {"0: identified 1 -", "0: logged 1 -", "0: round of 1", "0: ended"}},
      {{false, true},
       {"0: identified 1 23050001", "1: identified 1 23050001", "0: logged 1 23050001",
        "1: logged 1 23050001", "0: round of 1", "1: round of 1", "0: ended", "1: ended"}},
  };
  for (const Case& c : cases) {
    // The fixture serves both cases, so the events and outputs of the first must go before the
    // second adds its own; told is cleared at the end for the same reason.
    events.clear();
    outputs.clear();
    for (size_t i = 0; i < c.needs.size(); ++i)
      Add(std::make_unique<FakeOutput>(std::to_string(i), c.needs[i], events));
    options.count = 1;
    EXPECT_EQ(Run({1}), LogResult::kLogged);
    EXPECT_EQ(events, c.told);
    EXPECT_EQ(told, std::vector<std::string>{"the transmitter on " + link.port + " answers"});
    told.clear();
  }
}

TEST_F(LogSessionTest, ReadsTheInfoOfAUnitForTheOutputThatAsks) {
  options.count = 1;
  FakeOutput& output = Add(std::make_unique<FakeOutput>("a", true, events));
  output.askInfo = true;
  EXPECT_EQ(Run({1}), LogResult::kLogged);
  // An ASSERT, since the lines below reach into info, which is empty if readInfo was never called.
  ASSERT_TRUE(output.info);
  EXPECT_FALSE(output.info->firmware.empty());
  EXPECT_EQ(output.info->json.front(), '{');
  EXPECT_NE(output.info->json.find(std::to_string(kFirstSerial)), std::string::npos)
      << output.info->json;
}

// What the outputs give at the end follows the counts, in their order; one
// that lost readings gives the log their exit status.
TEST_F(LogSessionTest, EndsWithTheOutputsSummariesAndTheirLostReadings) {
  options.count = 2;
  Add(std::make_unique<FakeOutput>("a", false, events, LogOutputEnd{", a's part", false}));
  Add(std::make_unique<FakeOutput>("b", false, events, LogOutputEnd{"; b's part", true}));
  // Captures standard error around the session alone, as the summary is written there.
  testing::internal::CaptureStderr();
  const LogResult result = Run({1});
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_EQ(result, LogResult::kReadingsLost);
  // The texts are appended as they are, each with its own separator, a comma or a semicolon, and
  // the full stop comes after the last. Only b lost readings, which is enough for kReadingsLost.
  EXPECT_NE(said.find("2 readings, 0 missed, a's part; b's part.\n"), std::string::npos) << said;
}

}  // namespace
