// zv3 through a relay that alters the simulator's replies: a reply that is
// not its request's is refused and told, and a log logs a miss for it
// rather than another request's values.
#include <gtest/gtest.h>

#include <regex>

#include "cli/tests/rewriting_relay.h"
#include "cli/tests/zv3_process.h"
#include "sim/tests/sim_process.h"
#include "tests/support/text_lines.h"

namespace {

using Args = std::vector<std::string>;
using Strings = std::vector<std::string>;

// The relay's hops on a loaded machine: far beyond the reply's own time.
constexpr char kTimeoutMs[] = "1000";
constexpr uint16_t kMeasurementRegister = 32;
constexpr size_t kNoChange = SIZE_MAX;
const std::string kStray = "a reply that is not this request's ";

uint16_t FirstRegister(const Bytes& request) { return uint16_t(request[2] << 8 | request[3]); }

// The replies to reads of the measurement with the byte at `at` set to
// `value`; the others as they are.
RewritingRelay::Rewrite ChangeMeasurements(size_t at, uint8_t value) {
  return [at, value](const Bytes& request, const Bytes& reply) {
    if (reply.empty() || at == kNoChange || FirstRegister(request) != kMeasurementRegister)
      return reply;
    return WithByte(reply, at, value);
  };
}

TEST(Zv3StrayTest, ReadRefusesAReplyThatIsNotItsRequests) {
  struct Case {
    const char* name;
    size_t at;
    uint8_t value;
    std::string told;  // empty: the read succeeds
  };
  const Case cases[] = {
      {"as it is", kNoChange, 0, ""},
      {"another address", 0, 2, "(address 2, function 4)"},
      {"another function", 1, 3, "(address 1, function 3)"},
      {"a byte count of 0xFF", 2, 0xFF, "(address 1, function 4)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SimProcess sim;
    ASSERT_TRUE(sim.ready());
    RewritingRelay relay(sim.link(), ChangeMeasurements(c.at, c.value));
    ASSERT_TRUE(relay.ok());
    const ProgramResult read =
        RunZv3({"read", "--port", relay.link(), "--timeout", kTimeoutMs, "--input", "32", "4"});
    if (c.told.empty()) {
      EXPECT_EQ(read.status, 0) << read.err;
      EXPECT_EQ(Lines(read.out).size(), 5u) << read.out;
      continue;
    }
    EXPECT_EQ(read.status, 1);
    EXPECT_EQ(read.out, "");
    EXPECT_TRUE(std::regex_match(
        read.err,
        std::regex("zv3: the read of input registers .* failed: " +
                   std::regex_replace(kStray + c.told, std::regex(R"([()])"), R"(\$&)") + "\n")))
        << read.err;
  }
}

// A log of one whose every reply names another unit: it waits, telling
// why, and logs misses, never values.
TEST(Zv3StrayTest, ALogOfOneLogsRepliesOfAnotherAddressAsMissed) {
  SimProcess sim;
  ASSERT_TRUE(sim.ready());
  RewritingRelay relay(sim.link(), [](const Bytes&, const Bytes& reply) {
    return reply.empty() ? reply : WithByte(reply, 0, 2);
  });
  ASSERT_TRUE(relay.ok());
  const ProgramResult log = RunZv3({"log", "--port", relay.link(), "--timeout", kTimeoutMs,
                                    "--interval", "0.1", "--count", "3", "--csv"});
  EXPECT_EQ(log.status, 1);
  const Strings lines = Lines(log.out);
  ASSERT_EQ(lines.size(), 4u) << log.out;
  for (size_t i = 1; i < lines.size(); ++i)
    EXPECT_TRUE(std::regex_match(lines[i], std::regex(R"([^,]+,,missed,,missed)"))) << lines[i];
  EXPECT_EQ(log.err, "zv3: no valid answer yet on " + relay.link() +
                         " at 19200 bit/s, Even parity, address 1: " + kStray +
                         "(address 2, function 4); logging missed readings until the "
                         "transmitter answers\n3 readings, 3 missed.\n");
}

// Each reading answered with the reply to the reading before, as when
// every reply comes late: on a bus of two, each unit gets the other's (of
// another temperature). No line takes one unit's values for the other's;
// the strays are counted.
TEST(Zv3StrayTest, ABusLogGivenTheOtherUnitsReadingsLogsMissesAndCountsStrays) {
  SimProcess sim({"--units", "2", "--serial", "23050010", "--fault", "unit 2 temperature 50"});
  ASSERT_TRUE(sim.ready());
  Bytes previous;
  RewritingRelay relay(sim.link(), [&previous](const Bytes& request, const Bytes& reply) {
    if (FirstRegister(request) != kMeasurementRegister) return reply;
    Bytes given = previous;
    previous = reply;
    return given;
  });
  ASSERT_TRUE(relay.ok());
  const ProgramResult log =
      RunZv3({"log", "--port", relay.link(), "--timeout", kTimeoutMs, "--address", "1,2",
              "--interval", "0.1", "--count", "4", "--csv"});
  EXPECT_EQ(log.status, 1) << log.err;
  const Strings lines = Lines(log.out);
  ASSERT_EQ(lines.size(), 9u) << log.out;
  for (size_t i = 1; i < lines.size(); ++i) {
    EXPECT_TRUE(std::regex_match(lines[i],
                                 std::regex(R"([^,]+,[12],230500(10|11),,(missed|offline),,\w+)")))
        << lines[i];
  }
  // Both units' rows of the health table count strays.
  for (const char* address : {"1", "2"}) {
    const std::regex row(std::string("(^|\n)") + address +
                         R"( +230500\d\d +4 +4 +\d+ +0 +0 +0 +[1-9]\d* +)");
    EXPECT_TRUE(std::regex_search(log.err, row)) << log.err;
  }
  EXPECT_TRUE(std::regex_search(log.err, std::regex(" exception  stray  longest outage")))
      << log.err;
}

}  // namespace
