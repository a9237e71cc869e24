// Every fault the simulated transmitter can inject, against every
// Transmitter operation, over a real pseudo-terminal. For each case:
//   1. the result is a failure, never a success;
//   2. the outputs are untouched;
//   3. the failure is the fault's own (how soon it comes, the master's
//      budget tests tell on a clock of their own; bench/faults.sh measures it);
//   4. once the fault is cleared, the next request succeeds with fresh data.
// A reply followed by extra bytes is still a whole, correct reply: there the
// first check is that the data are right, and the fourth that the extra
// bytes do not spill into the next request. A hung-up line is the adapter
// pulled out and put back: it fails at once, and the port is opened again
// before the next request.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "link/modbus_master.h"
#include "sim/tests/sim_process.h"
#include "tests/support/stopwatch.h"
#include "transmitter/comm_settings.h"
#include "transmitter/registers.h"
#include "transmitter/sensor_catalogue.h"
#include "transmitter/transmitter.h"
#include "transmitter/transmitter_steps.h"

namespace {

constexpr uint32_t kRate = 19200;
constexpr uint8_t kEven = 2;
constexpr uint8_t kAddress = 1;
constexpr unsigned kRestartSilenceMs = 300;
constexpr unsigned kLateArrivalWaitMs = 700;  // the simulator's late replies come 500 ms late
constexpr unsigned kDribbleSettleMs = 100;    // the rest of the reply, sent at once when cleared
constexpr unsigned kReplugWaitMs = 200;       // for the terminal behind the link to be replaced

// What a read hands out, with a marker for "untouched".
struct Outputs {
  static constexpr uint16_t kMark = 0xBEEF;
  std::string identity = "untouched";
  uint16_t words[3] = {kMark, kMark, kMark};
  uint32_t number = 0xDEADBEEF;
  float singles[2] = {-1234.5f, -1234.5f};
  SensorTable table = {{-7, -7, -7, -7, -7, -7, -7, -7, -7, -7}};
};

bool Same(const Outputs& a, const Outputs& b) {
  return a.identity == b.identity && std::memcmp(a.words, b.words, sizeof a.words) == 0 &&
         a.number == b.number && std::memcmp(a.singles, b.singles, sizeof a.singles) == 0 &&
         std::memcmp(&a.table, &b.table, sizeof a.table) == 0;
}

bool Untouched(const Outputs& o) { return Same(o, Outputs()); }

struct Operation {
  const char* name;
  uint16_t firstRegister;  // where an injected exception hits it
  bool guarded;            // needs the unlock just before
  std::function<bool(Transmitter&, Outputs&)> run;
  // A change of the transmitter's state made while the fault is on, and
  // whether the outputs show it after the fault.
  const char* change;
  std::function<bool(const Outputs&)> fresh;
};

const SensorCatalogue& Catalogue() {
  static const SensorCatalogue catalogue;
  return catalogue;
}

std::vector<Operation> Operations() {
  const SensorType& pt100 = Catalogue().At(0);
  const ResistanceRange range = RangeOf(pt100);
  auto always = [](const Outputs&) { return true; };
  return {
      {"ReadIdentity", zv3::kIdentityRegister, false,
       [](Transmitter& t, Outputs& o) {
         const char* identity = t.ReadIdentity();
         if (identity != nullptr) o.identity = identity;
         return identity != nullptr;
       },
       "identity ZV3B", [](const Outputs& o) { return o.identity == "ZV3B"; }},
      {"ReadFirmwareVersion", zv3::kFirmwareRegister, false,
       [](Transmitter& t, Outputs& o) { return t.ReadFirmwareVersion(o.words[0]); }, "",
       [](const Outputs& o) { return o.words[0] == 0x0105; }},
      {"ReadSerialNumber", zv3::kSerialNumberRegister, false,
       [](Transmitter& t, Outputs& o) { return t.ReadSerialNumber(o.number); }, "",
       [](const Outputs& o) { return o.number == 23050017u; }},
      {"ReadMeasurement", zv3::kMeasurementRegister, false,
       [](Transmitter& t, Outputs& o) { return t.ReadMeasurement(o.singles[0], o.singles[1]); },
       "temperature 55",
       [](const Outputs& o) { return o.singles[0] > 54.9f && o.singles[0] < 55.1f; }},
      {"ReadCommSettings", zv3::kCommSettingsRegister, false,
       [](Transmitter& t, Outputs& o) {
         return t.ReadCommSettings(o.words[0], o.words[1], o.words[2]);
       },
       "", [](const Outputs& o) { return o.words[0] == 1 && o.words[1] == 4 && o.words[2] == 2; }},
      {"ReadFilter", zv3::kFilterRegister, false,
       [](Transmitter& t, Outputs& o) { return t.ReadFilter(o.words[0]); }, "set 256 9",
       [](const Outputs& o) { return o.words[0] == 9; }},
      {"ReadInputConfig", zv3::kInputConfigRegister, false,
       [](Transmitter& t, Outputs& o) { return t.ReadInputConfig(o.words[0], o.words[1]); },
       "set 773 2", [](const Outputs& o) { return o.words[0] == 6 && o.words[1] == 2; }},
      {"ReadSensorTable", zv3::kSensorTableRegister, false,
       [](Transmitter& t, Outputs& o) { return t.ReadSensorTable(o.table); }, "",
       [&pt100](const Outputs& o) {
         return std::memcmp(&o.table, &pt100.Table(), sizeof o.table) == 0;
       }},
      {"WriteAddress", zv3::kAddressRegister, false,
       [](Transmitter& t, Outputs&) { return t.WriteAddress(kAddress); }, "", always},
      {"WriteBaudIndex", zv3::kBaudIndexRegister, false,
       [](Transmitter& t, Outputs&) { return t.WriteBaudIndex(4); }, "", always},
      {"WriteParityIndex", zv3::kParityIndexRegister, false,
       [](Transmitter& t, Outputs&) { return t.WriteParityIndex(kEven); }, "", always},
      {"WriteFilter", zv3::kFilterRegister, false,
       [](Transmitter& t, Outputs&) { return t.WriteFilter(0); }, "", always},
      {"WriteSensorCode", zv3::kSensorCodeRegister, true,
       [&pt100](Transmitter& t, Outputs&) { return t.WriteSensorCode(uint16_t(pt100.Code())); }, "",
       always},
      {"WriteWiring", zv3::kWiringRegister, true,
       [](Transmitter& t, Outputs&) { return t.WriteWiring(1); }, "", always},
      {"WriteResistanceRange", zv3::kResistanceRangeRegister, true,
       [range](Transmitter& t, Outputs&) {
         return t.WriteResistanceRange(range.lower, range.upper);
       },
       "", always},
      {"WriteSensorTable", zv3::kSensorTableRegister, true,
       [&pt100](Transmitter& t, Outputs&) { return t.WriteSensorTable(pt100.Table()); }, "",
       always},
      {"Unlock", zv3::kUnlockRegister, false, [](Transmitter& t, Outputs&) { return t.Unlock(); },
       "", always},
  };
}

struct Fault {
  const char* name;
  // Control commands that switch it on; "restart" is the transmitter's own
  // restart command, sent over the line.
  std::vector<std::string> on;
  unsigned settleMs;  // after it is cleared, before the next request
  bool replyIsWhole;  // the reply is complete and correct (extra bytes after it)
  RequestFailure::Kind failure;
  bool reopen = false;  // the port has to be opened again afterwards
};

const Fault kFaults[] = {
    {"Silence", {"silence on"}, 0, false, RequestFailure::kNoAnswer},
    {"Delay", {"delay 600"}, kLateArrivalWaitMs, false, RequestFailure::kNoAnswer},
    {"CutReply", {"cut 6"}, 0, false, RequestFailure::kShortReply},
    {"WrongCrc", {"crc on"}, 0, false, RequestFailure::kCrcError},
    {"Exception", {"exception 4 REG"}, 0, false, RequestFailure::kException},
    {"LateReply", {"late 1"}, kLateArrivalWaitMs, false, RequestFailure::kNoAnswer},
    {"ExtraBytes", {"extra 3"}, 0, true, RequestFailure::kNone},
    {"RestartSilence", {"restart"}, kRestartSilenceMs + 100, false, RequestFailure::kNoAnswer},
    // A byte each 100 ms: each read's time-out would pass for it.
    {"Dribble", {"dribble 100"}, kDribbleSettleMs, false, RequestFailure::kShortReply},
    {"HangUp", {"hangup"}, kReplugWaitMs, false, RequestFailure::kPortGone, true},
};

struct Case {
  const Fault* fault;
  Operation operation;
};

std::vector<Case> Cases() {
  std::vector<Case> cases;
  for (const Fault& fault : kFaults) {
    for (const Operation& operation : Operations())
      cases.push_back({&fault, operation});
  }
  return cases;
}

class FaultMatrixTest : public ::testing::TestWithParam<Case> {
 protected:
  static void SetUpTestSuite() {
    sim = new SimProcess({"--filter", "0", "--restart-ms", std::to_string(kRestartSilenceMs)});
  }
  static void TearDownTestSuite() {
    delete sim;
    sim = nullptr;
  }
  void SetUp() override {
    ASSERT_TRUE(sim->ready());
    for (const char* command : {"clear", "temperature 21.5", "set 256 0", "set 773 1"}) {
      ASSERT_EQ(sim->Command(command), "ok");
    }
    OpenPort();
  }
  void OpenPort() {
    ASSERT_TRUE(transmitter.Open(sim->link().c_str()));
    transmitter.Configure(kRate, kEven, kAddress);
  }

