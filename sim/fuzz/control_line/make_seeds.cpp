// Writes the seed corpus of control_line_fuzz into the folder given:
//   control_line_fuzz_seeds sim/fuzz/control_line/corpus
// Every command as its help gives it, aimed and unaimed, the temperatures
// at the sensors' limits and beyond, lines split across chunks and
// clients, an HTTP request on a socket and on the standard input, and a
// line too long.
#include <string>
#include <vector>

#include "sim/control_lines.h"
#include "sim/fuzz/control_line/control_fuzz_input.h"
#include "tests/support/seed_files.h"

namespace {

using control_fuzz::Chunk;

constexpr uint8_t kOneUnit = 0;
constexpr uint8_t kThreeUnits = 2;
constexpr int64_t kSecondMs = 1000;

SeedFile Seed(const std::string& name, uint8_t moreUnits, const std::vector<Chunk>& chunks) {
  const std::vector<uint8_t> input = control_fuzz::EncodeInput(moreUnits, chunks);
  return {name, Bytes(input.begin(), input.end())};
}

}  // namespace

int main(int argc, char** argv) {
  const std::string every =
      "silence on\nsilence off\ndelay 30\nlate 2\nlate off\ndrop\ndrop off\ncut 5\ncrc on\n"
      "extra 3\ndribble 2\nexception 4 773 writes\nexception off\nidentity OTHER\nidentity\n"
      "serial 23050099\nnan 3\nset 256 31\nbroken on\ntemperature 85.5\nclear\nunplug 5\n"
      "hangup\necho on\nlatency 20\n";
  const std::string http =
      "POST / HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: text/plain\r\n\r\nbroken on\r\n";
  const std::vector<SeedFile> seeds = {
      Seed("every-command", kOneUnit, {{0, 0, every}}),
      Seed("aimed", kThreeUnits,
           {{0, 0, "unit 2 temperature -200\nunit 3 clear\nunit 9 silence on\n"},
            {1, 0, "unit 2 echo on\nunit 1 unit 2 clear\nserial 5\n"}}),
      Seed("temperatures", kOneUnit,
           {{0, 0, "set 256 10\ntemperature 850\n"},
            {0, kSecondMs, "temperature 1e300\ntemperature -200.5\ntemperature 0x1p9\n"},
            {0, kSecondMs, "temperature -200\nclear\ntemperature 21.5\n"}}),
      Seed("split", kThreeUnits,
           {{0, 0, "tempera"},
            {1, 0, "clear\r"},
            {0, 0, "ture 30\r"},
            {1, 0, "\n\n  \n"},
            {0, 0, "\nunit 2 delay 5\n"}}),
      Seed("http", kOneUnit, {{0, 0, http.substr(0, 10)}, {0, 0, http.substr(10)}}),
      Seed("http-on-stdin", kOneUnit, {{control_fuzz::kStdinClient, 0, http}}),
      Seed("too-long", kOneUnit,
           {{2, 0, "clear\n" + std::string(sim::kMaxControlLine + 1, 'x') + "\nclear\n"}}),
  };
  return WriteSeedFiles(argc, argv, seeds);
}
