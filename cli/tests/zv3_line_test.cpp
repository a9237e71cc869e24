// zv3 processes one after another on a line with its wire time (the
// simulator paced at 1200 bit/s, where t3.5 is 32 ms): each process begins
// on a line whose past it has not heard.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "cli/tests/zv3_process.h"
#include "sim/tests/sim_process.h"
#include "tests/support/text_lines.h"

namespace {

using Args = std::vector<std::string>;

constexpr char kSlowRate[] = "1200";
// The sensor table's reply, 45 bytes at 1200 bit/s: 0.4 s on the wire.
const Args kLongRead = {"read", "--holding", "784", "20"};
constexpr int kLogWaitMs = 20000;
constexpr int kEndWaitMs = 60000;
constexpr int kPauseMs = 200;

class Zv3LineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    sim = std::make_unique<SimProcess>(Args{"--baud", kSlowRate, "--pace"});
    ASSERT_TRUE(sim->ready());
  }
  Args On(Args args) {
    args.insert(args.end(), {"--port", sim->link(), "--baud", kSlowRate});
    return args;
  }
  // Log lines whose "reason" is `reason`.
  size_t Logged(const std::string& reason) {
    size_t count = 0;
    for (const std::string& line : sim->LogLines())
      count += LogField(line, "reason") == reason;
    return count;
  }
  // Waits until the transmitter has begun its reply to a request for
  // `first` (function 3).
  bool ReplyBegun(uint16_t first) {
    return sim->AwaitLog(
        [first](const std::vector<std::string>& lines) {
          return std::any_of(lines.begin(), lines.end(), [first](const std::string& line) {
            return LogField(line, "dir") == "tx" && LogField(line, "function") == "3" &&
                   LogField(line, "first") == std::to_string(first);
          });
        },
        kLogWaitMs);
  }

  std::unique_ptr<SimProcess> sim;
};

// A process that sends at once after the one before ran into its last
// reply: the transmitter took the two for one frame and answered neither.
TEST_F(Zv3LineTest, BackToBackCommandsAllGetTheirAnswers) {
  constexpr int kRuns = 20;
  for (int run = 0; run < kRuns; ++run) {
    const ProgramResult info = RunZv3(On({"info"}));
    ASSERT_EQ(info.status, 0) << "run " << run << ": " << info.err;
    EXPECT_TRUE(Contains(info.out, "Identity:          ZV3\n")) << info.out;
  }
  EXPECT_EQ(Logged("merged"), 0u);
}

// A program killed while its reply is on the line leaves the rest of that
// reply to the next one, which must neither take it for its own nor send
// into it.
TEST_F(Zv3LineTest, AReplyLeftByAKilledProgramIsNotTakenForTheNextOnes) {
  const ProgramResult alone = RunZv3(On({"read", "--input", "0", "4"}));
  ASSERT_EQ(alone.status, 0) << alone.err;

  // Well after the last reply, so that only the kill is tried here.
  std::this_thread::sleep_for(std::chrono::milliseconds(kPauseMs));
  Zv3Process killed(On(kLongRead));
  ASSERT_TRUE(ReplyBegun(784));
  killed.Kill();
  const ProgramResult next = RunZv3(On({"read", "--input", "0", "4"}));
  EXPECT_EQ(next.status, 0) << next.err;
  EXPECT_EQ(next.out, alone.out);
  EXPECT_EQ(killed.Finish(kEndWaitMs).status, -1);  // it was killed, not done
  // The next request came after the reply, as a frame of its own.
  EXPECT_EQ(Logged("merged"), 0u);
}

}  // namespace
