// zv3 scan --all: every transmitter on the line, each once.
#include <gtest/gtest.h>

#include <string>

#include "readings/json_reader.h"
#include "cli/tests/zv3_program.h"
#include "tests/support/text_lines.h"

namespace {

// Two transmitters on one line: every one is listed, as it is found.
TEST_F(Zv3ProgramTest, ScanAllListsEveryTransmitterOnTheLine) {
  StartSim({"--line-check", "--address", "3", "--also-address", "200"});
  const ProgramResult scan = Zv3("scan", {"--all", "--baud", "19200", "--parity", "even"});
  EXPECT_EQ(scan.status, 0) << scan.err;
  EXPECT_EQ(scan.out,
            "Found a ZV3 at 19200 bit/s, Even parity, address 3 (--baud 19200 --parity even "
            "--address 3).\n"
            "Found a ZV3 at 19200 bit/s, Even parity, address 200 (--baud 19200 --parity even "
            "--address 200).\n");
  EXPECT_TRUE(Contains(scan.err, "2 ZV3s found.\n")) << scan.err;

  const ProgramResult json = Zv3("scan", {"--all", "--json", "--baud", "19200", "--parity", "e"});
  EXPECT_EQ(json.status, 0) << json.err;
  EXPECT_TRUE(Contains(json.out,
                       "{\"address\": 3, \"baud_rate\": 19200, \"parity_letter\": \"E\", "
                       "\"options\": \"--baud 19200 --parity even --address 3\", "
                       "\"serial_number\": 23050017},\n"))
      << json.out;
  const ProgramResult none = Zv3("scan", {"--json", "--baud", "115200", "--parity", "odd"});
  EXPECT_EQ(none.status, 1);
  EXPECT_EQ(none.out,
            "{\n  \"error\": \"no ZV3 answered at 115200 bit/s, Odd parity, any address\",\n"
            "  \"exit_code\": 1\n}\n");
}

// An adapter that does not check parity lets one transmitter answer at
// every parity: it is one unit, at the setting found first, and the others
// are where it also answers.
TEST_F(Zv3ProgramTest, ScanAllListsAUnitThatAnswersAtSeveralSettingsOnce) {
  // At the fastest rate, where a try that nobody answers is shortest.
  StartSim({"--address", "5", "--baud", "115200"});
  const ProgramResult scan = Zv3("scan", {"--all", "--baud", "115200"});
  EXPECT_EQ(scan.status, 0) << scan.err;
  EXPECT_EQ(scan.out,
            "Found a ZV3 at 115200 bit/s, Even parity, address 5 (--baud 115200 --parity even "
            "--address 5).\n"
            "  the same ZV3 (23050017) also answers at 115200 bit/s, Odd parity.\n"
            "  the same ZV3 (23050017) also answers at 115200 bit/s, None parity.\n"
            "  the same ZV3 (23050017) also answers at 115200 bit/s, Mark parity.\n");
  EXPECT_TRUE(Contains(scan.err, "1 ZV3 found.\n")) << scan.err;

  const ProgramResult json = Zv3("scan", {"--all", "--json", "--baud", "115200"});
  EXPECT_EQ(json.status, 0) << json.err;
  JsonValue report;
  std::string error;
  ASSERT_TRUE(ParseJson(json.out, report, error)) << error << json.out;
  const JsonValue& found = *report.Member("found");
  ASSERT_EQ(found.items.size(), 1u) << json.out;
  const JsonValue& also = *found.items[0].Member("also_answers_at");
  ASSERT_EQ(also.items.size(), 3u);
  EXPECT_EQ(also.items[2].Member("parity_letter")->text, "M");
}

}  // namespace
