// Whether a file that holds lines already takes the lines of a log, by its
// first line: a log of the same layout does, one of another format, other
// CSV columns or other units does not, and says what it holds.
#include <gtest/gtest.h>

#include "readings/log_layout.h"
#include "readings/log_line.h"

namespace {

// The flag after the format is `units`: true for a log of several transmitters, whose lines carry
// an address and a serial number.
constexpr LogLayout kText = {LogFormat::kText, false};
constexpr LogLayout kBusText = {LogFormat::kText, true};
constexpr LogLayout kCsv = {LogFormat::kCsv, false};
constexpr LogLayout kBusCsv = {LogFormat::kCsv, true};
constexpr LogLayout kJson = {LogFormat::kJsonLines, false};
constexpr LogLayout kBusJson = {LogFormat::kJsonLines, true};

// Takes the line from the real writers instead of a fixed text, so the tests follow a change of
// the log's format by themselves.
std::string FirstLineOf(const LogLayout& layout) {
  LogEntry entry;
  entry.time = "2024-05-01T14:03:22.004+02:00";
  if (layout.units) entry.unit = LogUnit{3, 23050017u};
  // The temperature comes first in a Measurement, while the CSV columns put the resistance first.
  entry.reading = Measurement{21.49f, 108.38f};
  std::string line;
  // Only a CSV log opens with a header; a text or JSON log has to be told by its first reading.
  switch (layout.format) {
    case LogFormat::kText: line = LogTextLine(entry); break;
    case LogFormat::kCsv: line = LogCsvHeader(layout.units); break;
    case LogFormat::kJsonLines: line = LogJsonLine(entry); break;
  }
  // The writers end their line with a line feed, but FirstLineFits is given the line without it.
  line.pop_back();
  return line;
}

// Tries all 36 pairs of the six layouts; only the six that pair a layout with itself may fit.
TEST(LogLayoutTest, ALogTakesTheLinesOfItsOwnLayoutOnly) {
  const LogLayout layouts[] = {kText, kBusText, kCsv, kBusCsv, kJson, kBusJson};
  for (const LogLayout& held : layouts) {
    for (const LogLayout& written : layouts) {
      std::string why;
      const bool fits = FirstLineFits(FirstLineOf(held), written, why);
      EXPECT_EQ(fits, held == written) << LayoutText(held) << " / " << LayoutText(written);
      if (fits) continue;
      EXPECT_EQ(why, "holds " + LayoutText(held) + "; this log writes " + LayoutText(written));
    }
  }
}

// Covers first lines that the writers did not make, or that were cut short, besides a few whole
// ones with their messages spelled out in full.
TEST(LogLayoutTest, NamesWhatAFileHoldsAndTakesWhatIsNoLogOrACutHeader) {
  const std::string time = "2024-05-01T14:03:22.004+02:00";
  struct Case {
    std::string line;
    LogLayout written;
    std::string why;  // empty: it takes the lines
  };
  // A line with a comma that is no log's header or row counts as a CSV file, even a heading such
  // as "Bench 3, calibration"; the same words without the comma are taken. A row without its
  // header is told by its cells: five fit one transmitter, seven fit several. The message shows at
  // most 80 characters of foreign columns, then "...", and writes control bytes as \x1B, so that
  // they reach a terminal as plain text. A lone "{" is already held to be JSON.
  const Case cases[] = {
      {FirstLineOf(kCsv), kText,
       "holds a CSV log with the columns "
       "time,resistance_ohm,resistance_flag,temperature_c,temperature_flag; this log writes a "
       "text log of one transmitter"},
      {FirstLineOf(kCsv), kBusCsv,
       "holds a CSV log with the columns "
       "time,resistance_ohm,resistance_flag,temperature_c,temperature_flag; this log writes a CSV "
       "log with the columns "
       "time,address,serial,resistance_ohm,resistance_flag,temperature_c,temperature_flag"},
      {FirstLineOf(kBusText), kText,
       "holds a text log of several transmitters; this log writes a text log of one transmitter"},
      {"a,b,c", kCsv,
       "holds a CSV file with the columns a,b,c; this log writes a CSV log with the columns "
       "time,resistance_ohm,resistance_flag,temperature_c,temperature_flag"},
      {std::string(100, 'x') + ",y", kJson,
       ("holds a CSV file with the columns " + std::string(80, 'x') +
        "...; this log writes JSON lines of one transmitter")},
      {"a,\x1b]0;title\x07,c", kCsv,
       "holds a CSV file with the columns a,\\x1B]0;title\\x07,c; this log writes a CSV log with "
       "the "
       "columns time,resistance_ohm,resistance_flag,temperature_c,temperature_flag"},
      {"{", kJson,
       "holds JSON that is not a log of zv3 log; this log writes JSON lines of one transmitter"},
      {"{\"units\": []}", kText,
       "holds JSON that is not a log of zv3 log; this log writes a text log of one transmitter"},
      // Rows whose header a crash cut off show their columns by their count.
      {time + ",108.38,,21.49,", kCsv, ""},
      {time + ",3,23050017,108.38,,21.49,", kCsv,
       "holds a CSV log with the columns "
       "time,address,serial,resistance_ohm,resistance_flag,temperature_c,temperature_flag; this "
       "log writes a CSV log with the columns "
       "time,resistance_ohm,resistance_flag,temperature_c,temperature_flag"},
      {"time,resistance_ohm,resis", kCsv, ""},  // the header, cut
      {"Bench 3, calibration of 2024-05-01", kText,
       "holds a CSV file with the columns Bench 3, calibration of 2024-05-01; this log writes a "
       "text log of one transmitter"},
      {"Bench 3 calibration", kText, ""},  // a heading someone wrote
      {"Bench 3 calibration", kCsv, ""},
      {"", kJson, ""},
      {time + "  missed", kText, ""},
      {time + "  #3 ?  missed", kBusText, ""},
  };
  for (const Case& c : cases) {
    std::string why;
    // An empty `why` in a case stands for a line that fits, so one field gives both the expected
    // answer and the expected message.
    EXPECT_EQ(FirstLineFits(c.line, c.written, why), c.why.empty()) << c.line;
    // Checked for lines that fit as well: there the message has to stay empty.
    EXPECT_EQ(why, c.why) << c.line;
  }
}

}  // namespace
