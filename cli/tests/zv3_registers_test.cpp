// zv3 read and zv3 write: raw registers.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "cli/tests/zv3_program.h"

namespace {

// Raw registers: what zv3 prints, and the requests the transmitter got.
TEST_F(Zv3ProgramTest, ReadAndWriteRegistersAsTheyAre) {
  StartSim({"--filter", "7"});
  const ProgramResult read = Zv3("read", {"--holding", "256"});
  EXPECT_EQ(read.status, 0) << read.err;
  EXPECT_EQ(read.out,
            "Register  Decimal  Hex     Single          Holds\n"
            "     256        7  0x0007                  filter\n");
  const ProgramResult pair = Zv3("read", {"--input", "32", "2", "--json"});
  EXPECT_EQ(pair.status, 0) << pair.err;
  EXPECT_TRUE(std::regex_search(
      pair.out,
      std::regex(R"(\{"register": 32, "value": \d+, "hex": "0x[0-9A-F]{4}", "holds": )"
                 R"("temperature", "single": 21\.\d+, "single_bits": "0x41A[0-9A-F]{5}"\})")))
      << pair.out;

  const ProgramResult write = Zv3("write", {"256", "0x1E"});
  EXPECT_EQ(write.status, 0) << write.err;
  EXPECT_EQ(write.out, "Wrote register 256: 30.\n");
  // A guarded register: refused before anything is sent without --unlock.
  const size_t before = sim->LogLines().size();
  const ProgramResult refused = Zv3("write", {"773", "2"});
  EXPECT_EQ(refused.status, 2);
  EXPECT_EQ(sim->LogLines().size(), before);
  const ProgramResult guarded = Zv3("write", {"--unlock", "772", "6", "2"});
  EXPECT_EQ(guarded.status, 0) << guarded.err;
  EXPECT_EQ(guarded.out, "Wrote registers 772-773: 6 2.\n");
  EXPECT_EQ(Writes(true), (Strings{"256=[30]", "1028=[23126,13123]", "772=[6,2]"}));
  // Function 6 for one register, 16 for several.
  Strings functions;
  for (const std::string& line : sim->LogLines()) {
    if (LogField(line, "dir") == "rx") functions.push_back(LogField(line, "function"));
  }
  EXPECT_EQ(functions, (Strings{"4", "3", "4", "4", "4", "6", "4", "16", "16"}));
}

}  // namespace
