// zv3 plot's pure parts: the time stamps read back, the logs read back as
// zv3 log writes them and what is skipped or refused, the series, the
// reduction to pixel columns, the round ticks and the picture's bounds.
#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <ctime>

#include "cli/plot_command.h"
#include "plot/interval_median.h"
#include "plot/plot_columns.h"
#include "plot/plot_reduction.h"
#include "plot/plot_series.h"
#include "plot/plot_svg.h"
#include "plot/plot_ticks.h"
#include "plot/xml_text.h"
#include "readings/log_line.h"
#include "readings/log_lines.h"
#include "readings/log_reader.h"
#include "readings/round_steps.h"
#include "readings/time_stamp.h"
#include "readings/value_text.h"
#include "runtime/time_units.h"
#include "tests/support/text_lines.h"

namespace {

// 2024-05-01T14:03:22.004+02:00
constexpr int64_t kMayFirst = 1714565002004;
// Minutes east of UTC, so +02:00 is 120. The tests that need a zone west of UTC write theirs out,
// as -300 or -570.
constexpr int kCest = 120;
// All 32 bits set is one particular NaN. It needs bit_cast because a fault is told from an
// ordinary NAN by its bits: the log test expects kFault for this value and kNan for NAN, and no
// comparison of floats could tell the two apart.
const float kFault = std::bit_cast<float>(0xFFFFFFFFu);

// Builds an entry as the logger would hold it, with the stamp always written at kCest. A reading
// of nullopt stands for one that did not arrive. The offline mark keeps its default, so a test
// that wants it sets it on the entry afterwards.
LogEntry Entry(int64_t utcMs, std::optional<Measurement> reading,
               std::optional<LogUnit> unit = std::nullopt) {
  LogEntry entry;
  entry.time = TimeStampAt(utcMs, kCest);
  entry.reading = reading;
  entry.unit = unit;
  return entry;
}

// Checks the instant, the offset and whether an offset was there at all, since a stamp without one
// still yields a utcMs that the caller has to shift itself.
TEST(TimeStampTest, ReadsWhatTheLogWritesAndTheShorterFormsOfTheOptions) {
  struct Case {
    const char* text;
    int64_t utcMs;
    int offset;
    bool hasOffset;
  };
  // A stamp without an offset is read as if it were UTC. 14:03:22+02:00 is 12:03:22 UTC, so the
  // same digits without the offset come out two hours later than kMayFirst, and without its 4 ms.
  // A fraction counts by its place, not as a number of milliseconds: ".5" is 500 ms, which with
  // 15:00:00-05:00 gives 20:00:00.500 UTC.
  const Case cases[] = {
      {"2024-05-01T14:03:22.004+02:00", kMayFirst, kCest, true},
      {"2024-02-29T23:59:59Z", 1709251199000, 0, true},
      {"1999-12-31T15:00:00.5-05:00", 946670400500, -300, true},
      {"2024-05-01T14:03:22", kMayFirst - 4 + 2 * kMsPerHour, 0, false},
  };
  for (const Case& c : cases) {
    ParsedTimeStamp stamp;
    // The third argument lets a stamp come without its offset. Left out, as further down, the same
    // text is refused, because a log's line would then name no certain instant.
    ASSERT_TRUE(ParseTimeStamp(c.text, stamp, true)) << c.text;
    EXPECT_EQ(stamp.utcMs, c.utcMs) << c.text;
    EXPECT_EQ(stamp.offsetMinutes, c.offset) << c.text;
    EXPECT_EQ(stamp.hasOffset, c.hasOffset) << c.text;
  }
  ParsedTimeStamp stamp;
  EXPECT_FALSE(ParseTimeStamp("2024-05-01T14:03:22", stamp)) << "a log's line has its offset";
  // Apart from the empty text, each of these breaks one rule: a day its month does not have, a
  // space for the T, an hour, minute or second past its range, a point with no digits after it, an
  // offset without its colon or of 24 hours, bytes left over at the end, a month of one digit, and
  // a sign where a digit of the year belongs.
  for (const char* bad :
       {"", "2023-02-29T00:00:00Z", "2024-04-31T00:00:00Z", "2024-05-01 14:03:22+02:00",
        "2024-05-01T24:00:00Z", "2024-05-01T14:60:00Z", "2024-05-01T14:03:60Z",
        "2024-05-01T14:03:22.+02:00", "2024-05-01T14:03:22+0200", "2024-05-01T14:03:22+02:00x",
        "2024-5-01T14:03:22Z", "2024-05-01T14:03:22+24:00", "+024-05-01T14:03:22Z"}) {
    EXPECT_FALSE(ParseTimeStamp(bad, stamp, true)) << bad;
  }
}

// Times before 1970 are negative, and plain division of integers rounds those towards zero. The
// day has to round down instead, or -1 ms would land on the first of January 1970 and not on the
// last millisecond of 1969.
TEST(TimeStampTest, DaysGoBothWaysAndFormattedStampsReadBack) {
  EXPECT_EQ(TimeStampAt(kMayFirst, kCest), "2024-05-01T14:03:22.004+02:00");
  EXPECT_EQ(TimeStampAt(-1, 0), "1969-12-31T23:59:59.999+00:00");
  // The instant is midnight UTC on 29 February 2000. Taking off 9 h 30 min crosses back into the
  // 28th, so the offset has to be applied before the date is worked out, and its sign has to cover
  // the minutes too.
  EXPECT_EQ(TimeStampAt(951782400000, -570), "2000-02-28T14:30:00.000-09:30");
  // 800000 days is about 2190 years, so this runs from before year 0 to past 4100. The step of 997
  // is prime, so the roughly 1600 days tried fall on ever different days of the year and places in
  // the leap cycle.
  for (int64_t days = -800000; days <= 800000; days += 997) {
    int64_t year;
    int month, day;
    CivilFromDays(days, year, month, day);
    ASSERT_EQ(DaysFromCivil(year, month, day), days);
  }
  // The first instant is one millisecond before 31 December 1969, so a negative time goes through
  // both formatting and parsing. The parser is called in its strict form here, which also shows
  // that a formatted stamp carries its offset even when that is 0.
  for (int64_t utc :
       {-kMsPerDay - 1, int64_t(0), kMayFirst, int64_t(951782400000) /* 2000-02-29 */}) {
    for (int offset : {0, kCest, -570}) {
      ParsedTimeStamp stamp;
      ASSERT_TRUE(ParseTimeStamp(TimeStampAt(utc, offset), stamp)) << TimeStampAt(utc, offset);
      EXPECT_EQ(stamp.utcMs, utc) << TimeStampAt(utc, offset);
      EXPECT_EQ(stamp.offsetMinutes, offset);
    }
  }
}

// The reader takes back what the writer writes, in each format.
TEST(LogReaderTest, ReadsBackEveryLineTheLogWrites) {
  const LogUnit unit = {3, 23050017};
  // A unit whose serial number is not known still has its address, and the log has to keep that
  // difference: the serial comes back empty, not as 0.
  const LogUnit unread = {4, std::nullopt};
  std::vector<LogEntry> entries = {
      Entry(kMayFirst, Measurement{21.49f, 108.38f}, unit),
      Entry(kMayFirst + kMsPerSecond, Measurement{kFault, kFault}, unit),
      Entry(kMayFirst + 2 * kMsPerSecond, std::nullopt, unread),
      Entry(kMayFirst + 3 * kMsPerSecond, Measurement{NAN, -12.5f}, unit),
  };
  // The entry has no reading, and this mark is what makes the reader give kOffline for it.
  entries[2].offline = true;
  for (bool units : {false, true}) {
    std::string csv = LogCsvHeader(units), jsonl;
    // The loop takes a copy on purpose. Dropping the unit from the entry itself would leave
    // nothing for the second pass, which writes the same entries with their units.
    for (LogEntry entry : entries) {
      if (!units) entry.unit.reset();
      csv += LogCsvLine(entry);
      jsonl += LogJsonLine(entry);
    }
    // The same CSV with the line ends of Windows. The splitter leaves the '\r' on the line, so the
    // reader has to drop it, or it would become part of the last cell and be refused as a flag.
    std::string crlf;
    for (char c : csv)
      crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    for (const auto& [text, format] :
         {std::pair{csv, LoggedFormat::kCsv}, std::pair{crlf, LoggedFormat::kCsv},
          std::pair{jsonl, LoggedFormat::kJsonLines}}) {
      // The reader is not told the format; it finds it from the lines, which is why the format is
      // checked along with the readings.
      const LogContents log = ReadLog(text);
      EXPECT_EQ(log.format, format);
      EXPECT_EQ(log.skippedCount, 0u) << (log.skipped.empty() ? "" : log.skipped[0].why);
      ASSERT_EQ(log.readings.size(), entries.size()) << text;
      const LoggedReading& first = log.readings[0];
      EXPECT_EQ(first.utcMs, kMayFirst);
      EXPECT_EQ(first.offsetMinutes, kCest);
      // The entry held the single 21.49f, which as a double is not 21.49 but a little off it. The
      // check holds because the log writes the short decimal text and the reader turns that text
      // into a double, without going through a single again.
      EXPECT_DOUBLE_EQ(first.temperature.number, 21.49);
      EXPECT_DOUBLE_EQ(first.resistance.number, 108.38);
      EXPECT_EQ(first.temperature.flag, ValueFlag::kNone);
      EXPECT_EQ(log.readings[1].resistance.flag, ValueFlag::kFault);
      EXPECT_EQ(log.readings[1].temperature.flag, ValueFlag::kFault);
      EXPECT_EQ(log.readings[2].temperature.flag, ValueFlag::kOffline);
      // The two values of a reading carry their flags separately: here the temperature is not a
      // number while the resistance of the same line still reads as -12.5.
      EXPECT_EQ(log.readings[3].temperature.flag, ValueFlag::kNan);
      EXPECT_DOUBLE_EQ(log.readings[3].resistance.number, -12.5);
      EXPECT_EQ(first.unit.has_value(), units);
      if (units) {
        EXPECT_EQ(first.unit->address, 3);
        EXPECT_EQ(first.unit->serial, 23050017u);
        EXPECT_EQ(log.readings[2].unit->address, 4);
        EXPECT_FALSE(log.readings[2].unit->serial.has_value());
      }
    }
  }
}

// Each line is read as a log of its own, so the reason cannot depend on lines before it. The
// second text is the start of the reason expected, not always the whole of it.
TEST(LogReaderTest, TellsWhyALineIsNotAReading) {
  const std::string time = "2024-05-01T14:03:22.004+02:00";
  // A CSV row is time, resistance, its flag, temperature, its flag, with address and serial after
  // the time in a log of units: 5 cells or 7. For each quantity exactly one of number and flag is
  // filled. Addresses 0 and 248 lie just outside what is taken, and 4294967296 is 2^32, one more
  // than a serial of 32 bits holds. 1e39 is a good double but larger than any single. The cut JSON
  // object has 10 characters before the stamp, 29 in it and a closing quote, so the parser fails
  // at column 41, just past the end.
  const std::pair<std::string, std::string> cases[] = {
      {time + "  108.38 Ohm  21.49 °C", "a line of a text log"},
      {time + "  #3 23050017  missed (offline)", "a line of a text log"},
      {time + ",108.38,,21.49", "4 cells where a log has 5 or 7"},
      {"2024-05-01T14:03:22.004,108.38,,21.49,", "not a time stamp: \"2024-05-01T14:03:22.004\""},
      {time + ",108.38,,21.49,broken", "not a flag: \"broken\""},
      {time + ",1e999,,21.49,", "not a number: \"1e999\""},
      {time + ",nan,,21.49,", "not a number: \"nan\""},
      {time + ",0x10,,21.49,", "not a number: \"0x10\""},
      {time + ",108.38,fault,21.49,", "resistance_ohm has both a number and a flag"},
      {time + ",108.38,,,", "temperature_c has neither a number nor a flag"},
      {time + ",0,23050017,108.38,,21.49,", "not an address: \"0\""},
      {time + ",248,23050017,108.38,,21.49,", "not an address: \"248\""},
      {time + ",3,4294967296,108.38,,21.49,", "not a serial number: \"4294967296\""},
      {time.substr(0, 17), "neither a row of CSV nor a JSON object"},  // a line cut by a crash
      {"{\"time\": \"" + time + "\"", "not JSON at column 41"},
      {"{\"time\": 5}", "a wrong type of \"time\""},
      {"{\"time\": \"" + time + "\", \"resistance_ohm\": 1}", "no member \"resistance_flag\""},
      {"{\"time\": \"" + time +
           "\", \"resistance_ohm\": 1, \"resistance_flag\": null, \"temperature_c\": 1e39, "
           "\"temperature_flag\": null}",
       "not a number a transmitter sends: \"1e39\""},
      {"{\"time\": \"" + time +
           "\", \"address\": 3, \"resistance_ohm\": 1, \"resistance_flag\": null, "
           "\"temperature_c\": 1, \"temperature_flag\": null}",
       "no member \"serial\""},
      {"{\"time\": \"" + time +
           "\", \"resistance_ohm\": null, \"resistance_flag\": \"\", \"temperature_c\": 1, "
           "\"temperature_flag\": null}",
       "not a flag: \"\""},
  };
  for (const auto& [line, why] : cases) {
    const LogContents log = ReadLog(line + "\n");
    ASSERT_EQ(log.skipped.size(), 1u) << line;
    EXPECT_EQ(log.skipped[0].line, 1u);
    // Comparing just the beginning lets a reason go on to quote the line or add detail without
    // each case having to spell that out.
    EXPECT_EQ(log.skipped[0].why.substr(0, why.size()), why) << line;
    EXPECT_TRUE(log.readings.empty()) << line;
    // A line that was skipped does not settle the format, so a log with nothing else in it stays
    // unknown.
    EXPECT_EQ(log.format, LoggedFormat::kUnknown) << line;
    // Lines in the form of a text log are counted apart as well as skipped, so a caller can tell a
    // log of the wrong kind from one that is merely damaged.
    EXPECT_EQ(log.textLines, why == "a line of a text log" ? 1u : 0u) << line;
  }
}

TEST(LogReaderTest, KeepsTheFirstSkippedLinesCountsTheRestAndStopsWhereTheFormatChanges) {
  std::string text = LogCsvHeader(false) + "\n  \n";
  for (int i = 0; i < 14; ++i)
    text += "junk\n";
  text += LogCsvLine(Entry(kMayFirst, Measurement{21.5f, 108.4f}));
  text += LogCsvHeader(false);  // the same header again is no change
  text += LogJsonLine(Entry(kMayFirst + kMsPerSecond, Measurement{21.5f, 108.4f}));
  text += LogCsvLine(Entry(kMayFirst + 2 * kMsPerSecond, Measurement{21.5f, 108.4f}));
  const LogContents log = ReadLog(text);
  EXPECT_EQ(log.skippedCount, 14u);
  ASSERT_EQ(log.skipped.size(), kSkippedLinesTold);
  EXPECT_EQ(log.skipped.front().line, 4u);  // blank lines are no readings, and no fault
  EXPECT_EQ(log.skipped.back().line, 13u);
  EXPECT_EQ(log.format, LoggedFormat::kCsv);
  EXPECT_EQ(log.formatChangeLine, 20u);
  EXPECT_EQ(log.readings.size(), 1u) << "nothing after the change";

  // A JSON log that meets a CSV row; a line of neither is only skipped.
  const std::string jsonl =
      LogJsonLine(Entry(kMayFirst, Measurement{21.5f, 108.4f})) + "junk\n" + LogCsvHeader(true);
  const LogContents json = ReadLog(jsonl);
  EXPECT_EQ(json.format, LoggedFormat::kJsonLines);
  EXPECT_EQ(json.skippedCount, 1u);
  EXPECT_EQ(json.formatChangeLine, 3u);
}

// The lines of a text given in pieces of `size` bytes.
std::vector<LogLine> LinesInPieces(const std::string& text, size_t size,
                                   std::vector<std::string>& texts) {
  std::vector<LogLine> lines;
  // The text of each line is copied while the callback runs. Of the LogLine objects kept in
  // `lines`, the test later uses the number and the tooLong mark and takes the text from `texts`.
  LogLineSplitter splitter([&](const LogLine& line) {
    lines.push_back(line);
    texts.emplace_back(line.text);
    return true;
  });
  for (size_t at = 0; at < text.size(); at += size)
    EXPECT_TRUE(splitter.Take(std::string_view(text).substr(at, size)));
  // A last line without a newline is delivered by Finish, not by Take, so leaving out this call
  // would lose "last" in the test below.
  EXPECT_TRUE(splitter.Finish());
  return lines;
}

// A line of exactly kMaxLogLineBytes is whole; one byte more and it is cut to that length and
// marked. The rest of a cut line is dropped up to its newline, so it neither shows up as a line of
// its own nor shifts the numbers after it.
TEST(LogLinesTest, LinesComeWholeHoweverTheBytesArriveAndALongOneIsCut) {
  const std::string longest(kMaxLogLineBytes, 'a');
  const std::string tooLong = std::string(kMaxLogLineBytes, 'b') + "c";
  const std::string text = "first\r\n\n" + longest + "\n" + tooLong + "\n" +
                           std::string(3 * kMaxLogLineBytes, 'd') + "\nlast";
  // The sizes put the ends of pieces in different places: between any two bytes, at steps that fit
  // no line, and one byte past the longest line. The last gives the whole text at once.
  for (size_t size : {size_t(1), size_t(7), size_t(4096), kMaxLogLineBytes + 1, text.size()}) {
    std::vector<std::string> texts;
    const std::vector<LogLine> lines = LinesInPieces(text, size, texts);
    ASSERT_EQ(lines.size(), 6u) << size;
    const std::pair<std::string, bool> expected[] = {
        {"first\r", false},
        {"", false},
        {longest, false},
        {tooLong.substr(0, kMaxLogLineBytes), true},
        {std::string(kMaxLogLineBytes, 'd'), true},
        {"last", false},
    };
    for (size_t i = 0; i < lines.size(); ++i) {
      EXPECT_EQ(lines[i].number, i + 1) << size;
      EXPECT_EQ(texts[i], expected[i].first) << size << ": line " << i + 1;
      EXPECT_EQ(lines[i].tooLong, expected[i].second) << size << ": line " << i + 1;
    }
  }
  // The reader stops at the line it says so.
  size_t seen = 0;
  LogLineSplitter splitter([&](const LogLine& line) { return ++seen, line.number < 2; });
  EXPECT_FALSE(splitter.Take("a\nb\nc\n"));
  EXPECT_FALSE(splitter.Finish());
  EXPECT_EQ(seen, 2u);
}

// A line's bytes reach a message only as far as kQuotedBytes, printable:
// what the reader tells of it cannot flood or drive a terminal.
TEST(LogReaderTest, WhatIsToldOfALineIsShortAndPrintable) {
  const std::string time = "2024-05-01T14:03:22.004+02:00";
  // An escape sequence with which many terminals set their window's title. It is 10 bytes here and
  // 16 characters once its two control bytes are written out as \x1B and \x07.
  const std::string title = "\x1b]0;owned\x07";
  const std::string bigCell = title + std::string(20000, '9');
  const std::string printableTitle = "\\x1B]0;owned\\x07";
  const std::pair<std::string, std::string> cases[] = {
      {title + time + ",108.38,,21.49,", "not a time stamp: \"" + printableTitle + time + "\""},
      {time + "," + bigCell + ",,21.49,", "not a number: \"" + printableTitle +
                                              std::string(kQuotedBytes - title.size(), '9') +
                                              "\"..."},
      {time + ",1,3" + title + ",108.38,,21.49,",
       "not a serial number: \"3" + printableTitle + "\""},
      {"{\"time\": \"" + time +
           "\", \"resistance_ohm\": null, \"resistance_flag\": \"\\u001b]0;owned\\u0007\", "
           "\"temperature_c\": 1, \"temperature_flag\": null}",
       "not a flag: \"" + printableTitle + "\""},
      {time + "," + std::string(kMaxLogLineBytes, '1'),
       "longer than 65536 bytes: \"" + time + "," +
           std::string(kQuotedBytes - time.size() - 1, '1') + "\"..."},
  };
  for (const auto& [line, why] : cases) {
    // A good row follows each bad one, to show that the skipped line, even one past the length
    // limit, does not take the next with it.
    const LogContents log = ReadLog(line + "\n" + time + ",108.38,,21.49,\n");
    ASSERT_EQ(log.skipped.size(), 1u) << why;
    EXPECT_EQ(log.skipped[0].why, why);
    EXPECT_EQ(log.readings.size(), 1u) << "the next line is read: " << why;
  }
}

// The first entry decides whether the header has the columns of a unit, so the list must not be
// empty and its entries must all have a unit or all have none.
LogContents LogOf(const std::vector<LogEntry>& entries) {
  std::string text = LogCsvHeader(entries.front().unit.has_value());
  for (const LogEntry& entry : entries)
    text += LogCsvLine(entry);
  return ReadLog(text);
}

// The readings of logs, in the order given, reduced over `span`.
std::vector<PlottedSeries> Reduced(PlotQuantity quantity,
                                   const std::vector<std::pair<LogContents, std::string>>& logs,
                                   const ColumnSpan& span, SeriesNames& names) {
  // The names hand out an index for each reading, and the reduction keeps its series by that
  // index. The same SeriesNames therefore has to serve all the logs of a picture, and it belongs
  // to the caller, who can look at the names afterwards.
  PlotReduction reduction(quantity, span, span.count);
  for (const auto& [log, name] : logs) {
    for (const LoggedReading& reading : log.readings)
      reduction.Add(names.IndexOf(reading, name), reading);
  }
  return reduction.Series(names.Names(), span);
}

// The two days of unit 23050017 come from different files and become one series, because the
// serial outranks the file. Unit 4 has no serial and goes by its address. The last log has no
// units at all and goes by its file's name without the folder.
TEST(PlotSeriesTest, OneSeriesAUnitNamedBySerialElseAddressElseFile) {
  SeriesNames names;
  const std::vector<std::pair<LogContents, std::string>> logs = {
      {LogOf({Entry(kMayFirst, Measurement{21, 109}, LogUnit{3, 23050017}),
              Entry(kMayFirst, Measurement{22, 111}, LogUnit{4, std::nullopt})}),
       "logs/day-1.csv"},
      {LogOf({Entry(kMayFirst + kMsPerDay, Measurement{22, 110}, LogUnit{3, 23050017})}),
       "logs/day-2.csv"},
      {LogOf({Entry(kMayFirst, Measurement{20, 107})}), "logs/one.csv"},
  };
  const std::vector<PlottedSeries> series =
      Reduced(PlotQuantity::kResistance, logs, {kMayFirst, kMayFirst + kMsPerDay, 100}, names);
  // The order is that of first appearance across the logs, and the series below come in the same
  // order.
  EXPECT_EQ(names.Names(), (std::vector<std::string>{"23050017", "#4", "one.csv"}));
  ASSERT_EQ(series.size(), 3u);
  EXPECT_EQ(series[0].name, "23050017");
  EXPECT_EQ(series[0].readings, 2u);
  EXPECT_EQ(series[2].name, "one.csv");
  // The statistics are taken over both files: 109 from the first day and 110 from the second give
  // a mean of 109.5. They follow the quantity asked for; the temperatures of those readings are 21
  // and 22.
  const SeriesStats& stats = series[0].stats;
  EXPECT_EQ(stats.count, 2u);
  EXPECT_DOUBLE_EQ(stats.min, 109) << "the resistance";
  EXPECT_DOUBLE_EQ(stats.max, 110);
  EXPECT_DOUBLE_EQ(stats.mean, 109.5);
  EXPECT_EQ(BaseName(kStandardInput), "standard input");
}

// A reading of a series: its value, or the flag that says why it has none.
struct SeriesPoint {
  int64_t utcMs = 0;
  double value = 0;
  ValueFlag flag = ValueFlag::kNone;
};

// Feeds the points one by one, as a log would be read. The reduction either knows its span from
// the start or is given just a number of columns and grows with the readings; the optional is
// there because the two are different constructors. In both cases the result is asked for over the
// same span, so tests can hold the two ways against each other.
PlottedSeries ReducedSeriesOf(const std::vector<SeriesPoint>& points, const ColumnSpan& span,
                              bool growing = false) {
  std::optional<SeriesReduction> reduction;
  if (growing) {
    reduction.emplace(span.count);
  } else {
    reduction.emplace(span);
  }
  for (const SeriesPoint& point : points)
    reduction->Add(point.utcMs, point.value, point.flag);
  return reduction->Result("s", span);
}

ReducedSeries ReduceSeries(const std::vector<SeriesPoint>& points, const ColumnSpan& span,
                           bool growing = false) {
  return ReducedSeriesOf(points, span, growing).reduced;
}

// An hour of readings at 1 s goes into 10 columns, about 360 to each. The spike at 1234 s falls in
// column 3 and the dip at 2000 s in column 5, so each is checked without the other. Averaging a
// column, or taking every so many readings, would lose both.
TEST(PlotColumnsTest, EachColumnKeepsItsMinimumAndMaximumInTheirOrderSoASpikeStays) {
  std::vector<SeriesPoint> points;
  for (int64_t s = 0; s < 3600; ++s)
    points.push_back({s * kMsPerSecond, s == 1234 ? 30.0 : s == 2000 ? -5.0 : 20.0});
  const ColumnSpan span = {0, 3599 * kMsPerSecond, 10};
  const ReducedSeries reduced = ReduceSeries(points, span);
  ASSERT_EQ(reduced.runs.size(), 1u);
  const ColumnRun& run = reduced.runs[0];
  ASSERT_EQ(run.size(), 10u);
  for (const ColumnValues& column : run) {
    const bool spike = column.column == span.ColumnOf(1234 * kMsPerSecond);
    const bool dip = column.column == span.ColumnOf(2000 * kMsPerSecond);
    EXPECT_EQ(std::max(column.first, column.second), spike ? 30.0 : 20.0) << column.column;
    EXPECT_EQ(std::min(column.first, column.second), dip ? -5.0 : 20.0) << column.column;
  }
  // The later of the two comes second: down then up, or up then down.
  const std::vector<SeriesPoint> downUp = {{0, 5}, {1, 1}, {2, 3}, {3, 9}};
  const std::vector<SeriesPoint> upDown = {{0, 5}, {1, 9}, {2, 3}, {3, 1}};
  const ColumnSpan one = {0, 100, 1};
  EXPECT_EQ(ReduceSeries(downUp, one).runs[0][0].first, 1);
  EXPECT_EQ(ReduceSeries(downUp, one).runs[0][0].second, 9);
  EXPECT_EQ(ReduceSeries(upDown, one).runs[0][0].first, 9);
  EXPECT_EQ(ReduceSeries(upDown, one).runs[0][0].second, 1);
}

// A missed, offline, NaN or faulty reading each ends the run, and several in a row make one break,
// not more. A fault leaves a mark in its column besides. With no values at all there is no run,
// but the marks remain.
TEST(PlotColumnsTest, TheLineBreaksAtReadingsWithoutAValueAndWhereReadingsStop) {
  struct Case {
    const char* name;
    std::vector<SeriesPoint> points;
    size_t runs;
    std::vector<int> faultColumns;
  };
  const ValueFlag kMissed = ValueFlag::kMissed, kOffline = ValueFlag::kOffline;
  // In "stopped" the intervals are 1000, 1000, 10000 and 1000 ms, so the usual one is 1000 and the
  // ten seconds are far past three of it. In the case after it the longest is 2500 ms against a
  // limit of 3000, and the line goes on.
  const Case cases[] = {
      {"unbroken", {{0, 1}, {1000, 2}, {2000, 3}, {3000, 4}}, 1, {}},
      {"missed", {{0, 1}, {1000, 0, kMissed}, {2000, 3}, {3000, 4}}, 2, {}},
      {"offline", {{0, 1}, {1000, 0, kOffline}, {2000, 0, kOffline}, {3000, 4}}, 2, {}},
      {"nan", {{0, 1}, {1000, 0, ValueFlag::kNan}, {2000, 3}}, 2, {}},
      {"fault", {{0, 1}, {1000, 0, ValueFlag::kFault}, {2000, 3}}, 2, {10}},
      {"faults only", {{0, 0, ValueFlag::kFault}, {1000, 0, ValueFlag::kFault}}, 0, {0, 10}},
      // Readings at 1 s that stop for 10 s: a log that was not running.
      {"stopped", {{0, 1}, {1000, 2}, {2000, 3}, {12000, 4}, {13000, 5}}, 2, {}},
      {"late but within three intervals", {{0, 1}, {1000, 2}, {2000, 3}, {4500, 4}}, 1, {}},
  };
  for (const Case& c : cases) {
    const int64_t last = c.points.back().utcMs;
    // The span is at least 2000 ms so that a fault at 1000 ms falls in column 10 of 20 even where
    // the points end there. Without that lower bound "faults only" would have its second fault in
    // the last column.
    const ColumnSpan span = {0, std::max<int64_t>(last, 2000), 20};
    for (bool growing : {false, true}) {
      const ReducedSeries reduced = ReduceSeries(c.points, span, growing);
      EXPECT_EQ(reduced.runs.size(), c.runs) << c.name << (growing ? ", growing" : "");
      EXPECT_EQ(reduced.faultColumns, c.faultColumns) << c.name << (growing ? ", growing" : "");
    }
  }
}

// What is kept of a series is its columns: a log of ten times the
// readings keeps no more, whether its span is known or grows.
TEST(PlotColumnsTest, MemoryIsTheColumnsHoweverLongTheLog) {
  constexpr int kColumns = 100;
  // The bound has no number of readings in it. It uses the finer columns of the growing kind for
  // both, as those need the most room.
  const size_t bound = size_t(kColumns) * kGrowingColumnsPerPixel * kStretchesPerColumn;
  for (bool growing : {false, true}) {
    size_t stored[2] = {};
    for (int length : {1, 10}) {
      // 20000 or 200000 readings, so about 200 or 2000 to a column: both far more than the columns
      // could hold one by one.
      const int64_t readings = 20000 * length;
      const ColumnSpan span = {0, (readings - 1) * kMsPerSecond, kColumns};
      std::optional<SeriesReduction> reduction;
      if (growing) {
        reduction.emplace(kColumns);
      } else {
        reduction.emplace(span);
      }
      for (int64_t s = 0; s < readings; ++s) {
        // Missed readings now and then, and a stop: breaks in the columns.
        const ValueFlag flag = s % 97 == 5 ? ValueFlag::kMissed : ValueFlag::kNone;
        // Past the middle the times jump ahead by an hour, so the log has one long stop as well as
        // the missed readings. The later half then runs on past the end of the span.
        reduction->Add((s + (s > readings / 2 ? 3600 : 0)) * kMsPerSecond, double(s % 13), flag);
      }
      // The lengths 1 and 10 become the indexes 0 and 1.
      stored[length / 10] = reduction->StoredStretches();
      EXPECT_LE(stored[length / 10], bound) << (growing ? "growing" : "known");
      // Missed readings count as readings too, though they give the line no value.
      EXPECT_EQ(reduction->Readings(), size_t(readings));
    }
    EXPECT_GE(stored[0], size_t(kColumns)) << "each column keeps its values";
    EXPECT_GE(stored[1], stored[0]);
  }
}

// The usual interval is the middle one, counted by length; past the
// lengths it counts exactly, in coarser steps.
TEST(IntervalMedianTest, TheMiddleIntervalOfAnyMany) {
  struct Case {
    const char* name;
    std::vector<int64_t> intervals;
    int64_t median;
  };
  // The odd case sorts to 999, 1000, 1001, 3000, 50000 and gives 1001, so one long stop does not
  // move the result as it would move a mean. Of an even number the one at index n/2 is taken: of
  // 10, 20, 30, 40 that is 30, with no averaging. With no interval the answer is 0, which a caller
  // must not take for a real length.
  const Case cases[] = {
      {"none", {}, 0},
      {"one", {1000}, 1000},
      {"odd", {1000, 3000, 999, 1001, 50000}, 1001},
      {"even: the later middle one", {10, 20, 30, 40}, 30},
      {"jitter", {998, 1002, 1000, 1001, 999, 1000, 1000}, 1000},
  };
  for (const Case& c : cases) {
    IntervalMedian median;
    for (int64_t interval : c.intervals)
      median.Add(interval);
    EXPECT_EQ(median.Median(), c.median) << c.name;
  }
  IntervalMedian many;
  // Four times as many different lengths as are kept apart, each seen once. Neighbouring lengths
  // have to be merged, and the middle, which is 1000 plus twice the limit, may then be off by a
  // few milliseconds, here at most 4.
  for (int64_t i = 0; i < int64_t(kMaxIntervalLengths) * 4; ++i)
    many.Add(1000 + i);
  EXPECT_LE(many.Lengths(), kMaxIntervalLengths);
  EXPECT_NEAR(double(many.Median()), 1000.0 + double(kMaxIntervalLengths) * 2, 4);
}

// Ten columns over 1000 ms are 100 ms each. The end of the span would by that arithmetic be column
// 10, so it is held to 9, and times outside the span go to the nearest edge instead of giving an
// index outside the columns.
TEST(PlotColumnsTest, ColumnsCoverTheSpanEvenly) {
  const ColumnSpan span = {1000, 2000, 10};
  EXPECT_EQ(span.ColumnOf(1000), 0);
  EXPECT_EQ(span.ColumnOf(1099), 0);
  EXPECT_EQ(span.ColumnOf(1100), 1);
  EXPECT_EQ(span.ColumnOf(1999), 9);
  EXPECT_EQ(span.ColumnOf(2000), 9);
  EXPECT_EQ(span.ColumnOf(0), 0);
  EXPECT_EQ(span.ColumnOf(5000), 9);
}

// Tells whether a step is 1, 2 or 5 times a power of ten. 0.05 has a logarithm of about -1.3, so
// the power is 0.01 and the factor 5. The step has to be above zero for the logarithm to exist.
bool IsRoundStep(double step) {
  // The small addition guards exact powers of ten: a logarithm that comes out a hair below its
  // whole number would otherwise be rounded down to the next lower power, and the step would be 10
  // times that, which is not in the list.
  const double power = std::pow(10.0, std::floor(std::log10(step) + 1e-9));
  for (double mantissa : {1.0, 2.0, 5.0}) {
    if (std::abs(step - mantissa * power) < power * 1e-9) return true;
  }
  return false;
}

TEST(PlotTicksTest, ValueScalesHaveRoundStepsAndAMargin) {
  struct Case {
    const char* name;
    double min, max;
    int maxTicks;
    double low, high, step;
    int decimals;
  };
  // 21.4 to 21.6 with a step of 0.05 runs from 21.35 to 21.65, seven ticks. The end values of the
  // percentage are ticks themselves, so the scale goes one step further on either side, to -20 and
  // 120. A flat line gets a range made around its value, and a minimum above the maximum means
  // there were no values, which gives 0 to 1.
  const Case cases[] = {
      {"a settled sensor", 21.4, 21.6, 8, 21.35, 21.65, 0.05, 2},
      {"a percentage", 0, 100, 10, -20, 120, 20, 0},
      {"the whole range of a Pt 100", -200, 850, 8, -400, 1000, 200, 0},
      {"a flat line", 21.5, 21.5, 8, 21, 22, 0.2, 1},
      {"a flat line at zero", 0, 0, 8, -0.6, 0.6, 0.2, 1},
      {"a flat resistance", 1000, 1000, 4, 990, 1010, 5, 0},
      {"no values: faults only", 1, 0, 8, 0, 1, 0.2, 1},
  };
  for (const Case& c : cases) {
    const std::optional<ValueScale> found = RoundScale(c.min, c.max, c.maxTicks);
    ASSERT_TRUE(found) << c.name;
    const ValueScale& scale = *found;
    EXPECT_NEAR(scale.low, c.low, 1e-9) << c.name;
    EXPECT_NEAR(scale.high, c.high, 1e-9) << c.name;
    EXPECT_NEAR(scale.step, c.step, 1e-12) << c.name;
    EXPECT_EQ(scale.decimals, c.decimals) << c.name;
    EXPECT_TRUE(IsRoundStep(scale.step)) << c.name;
    ASSERT_FALSE(scale.ticks.empty()) << c.name;
    EXPECT_NEAR(scale.ticks.front(), scale.low, 1e-9) << c.name;
    EXPECT_NEAR(scale.ticks.back(), scale.high, 1e-9) << c.name;
    // The margin is asked for only where there is a range. The case without values has its minimum
    // above its maximum, and a flat line is covered by the numbers in its row.
    if (c.max > c.min) {
      EXPECT_LT(scale.low, c.min) << c.name << ": a margin below";
      EXPECT_GT(scale.high, c.max) << c.name << ": a margin above";
    }
    for (double tick : scale.ticks) {
      // Ticks are whole multiples of the step, not steps counted from the lowest value. The
      // comparison leaves room for rounding because a step such as 0.05 has no exact double.
      const double steps = tick / scale.step;
      EXPECT_NEAR(steps, std::round(steps), 1e-6) << c.name << ": " << tick;
    }
  }
  // Rounding to two decimals leaves a zero that still has its sign, and a tick at zero would be
  // labelled "-0.00" if that were not taken off.
  EXPECT_EQ(TickText(-0.0000001, 2), "0.00");
  EXPECT_EQ(TickText(21.35, 2), "21.35");
  EXPECT_EQ(TickText(-400, 0), "-400");
}

// Values a log can hold but no transmitter sends: the scale has a bounded
// number of ticks, each a number and all apart, or there is none.
TEST(PlotTicksTest, AnyValuesGiveAFewTicksApartOrNoScale) {
  struct Case {
    const char* name;
    double min, max;
    int maxTicks;
    bool shown;
  };
  // Near 1e15 neighbouring doubles are 0.125 apart, and near 1.1e17 they are 16 apart, so in the
  // first two cases there are no numbers between the ends to put ticks on. In the last the
  // distance from end to end is itself too large for a double. These have no scale; the others do,
  // even when asked for 0 ticks or for 500.
  const Case cases[] = {
      {"an eighth apart at 1e15", 1e15, 1e15 + 0.125, 10, false},
      {"ten apart at 1.1e17", 111111111111111110.38, 111111111111111120.38, 10, false},
      {"a thousand apart at 1e15", 1e15, 1e15 + 1000, 10, true},
      {"zero and the least subnormal", 0, 4.9e-324, 10, true},
      {"closer than a label's last decimal", 21.5, 21.5 + 1e-12, 10, true},
      {"a flat line at 1e15", 1e15, 1e15, 10, true},
      {"a flat line at the largest single", FLT_MAX, FLT_MAX, 10, true},
      {"the singles from end to end", -FLT_MAX, FLT_MAX, 12, true},
      {"a picture taller than its ticks", 0, 100, 500, true},
      {"the least singles", FLT_MIN, 2 * FLT_MIN, 10, true},
      {"no ticks asked", 0, 100, 0, true},
      {"the doubles from end to end", -DBL_MAX, DBL_MAX, 10, false},
  };
  for (const Case& c : cases) {
    const std::optional<ValueScale> scale = RoundScale(c.min, c.max, c.maxTicks);
    ASSERT_EQ(scale.has_value(), c.shown) << c.name;
    if (!scale) continue;
    EXPECT_TRUE(std::isfinite(scale->step) && scale->step > 0) << c.name;
    EXPECT_TRUE(IsRoundStep(scale->step)) << c.name;
    EXPECT_GE(scale->decimals, 0) << c.name;
    // Equality is allowed here, unlike in the test above: at these sizes it is enough that the
    // values lie within the scale.
    EXPECT_LE(scale->low, c.min) << c.name;
    EXPECT_GE(scale->high, c.max) << c.name;
    EXPECT_LT(scale->low, scale->high) << c.name;
    ASSERT_GE(scale->ticks.size(), 2u) << c.name;
    EXPECT_LE(scale->ticks.size(), size_t(kMaxValueTicks)) << c.name;
    for (size_t i = 0; i < scale->ticks.size(); ++i) {
      EXPECT_TRUE(std::isfinite(scale->ticks[i])) << c.name;
      if (i > 0) {
        // Two ticks that round to the same double would be drawn on top of each other, so each has
        // to be truly larger than the one before.
        EXPECT_GT(scale->ticks[i], scale->ticks[i - 1]) << c.name;
      }
    }
  }
}

// Steps outside the range are held to its ends, and what is not a positive number, NAN included,
// becomes the least step. After the largest step the next is the same one again, so a loop that
// asks for ever larger steps needs another way to end.
TEST(RoundStepsTest, StepsStayNumbersForStepsNoAxisTakes) {
  EXPECT_EQ(RoundStepAtLeast(0), kLeastRoundStep);
  EXPECT_EQ(RoundStepAtLeast(4.9e-324), kLeastRoundStep);
  EXPECT_EQ(RoundStepAtLeast(-1), kLeastRoundStep);
  EXPECT_EQ(RoundStepAtLeast(NAN), kLeastRoundStep);
  EXPECT_EQ(RoundStepAtLeast(INFINITY), kMostRoundStep);
  EXPECT_EQ(RoundStepAtLeast(DBL_MAX), kMostRoundStep);
  EXPECT_EQ(NextRoundStep(kMostRoundStep), kMostRoundStep);
  // The steps go 1, 2, 5 and then 10 times as much: 0.3 is rounded up to 0.5, and after 0.5 comes
  // 1.
  EXPECT_DOUBLE_EQ(RoundStepAtLeast(0.3), 0.5);
  EXPECT_DOUBLE_EQ(NextRoundStep(0.5), 1);
  for (double step : {0.0, -1.0, double(INFINITY), double(NAN)})
    EXPECT_EQ(DecimalsOfStep(step), 0) << step;
  EXPECT_EQ(DecimalsOfStep(0.02), 2);
}

TEST(PlotTicksTest, TimeTicksAreRoundInTheLogsZoneWithTheDateOnceTheSpanPassesMidnight) {
  struct Case {
    const char* name;
    int64_t fromMs, toMs;
    int offset, maxTicks;
    int64_t step;
    std::vector<std::string> firstLabels;
    std::vector<std::string> dates;  // of the ticks that carry one, in order
  };
  // 2024-05-01T06:00:00+02:00
  const int64_t morning = kMayFirst - 4 - (8 * kMsPerHour + 3 * kMsPerMinute + 22 * kMsPerSecond);
  // A day from 06:00 to 06:00 in steps of 3 h has nine ticks, where steps of 2 h would have 13,
  // over the 12 allowed. The first tick and the one at midnight carry a date. At -300 the same
  // span starts at 23:00 on 30 April, so its first tick is already midnight and one date is
  // enough. With steps of a day the label is the date itself and the separate date stays empty.
  const Case cases[] = {
      {"ten minutes",
       kMayFirst,
       kMayFirst + 10 * kMsPerMinute,
       kCest,
       12,
       kMsPerMinute,
       {"14:04", "14:05"},
       {}},
      {"half a minute",
       kMayFirst,
       kMayFirst + 30 * kMsPerSecond,
       kCest,
       12,
       5 * kMsPerSecond,
       {"14:03:25", "14:03:30"},
       {}},
      {"a day",
       morning,
       morning + kMsPerDay,
       kCest,
       12,
       3 * kMsPerHour,
       {"06:00", "09:00"},
       {"2024-05-01", "2024-05-02"}},
      {"a day west of UTC",
       morning,
       morning + kMsPerDay,
       -300,
       12,
       3 * kMsPerHour,
       {"00:00", "03:00"},
       {"2024-05-01"}},  // from 23:00 on the 30th: the first tick is the 1st's midnight
      {"ten days",
       morning,
       morning + 10 * kMsPerDay,
       kCest,
       12,
       kMsPerDay,
       {"2024-05-02", "2024-05-03"},
       {}},
  };
  for (const Case& c : cases) {
    const std::vector<TimeTick> ticks = TimeTicks(c.fromMs, c.toMs, c.offset, c.maxTicks);
    ASSERT_GE(ticks.size(), c.firstLabels.size()) << c.name;
    EXPECT_LE(int(ticks.size()), c.maxTicks) << c.name;
    for (size_t i = 0; i < c.firstLabels.size(); ++i)
      EXPECT_EQ(ticks[i].label, c.firstLabels[i]) << c.name;
    std::vector<std::string> dates;
    for (size_t i = 0; i < ticks.size(); ++i) {
      const TimeTick& tick = ticks[i];
      EXPECT_GE(tick.utcMs, c.fromMs) << c.name;
      EXPECT_LE(tick.utcMs, c.toMs) << c.name;
      const int64_t local = tick.utcMs + c.offset * kMsPerMinute;
      // Ticks are round in local time, so the offset is added before the remainder is taken. The
      // remainder is taken twice because in C++ it is negative for a negative time.
      EXPECT_EQ(((local % c.step) + c.step) % c.step, 0) << c.name << ": " << tick.label;
      if (i > 0) {
        EXPECT_EQ(tick.utcMs - ticks[i - 1].utcMs, c.step) << c.name;
      }
      if (!tick.date.empty()) dates.push_back(tick.date);
    }
    EXPECT_EQ(dates, c.dates) << c.name;
  }
}

// A day at 1 s of 8 units, as noisy as a real sensor, with faults and
// gaps: the picture stays under 1 MB however many readings there are.
TEST(PlotSvgTest, ADayOfEightUnitsAtASecondStaysUnderAMegabyte) {
  const PlotSpan span = {kMayFirst, kMayFirst + kMsPerDay - kMsPerSecond, kCest};
  // The series have to be reduced to the number of columns the picture will have, so this uses the
  // same default look that PlotSvg is given below.
  const ColumnSpan columns = {span.fromMs, span.toMs, PlotColumns({})};
  std::vector<PlottedSeries> series;
  // A fixed seed makes the picture, and so its size, the same on each run.
  uint32_t noise = 12345;
  for (int unit = 0; unit < 8; ++unit) {
    std::vector<SeriesPoint> points;
    for (int64_t s = 0; s < kMsPerDay / kMsPerSecond; ++s) {
      noise = noise * 1103515245u + 12345u;
      // The upper 16 bits of the noise give a value from 0 up to but not including 1, on top of a
      // slow wave and a level of the unit's own. Noise in each reading gives nearly every column
      // its own minimum and maximum, which is the costly case for the size.
      const double value = 20 + unit + std::sin(double(s) / 8000) + double(noise >> 16) / 65536.0;
      // 86400 readings a unit, with a fault at 17, 5017 and so on, 18 in all, and a missed one
      // every 777 readings.
      const ValueFlag flag = s % 5000 == 17 ? ValueFlag::kFault
                             : s % 777 == 3 ? ValueFlag::kMissed
                                            : ValueFlag::kNone;
      points.push_back({kMayFirst + s * kMsPerSecond, value, flag});
    }
    series.push_back(ReducedSeriesOf(points, columns));
    series.back().name = std::to_string(23050017 + unit);
  }
  std::string svg, why;
  ASSERT_TRUE(PlotSvg(series, span, {}, svg, why)) << why;
  EXPECT_LT(svg.size(), 1000000u);
  // One path for each unit: the gaps in a line are breaks within its path and do not start another
  // element.
  EXPECT_EQ(Count(svg, "<path class=\"series\""), 8u);
  EXPECT_GT(Count(svg, "<rect x="), 8u) << "fault marks";
}

// The title holds two bytes XML cannot have, \x01 and a stray \xff, and after them a proper
// character of two bytes that must come through unchanged. Names are escaped both in the attribute
// and in the legend's text.
TEST(PlotSvgTest, TextsAreEscapedAndWhatXmlCannotHoldIsReplaced) {
  PlotLook look;
  look.title = "a<b & \"c\"\x01\xff\xc3\xa1";
  const PlotSpan span = {kMayFirst, kMayFirst + kMsPerSecond, kCest};
  // Two readings at the two ends of the span, with values 1 and 2: the legend's mean is therefore
  // 1.50.
  std::vector<PlottedSeries> series = {
      ReducedSeriesOf({{kMayFirst, 1}, {kMayFirst + kMsPerSecond, 2}},
                      {span.fromMs, span.toMs, PlotColumns(look)})};
  series[0].name = "x&y";
  std::string svg, why;
  ASSERT_TRUE(PlotSvg(series, span, look, svg, why));
  const std::string bad = kReplacementCharacter;
  EXPECT_TRUE(Contains(svg, "<title>a&lt;b &amp; &quot;c&quot;" + bad + bad + "\xc3\xa1</title>"))
      << svg;
  EXPECT_TRUE(Contains(svg, "data-name=\"x&amp;y\""));
  EXPECT_TRUE(Contains(svg, ">x&amp;y  min 1.00  max 2.00  mean 1.50<"));
}

TEST(XmlTextTest, OnlyCharactersXmlAllowsPassTheRestIsReplaced) {
  using namespace std::string_literals;
  const std::string r = kReplacementCharacter;
  // Bytes that are not UTF-8 are replaced one by one: an overlong form of three bytes gives three
  // marks, and so does half of a surrogate pair. The noncharacters U+FFFE and U+FFFF are well
  // formed, so each gives one mark for its three bytes. Of the characters below the space the tab
  // passes, while line feed and return are replaced like the others. The text with a NUL needs the
  // s suffix, or it would end at that byte.
  const std::pair<std::string, std::string> cases[] = {
      {"Bench 3 <\"A\" & B>", "Bench 3 &lt;&quot;A&quot; &amp; B&gt;"},
      {"tab\there", "tab\there"},
      {"nul\0, bell\a, line\n, return\r, escape\x1b"s,
       "nul" + r + ", bell" + r + ", line" + r + ", return" + r + ", escape" + r},
      {"\xc3\xa1 \xe2\x82\xac \xf0\x9f\x98\x80", "\xc3\xa1 \xe2\x82\xac \xf0\x9f\x98\x80"},
      {"\xef\xbf\xbd \xf4\x8f\xbf\xbd", "\xef\xbf\xbd \xf4\x8f\xbf\xbd"},
      {"\x7f\xc2\x85", "\x7f\xc2\x85"},  // allowed, if discouraged
      {"stray \x80 and \xbf", "stray " + r + " and " + r},
      {"lead \xff \xfe \xf8\x88\x80\x80\x80", "lead " + r + " " + r + " " + r + r + r + r + r},
      {"overlong \xc0\xaf \xc1\xbf", "overlong " + r + r + " " + r + r},
      {"overlong \xe0\x80\xaf \xf0\x82\x82\xac", "overlong " + r + r + r + " " + r + r + r + r},
      {"surrogates \xed\xa0\x80\xed\xbf\xbf", "surrogates " + r + r + r + r + r + r},
      {"past U+10FFFF \xf4\x90\x80\x80 \xf7\xbf\xbf\xbf",
       "past U+10FFFF " + r + r + r + r + " " + r + r + r + r},
      {"noncharacters \xef\xbf\xbe\xef\xbf\xbf", "noncharacters " + r + r},
      {"cut \xe2\x82", "cut " + r + r},
      {"cut \xf0\x9f\x98 short", "cut " + r + r + r + " short"},
  };
  for (const auto& [text, xml] : cases)
    EXPECT_EQ(XmlText(text), xml) << PrintableText(text);
}

// Only a dot in the last part of the path begins an extension, with either slash as the separator,
// so "logs.d/bench" gets .svg added and does not become "logs.svg". A dot at the very start of the
// name belongs to the name: ".bench" becomes ".bench.svg".
TEST(PlotCommandTest, ThePictureIsTheFirstLogsNameWithSvgForItsExtension) {
  const std::pair<const char*, const char*> cases[] = {
      {"bench.csv", "bench.svg"},
      {"logs/bench-2024-05-01.jsonl", "logs/bench-2024-05-01.svg"},
      {"logs.d/bench", "logs.d/bench.svg"},
      {"C:\\logs.d\\bench", "C:\\logs.d\\bench.svg"},
      {".bench", ".bench.svg"},
  };
  for (const auto& [log, picture] : cases) {
    PlotOptions options;
    // The second log is there to show that it has no say in the name.
    options.logs = {log, "other.csv"};
    EXPECT_EQ(PlotOutputPath(options), picture) << log;
  }
  // An output that was given is used as it stands, and the logs are not looked at for it.
  PlotOptions named;
  named.logs = {"bench.csv"};
  named.output = "day.svg";
  EXPECT_EQ(PlotOutputPath(named), "day.svg");
}

}  // namespace