  void SwitchOn(const Fault& fault, const Operation& operation) {
    for (std::string command : fault.on) {
      if (command == "restart") {
        transmitter.Restart();  // unanswered: the transmitter restarts
        continue;
      }
      const size_t at = command.find("REG");
      if (at != std::string::npos) command.replace(at, 3, std::to_string(operation.firstRegister));
      ASSERT_EQ(sim->Command(command), "ok") << command;
    }
  }

  static SimProcess* sim;
  Transmitter transmitter;
};

SimProcess* FaultMatrixTest::sim = nullptr;

TEST_P(FaultMatrixTest, FailsInTimeLeavesOutputsAndRecovers) {
  const Fault& fault = *GetParam().fault;
  const Operation& operation = GetParam().operation;
  // What a whole reply must carry: the same as without the fault.
  Outputs expected;
  if (fault.replyIsWhole && !operation.guarded) {
    ASSERT_TRUE(operation.run(transmitter, expected));
  }
  if (operation.guarded) {
    ASSERT_TRUE(transmitter.Unlock());
  }
  SwitchOn(fault, operation);

  Outputs outputs;
  const bool result = operation.run(transmitter, outputs);
  if (fault.replyIsWhole) {
    EXPECT_TRUE(result) << "a whole reply with extra bytes after it";
    EXPECT_TRUE(Same(outputs, expected));
  } else {
    EXPECT_FALSE(result);
    EXPECT_TRUE(Untouched(outputs));
  }
  EXPECT_EQ(transmitter.LastFailure().kind, fault.failure);

  // Cleared, and the transmitter's state changed meanwhile: the next request
  // gets the new state, not a reply that was meant for the faulty one.
  ASSERT_EQ(sim->Command("clear"), "ok");
  if (operation.change[0] != '\0') {
    ASSERT_EQ(sim->Command(operation.change), "ok");
  }
  if (fault.settleMs != 0) PauseMs(fault.settleMs);
  if (fault.reopen) OpenPort();
  if (operation.guarded) {
    ASSERT_TRUE(transmitter.Unlock());
  }
  Outputs after;
  EXPECT_TRUE(operation.run(transmitter, after));
  EXPECT_TRUE(operation.fresh(after));
  if (std::string(operation.change) == "identity ZV3B") sim->Command("identity");
}

INSTANTIATE_TEST_SUITE_P(AllFaults, FaultMatrixTest, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<Case>& info) {
                           return std::string(info.param.fault->name) + "_" +
                                  info.param.operation.name;
                         });

