// zv3 scan with answers that come late: from a slow transmitter, and
// through an adapter that hands replies over late.
#include <gtest/gtest.h>

#include <string>

#include "cli/tests/zv3_program.h"
#include "tests/support/text_lines.h"

namespace {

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
    AwaitReceived(c.requests);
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

}  // namespace
