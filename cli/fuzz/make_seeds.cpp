// Writes the seed corpus of profile_fuzz into the folder given:
//   profile_fuzz_seeds cli/fuzz/corpus
// Profiles as zv3 info --json writes them, whole, in part and of a failed
// info; behind a UTF-8 mark and with other line ends; and texts that the
// loader refuses.
#include <string>
#include <vector>

#include "cli/info_report.h"
#include "tests/support/seed_files.h"
#include "transmitter/sensor_catalogue.h"

namespace {

Bytes BytesOf(const std::string& text) { return Bytes(text.begin(), text.end()); }

// The readings behind the seeds made by InfoJson. `sensor` points into `catalogue`, which must
// therefore outlive the result; main keeps one catalogue until the seeds are written.
ReadBackValues Values(const SensorCatalogue& catalogue) {
  ReadBackValues values;
  values.firmwareVersion = 0x0105;
  values.serialNumber = 23050017;
  // The numbers 7, 5 and 1 stand again in main's `subject`, there as {5, 1, 7}; change both
  // together, or the report contradicts itself.
  values.comm = CommRegisters{7, 5, 1};
  values.sensorCode = 6;
  values.wiring = 4;
  values.sensorTableRead = true;
  values.sensor = &catalogue.At(3);
  values.filter = 9;
  values.measurement = Measurement{21.5f, 108.38f};
  return values;
}

// Builds a new string, so the "\n" of an inserted "\r\n" is not converted again: "a\nb" becomes
// "a\r\nb". The text must have bare "\n" ends, since a "\r" already there would be kept and
// doubled.
std::string WithLineEnds(const std::string& text, const std::string& lineEnd) {
  std::string converted;
  for (char c : text)
    converted += c == '\n' ? lineEnd : std::string(1, c);
  return converted;
}

}  // namespace

int main(int argc, char** argv) {
  const SensorCatalogue catalogue;
  const InfoSubject subject = {"/dev/ttyUSB0", "ZV3", {5, 1, 7}};
  const std::string whole = InfoJson(subject, Values(catalogue));
  ReadBackValues part = Values(catalogue);
  // Emptied to stand for an info that could not read everything; the failed-info seed uses the
  // same values with an error and a status added.
  part.filter.reset();
  part.comm.reset();
  // The seeds made from `whole` and `part` follow InfoJson when its format changes. The others are
  // fixed text and have to be edited by hand when the names or values a profile takes change.
  const std::vector<SeedFile> seeds = {
      {"whole", BytesOf(whole)},
      {"part-read", BytesOf(InfoJson(subject, part))},
      {"failed-info", BytesOf(InfoJson(subject, part, "no answer", 1))},
      {"utf8-mark-crlf", BytesOf("\xEF\xBB\xBF" + WithLineEnds(whole, "\r\n"))},
      {"cr-line-ends", BytesOf(WithLineEnds(whole, "\r"))},
      {"hand-written", BytesOf("{\"wires\": 3, \"sensor\": \"pt1000\", \"filter\": 0,\n"
                               " \"address\": 247, \"baud\": 115200, \"parity\": \"none\"}\n")},
      {"unknown-member", BytesOf("{\"wires\": 4, \"colour\": \"red\"}")},
      {"named-twice", BytesOf("{\"wires\": 4,\n \"wires\": 2}")},
      {"escapes", BytesOf("{\"sensor\": \"Pt\\u0020100\", \"x\\ud83d\\ude00\": [1.5e3, -0, "
                          "true, false, null, {\"a\": []}]}")},
      {"matched", BytesOf("{\"wires\": 3, \"sensor\": \"custom table\", \"filter\": 2,\n"
                          " \"matched_curve\": {\"r0\": 100.05, \"a\": 0.00391, \"b\": -5.8e-07,"
                          " \"c\": -4.2e-12, \"low_c\": -50, \"high_c\": 200}}\n")},
      {"nested", BytesOf("[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[1]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]")},
  };
  // Takes the folder from the arguments; its result is the program's exit status.
  return WriteSeedFiles(argc, argv, seeds);
}