// The restart is never confirmed: the transmitter restarts before it
// answers. Under every fault it still fails in time, and once they are
// cleared it is carried out.
TEST(FaultMatrixRestartTest, RestartFailsInTimeUnderEveryFaultAndIsCarriedOutAfter) {
  SimProcess sim({"--restart-ms", "100"});
  ASSERT_TRUE(sim.ready());
  Transmitter transmitter;
  auto open = [&] {
    ASSERT_TRUE(transmitter.Open(sim.link().c_str()));
    transmitter.Configure(kRate, kEven, kAddress);
  };
  open();
  for (const Fault& fault : kFaults) {
    SCOPED_TRACE(fault.name);
    for (std::string command : fault.on) {
      if (command == "restart") continue;
      const size_t at = command.find("REG");
      if (at != std::string::npos) command.replace(at, 3, std::to_string(zv3::kRestartRegister));
      ASSERT_EQ(sim.Command(command), "ok");
    }
    EXPECT_FALSE(transmitter.Restart());
    ASSERT_EQ(sim.Command("clear"), "ok");
    PauseMs(kLateArrivalWaitMs);
    if (fault.reopen) open();
  }
  const size_t before = sim.LogLines().size();
  EXPECT_FALSE(transmitter.Restart());
  bool restarted = false;
  const std::vector<std::string> log = sim.LogLines();
  for (size_t i = before; i < log.size(); ++i)
    restarted |= LogField(log[i], "reason") == "restart";
  EXPECT_TRUE(restarted);
}

}  // namespace
