// zv3 scan for one transmitter: at settings unknown, past a device that
// is not a ZV3, its progress on a terminal, and Ctrl-C.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <string>

#include "cli/tests/zv3_program.h"
#include "tests/support/text_lines.h"

namespace {

// The transmitter sits at the sixth setting tried, so the scan must go through five whole settings
// unanswered, then stop as soon as address 200 answers.
TEST_F(Zv3ProgramTest, ScanFindsATransmitterAtUnknownSettings) {
  StartSim({"--line-check", "--baud", "38400", "--parity", "odd", "--address", "200"});
  Zv3Process scan(On("scan"));
  const ProgramResult found = scan.Finish(kScanWaitMs);
  EXPECT_EQ(found.status, 0) << found.err;
  EXPECT_EQ(found.out,
            "Found a ZV3 at 38400 bit/s, Odd parity, address 200.\nConnect with: --port " +
                sim->link() + " --baud 38400 --parity odd --address 200\n");
  const Strings lines = Lines(found.err);
  // The estimate covers 8 * 4 * 247 = 7904 tries. Each rate goes through all four parities before
  // the next rate, and no line follows the setting that answered.
  EXPECT_EQ(lines, (Strings{"Scanning " + sim->link() +
                                ": 8 rates, 4 parities, 247 addresses each; about 8 min 24 s "
                                "if none answers.",
                            "Trying 19200 bit/s, Even parity, addresses 1-247.",
                            "Trying 19200 bit/s, Odd parity, addresses 1-247.",
                            "Trying 19200 bit/s, None parity, addresses 1-247.",
                            "Trying 19200 bit/s, Mark parity, addresses 1-247.",
                            "Trying 38400 bit/s, Even parity, addresses 1-247.",
                            "Trying 38400 bit/s, Odd parity, addresses 1-247."}));
  // One identity request per try, and the one answered asked again.
  AwaitReceived(5u * 247 + 200 + 1);
  const Strings received = Received();
  // Five settings of 247 addresses, 200 tries at the sixth and one repeat make 1436 requests.
  EXPECT_EQ(received.size(), 5u * 247 + 200 + 1);
  EXPECT_EQ(std::count(received.begin(), received.end(), "4:0"), long(received.size()));
  int answers = 0;
  for (const std::string& line : sim->LogLines())
    answers += LogField(line, "dir") == "tx";
  // One answer to the try and one to the repeat. Address 200 was also asked at the five earlier
  // settings, so a reply at a wrong setting would raise this count.
  EXPECT_EQ(answers, 2);

  // Run after the counts above, as its own requests would add to the log.
  EXPECT_EQ(Zv3("info", {"--baud", "38400", "--parity", "odd", "--address", "200"}).status, 0);
}

// A device with another identity is told on stderr only, and the scan goes on to address 247 and
// ends with status 1.
TEST_F(Zv3ProgramTest, ScanPassesOverADeviceThatIsNotAZv3) {
  StartSim({"--identity", "ZV4", "--address", "3"});
  const ProgramResult scan = Zv3("scan", {"--baud", "19200", "--parity", "even"});
  EXPECT_EQ(scan.status, 1);
  EXPECT_EQ(scan.out, "");
  EXPECT_TRUE(Contains(scan.err, "1 rate, 1 parity, 247 addresses each; about")) << scan.err;
  EXPECT_TRUE(
      Contains(scan.err, "Address 3 at 19200 bit/s, Even parity reports \"ZV4\": not a ZV3.\n"))
      << scan.err;
  EXPECT_TRUE(Contains(scan.err, "zv3: no ZV3 answered at 19200 bit/s, Even parity, any address\n"))
      << scan.err;
  AwaitReceived(247u + 1);
  // The 247 tries and one request more, 248 in all: the answer from address 3 did not end the
  // scan.
  EXPECT_EQ(Received().size(), 247u + 1);
}

TEST_F(Zv3ProgramTest, ScanShowsItsProgressOnATerminal) {
  StartSim({"--line-check", "--baud", "115200", "--parity", "mark", "--address", "5"});
  Zv3Process scan(On("scan", {"--baud", "115200", "--parity", "mark"}), true);
  const ProgramResult found = scan.Finish(kEndWaitMs);
  EXPECT_EQ(found.status, 0) << found.err;
  // The progress text for address 5 is exactly 70 characters long, so 70 spaces between two
  // carriage returns wipe it and leave the cursor at the line's start.
  const std::regex progress(
      "\r115200 bit/s, Mark parity: address 4 of 247; 0 s taken, about 7 s left"
      "\r115200 bit/s, Mark parity: address 5 of 247; 0 s taken, about 7 s left"
      // The progress line is blanked before the result.
      "\r {70}\r");
  EXPECT_TRUE(std::regex_search(found.err, progress)) << found.err;
  // On a terminal the progress line takes the place of the "Trying" lines.
  EXPECT_FALSE(Contains(found.err, "Trying")) << found.err;
}

TEST_F(Zv3ProgramTest, ScanStopsAtCtrlC) {
  StartSim({"--silence"});
  Zv3Process scan(On("scan"));
  // Wait until the scan is under way, so that the interrupt meets a running scan and not a program
  // still starting.
  ASSERT_TRUE(scan.ErrShows("Trying 19200 bit/s, Even parity", kLineWaitMs));
  scan.Interrupt();
  const ProgramResult stopped = scan.Finish(kEndWaitMs);
  // 130 is the shell's convention for an end by Ctrl-C: 128 plus SIGINT, which is 2.
  EXPECT_EQ(stopped.status, 130);
  EXPECT_TRUE(Contains(stopped.err, "zv3: scan stopped before a ZV3 was found\n")) << stopped.err;
}

}  // namespace
