// The log's file through the platform's file layer, natively and under
// Wine: what it appends to, its rotation, and a file that cannot be
// written for a while (its folder missing), which loses no line.
#include <cerrno>
#include <string>
#include <vector>

#include "link/port_error.h"
#include "log/log_file.h"
#include "log/status_file.h"
#include "platform/file_io.h"
#include "readings/log_layout.h"
#include "readings/log_line.h"
#include "tests/support/scratch_folder.h"

#ifdef _WIN32
#include <windows.h>
// Windows has separate codes for a missing folder and a missing file, and this is the folder's.
// POSIX gives ENOENT for both, so the tests compare the text of whichever applies.
constexpr int kMissingFolder = ERROR_PATH_NOT_FOUND;
#else
constexpr int kMissingFolder = ENOENT;
#endif

namespace {

using Strings = std::vector<std::string>;

// The newline is part of the header: the expected contents are built by adding lines straight
// after it.
constexpr char kHeader[] = "time,value\n";

// Any instant: the file of a log without rotation does not depend on it.
const auto kSomeTime = LocalTime(2024, 5, 1, 14, 3, 22);

using LogFileTest = ScratchFolder;

TEST_F(LogFileTest, AppendsToWhatTheFileHoldsWithAHeaderOnlyWhenItIsNewOrEmpty) {
  struct Case {
    const char* what;
    bool exists;
    const char* before;
    const char* header;
    const char* after;
  };
  // A last line without its newline is ended before anything is added: "time,value\n0" becomes
  // "time,value\n0\n1\n2\n". The header is not written again there, as the file already held
  // something.
  const Case cases[] = {
      {"a new file", false, "", kHeader, "time,value\n1\n2\n"},
      {"an empty file", true, "", kHeader, "time,value\n1\n2\n"},
      {"whole lines", true, "time,value\n0\n", kHeader, "time,value\n0\n1\n2\n"},
      {"a cut line", true, "time,value\n0", kHeader, "time,value\n0\n1\n2\n"},
      {"a cut line, no header", true, "0", "", "0\n1\n2\n"},
      {"no header", false, "", "", "1\n2\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = In(std::string(c.what) + ".csv");
    if (c.exists) WriteAll(path, OnDisk(c.before));
    // Two runs, each with its line: the first with its newline, the second
    // given without one.
    LogFile(path, LogRotation::kNone, c.header, Recorder()).Append("1\n", kSomeTime);
    // Each LogFile here is a temporary that is gone at the end of its statement, so the second run
    // opens the file anew and has to find from its content that no header is due.
    LogFile(path, LogRotation::kNone, c.header, Recorder()).Append("2", kSomeTime);
    EXPECT_EQ(FileContents(path), OnDisk(c.after));
  }
  EXPECT_EQ(told, Strings{});
}

TEST_F(LogFileTest, RotatesAtEachHourAndDayOfLocalTimeEachFileWithItsHeader) {
  struct Line {
    std::chrono::system_clock::time_point when;
    const char* text;
  };
  struct Case {
    LogRotation rotation;
    std::vector<Line> lines;
    std::vector<std::pair<std::string, std::string>> files;
  };
  // The boundaries are exact: 13:59:59.999 still belongs to the file of 13, and 14:00:00 is the
  // first instant of the next. The same holds for the day, with midnight across the end of a
  // month.
  const Case cases[] = {
      {LogRotation::kHour,
       {{LocalTime(2024, 5, 1, 13, 59, 59) + std::chrono::milliseconds(999), "a"},
        {LocalTime(2024, 5, 1, 14, 0, 0), "b"},
        {LocalTime(2024, 5, 1, 14, 59, 59), "c"},
        {LocalTime(2024, 5, 1, 15, 0, 0), "d"}},
       {{"bench-2024-05-01T13.csv", "a\n"},
        {"bench-2024-05-01T14.csv", "b\nc\n"},
        {"bench-2024-05-01T15.csv", "d\n"}}},
      {LogRotation::kDay,
       {{LocalTime(2024, 4, 30, 0, 0, 0), "a"},
        {LocalTime(2024, 4, 30, 23, 59, 59), "b"},
        {LocalTime(2024, 5, 1, 0, 0, 0), "c"}},
       {{"bench-2024-04-30.csv", "a\nb\n"}, {"bench-2024-05-01.csv", "c\n"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.rotation));
    // Each case starts with an empty folder, because the names in it are compared as a whole
    // below.
    fs::remove_all(folder);
    fs::create_directories(folder);
    LogFile log(In("bench.csv"), c.rotation, kHeader, Recorder());
    for (const Line& line : c.lines)
      log.Append(line.text, line.when);
    std::set<std::string> names;
    for (const auto& [name, lines] : c.files) {
      names.insert(name);
      EXPECT_EQ(FileContents(In(name)), OnDisk(kHeader + lines)) << name;
    }
    // Also shows that no file is made under the log's plain name, "bench.csv", while it rotates.
    EXPECT_EQ(Names(folder), names);
  }
  EXPECT_EQ(told, Strings{});
}

TEST_F(LogFileTest, AFolderMissingForAWhileIsToldOnceEachWayAndLosesNoLine) {
  const std::string path = In("later/log.csv");
  LogFile log(path, LogRotation::kNone, kHeader, Recorder());
  // More than one write takes, so that the held lines go out in parts.
  const std::string filler(100, 'x');
  std::string expected = kHeader;
  // The 2000 lines come to 210890 bytes, each being its number, a comma, 100 characters and a
  // newline.
  for (int i = 0; i < 2000; ++i) {
    const std::string line = std::to_string(i) + "," + filler + "\n";
    log.Append(line, kSomeTime);
    // Append and Retry both run while the folder is missing, for every line, yet the failure is
    // told a single time below.
    log.Retry();
    expected += line;
  }
  EXPECT_EQ(log.Held(), 2000u);
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(told[0], "cannot write " + path + ": " + SystemErrorText(kMissingFolder) +
                         "; keeping the readings in memory until it can be written, up to 86400");

  fs::create_directories(folder / "later");
  // Retry alone brings out what is held, with no new line needed to set it off, and the header
  // goes first as the file is new.
  log.Retry();
  EXPECT_EQ(log.Held(), 0u);
  EXPECT_EQ(FileContents(path), OnDisk(expected));
  log.Append("last", kSomeTime);
  EXPECT_EQ(FileContents(path), OnDisk(expected + "last\n"));
  EXPECT_EQ(told, (Strings{told[0], path + " can be written again"}));
  EXPECT_EQ(log.Dropped(), 0u);
}

TEST_F(LogFileTest, PastTheLimitTheOldestAreDroppedCountedAndTold) {
  const std::string path = In("later/log.csv");
  LogFile log(path, LogRotation::kNone, kHeader, Recorder(), 3);
  // With room for 3, "4" pushes out "1" and brings the message about the limit. "5" pushes out "2"
  // without a word, so two lines are dropped but the messages stay at two.
  for (const char* line : {"1", "2", "3", "4", "5"})
    log.Append(line, kSomeTime);
  EXPECT_EQ(log.Held(), 3u);
  EXPECT_EQ(log.Dropped(), 2u);
  ASSERT_EQ(told.size(), 2u);
  EXPECT_EQ(told[1],
            "the readings held for " + path + " are over the limit of 3: dropping the oldest");

  fs::create_directories(folder / "later");
  // The new line joins the held ones before the file is tried: "6" pushes out "3" although the
  // folder is back. Hence 4, 5 and 6 in the file and three dropped, not two.
  log.Append("6", kSomeTime);
  EXPECT_EQ(FileContents(path), OnDisk("time,value\n4\n5\n6\n"));
  EXPECT_EQ(told.size(), 3u);
  EXPECT_EQ(told.back(), path + " can be written again; 3 readings dropped meanwhile");
  EXPECT_EQ(log.Held(), 0u);
  EXPECT_EQ(log.Dropped(), 3u);
}

// A held line keeps the instant it was appended with, and that picks its file when it is written
// at last. "a" goes to the file of 14 although the write happens after 15:00.
TEST_F(LogFileTest, LinesHeldAcrossAnHourGoToTheFileOfTheirHour) {
  LogFile log(In("later/bench.csv"), LogRotation::kHour, kHeader, Recorder());
  log.Append("a", LocalTime(2024, 5, 1, 14, 59, 58));
  log.Append("b", LocalTime(2024, 5, 1, 15, 0, 1));
  EXPECT_EQ(log.Held(), 2u);
  fs::create_directories(folder / "later");
  log.Append("c", LocalTime(2024, 5, 1, 15, 0, 2));
  EXPECT_EQ(FileContents(In("later/bench-2024-05-01T14.csv")), OnDisk("time,value\na\n"));
  EXPECT_EQ(FileContents(In("later/bench-2024-05-01T15.csv")), OnDisk("time,value\nb\nc\n"));
  // One message for the failure and one for the recovery, although two files were written.
  EXPECT_EQ(told.size(), 2u);
}

TEST_F(LogFileTest, AtTheEndALastTryIsMadeAndWhatIsStillHeldIsToldLost) {
  const std::string path = In("later/log.csv");
  {
    LogFile log(path, LogRotation::kNone, kHeader, Recorder());
    log.Append("1", kSomeTime);
    // The folder is still missing, so the last try fails and the line is given up: the second
    // message counts it as lost.
    log.Finish();
    EXPECT_EQ(told.back(), "1 reading could not be written to " + path);
    EXPECT_EQ(told.size(), 2u);
  }
  // Cleared once the first log is gone, so that the count below is of the second log's messages
  // only.
  told.clear();
  LogFile log(path, LogRotation::kNone, kHeader, Recorder());
  log.Append("2", kSomeTime);
  log.Append("3", kSomeTime);
  fs::create_directories(folder / "later");
  log.Finish();
  EXPECT_EQ(FileContents(path), OnDisk("time,value\n2\n3\n"));
  // The last try succeeded, so the recovery is the final message and no loss is told.
  EXPECT_EQ(told.back(), path + " can be written again");
  EXPECT_EQ(told.size(), 2u);
}

// A log of CSV of one unit, as zv3 log --csv --output writes it.
constexpr LogLayout kCsvLayout = {LogFormat::kCsv, false};
// The last argument judges the first line of a file that already holds something: it returns false
// and fills `why` when the line belongs to another kind of log. The limit on held lines is spelt
// out only because the check comes after it.
LogFile CsvLog(const std::string& path, LogRotation rotation, Tell tell) {
  return LogFile(path, rotation, LogCsvHeader(false), std::move(tell), kDefaultHeldLines,
                 [](const std::string& line, std::string& why) {
                   return FirstLineFits(line, kCsvLayout, why);
                 });
}

TEST_F(LogFileTest, AFileThatHoldsAnotherLogIsRefusedAtTheStartAndLeftAsItIs) {
  const std::string header = LogCsvHeader(false);
  struct Case {
    const char* what;
    std::string before;
    const char* why;  // empty: it is appended to
  };
  // A header cut short still counts as this log's own. It is ended with a newline and lines follow
  // it; it is neither completed nor written a second time.
  const Case cases[] = {
      {"the same log", header + "2024-05-01T14:03:22.004+02:00,108.38,,21.49,\n", ""},
      {"the same log, cut", header + "2024-05-01T14:03:22.004+02:00,108", ""},
      {"a cut header", "time,resistance_ohm,res", ""},
      {"a text log", "2024-05-01T14:03:22.004+02:00  108.38 Ohm  21.49 °C\n",
       "holds a text log of one transmitter"},
      {"a bus log", LogCsvHeader(true), "holds a CSV log with the columns time,address,serial,"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = In(std::string(c.what) + ".csv");
    WriteAll(path, OnDisk(c.before));
    LogFile log = CsvLog(path, LogRotation::kNone, Recorder());
    std::string why;
    // Open gives its reason to the caller through `why` and not through the recorder, which is why
    // `told` is still empty at the end of the test.
    const bool opened = log.Open(kSomeTime, why);
    EXPECT_EQ(opened, std::string(c.why).empty());
    if (!opened) {
      // A search from the back that may only match at 0 asks whether `why` starts with this text.
      // The end of the message differs by case, so it is not compared whole.
      EXPECT_EQ(why.rfind(path + " " + c.why, 0), 0u) << why;
      EXPECT_NE(why.find("; this log writes a CSV log with the columns time,resistance_ohm,"),
                std::string::npos)
          << why;
      EXPECT_EQ(FileContents(path), OnDisk(c.before));
      continue;
    }
    log.Append("2024-05-01T14:03:23.004+02:00,108.38,,21.49,", kSomeTime);
    // Every case has some content, which back() needs. A newline is expected only where the last
    // line was cut.
    const std::string whole = c.before.back() == '\n' ? c.before : c.before + "\n";
    EXPECT_EQ(FileContents(path), OnDisk(whole + "2024-05-01T14:03:23.004+02:00,108.38,,21.49,\n"));
  }
  EXPECT_EQ(told, Strings{});
}

TEST_F(LogFileTest, AFileOpenedAtTheStartGetsItsHeaderWithTheFirstLine) {
  const std::string path = In("new.csv");
  LogFile log = CsvLog(path, LogRotation::kNone, Recorder());
  std::string why;
  ASSERT_TRUE(log.Open(kSomeTime, why)) << why;
  // Opening puts nothing into the file, not even the header, so a run that ends before its first
  // reading leaves no header behind.
  EXPECT_EQ(FileContents(path), "");
  log.Append("1", kSomeTime);
  EXPECT_EQ(FileContents(path), OnDisk(LogCsvHeader(false) + "1\n"));

  std::string missing;
  EXPECT_FALSE(CsvLog(In("none/log.csv"), LogRotation::kNone, Recorder()).Open(kSomeTime, missing));
  // The reason has no "keeping the readings in memory" at its end, as a message from Append would:
  // at the start nothing is held yet.
  EXPECT_EQ(missing, "cannot write " + In("none/log.csv") + ": " + SystemErrorText(kMissingFolder));
  EXPECT_EQ(told, Strings{});
}

TEST_F(LogFileTest, ANextHoursFileThatHoldsAnotherLogKeepsItsLinesInMemoryAndTellsWhy) {
  const std::string next = In("bench-2024-05-01T15.csv");
  WriteAll(next, OnDisk("{\"time\": \"2024-05-01T15:00:00.000+02:00\"}\n"));
  LogFile log = CsvLog(In("bench.csv"), LogRotation::kHour, Recorder());
  log.Append("a", LocalTime(2024, 5, 1, 14, 59, 59));
  // The file of 15 is first looked at here, in the middle of the run. Its refusal is handled like
  // a failed write: "b" is held and the reason told, while "a" is already in the file of 14.
  log.Append("b", LocalTime(2024, 5, 1, 15, 0, 0));
  log.Retry();
  EXPECT_EQ(log.Held(), 1u);
  EXPECT_EQ(told,
            Strings{next + " holds JSON lines of one transmitter; this log writes a CSV log with "
                           "the columns time,resistance_ohm,resistance_flag,temperature_c,"
                           "temperature_flag; keeping the readings in memory until it can be "
                           "written, up to 86400"});
  fs::remove(next);
  // The refusal is not final. Retry looks at the path again, finds the other log gone and starts a
  // new file with its header.
  log.Retry();
  EXPECT_EQ(FileContents(next), OnDisk(LogCsvHeader(false) + "b\n"));
  EXPECT_EQ(log.Held(), 0u);
}

using ReplaceFileTest = ScratchFolder;

// ReplaceFileContent goes through a temporary file, so besides the content these checks list the
// whole folder after each step: a name left over would show there.
TEST_F(ReplaceFileTest, TheTemporaryFileIsNeverOneThatIsThereAndNothingIsLeftBehind) {
  const std::string path = In("status.json");
  // What the temporary file was once named: another user's file there
  // stays as it is.
  WriteAll(path + ".tmp", "someone else's\n");
  std::string why;
  ASSERT_TRUE(ReplaceFileContent(path, "{\"n\": 1}\n", why)) << why;
  ASSERT_TRUE(ReplaceFileContent(path, "{\"n\": 2}\n", why)) << why;
  EXPECT_EQ(FileContents(path), OnDisk("{\"n\": 2}\n"));
  EXPECT_EQ(FileContents(path + ".tmp"), "someone else's\n");
  EXPECT_EQ(Names(folder), (std::set<std::string>{"status.json", "status.json.tmp"}));

  // A replacement that fails (a folder where the file would be) takes its
  // temporary file away.
  fs::create_directories(folder / "taken");
  // A folder cannot be replaced by a file, so this fails late, when the new content has its
  // temporary file already. Nothing may be left beside the folder or inside it.
  EXPECT_FALSE(ReplaceFileContent(In("taken"), "{}\n", why));
  EXPECT_FALSE(why.empty());
  EXPECT_EQ(Names(folder), (std::set<std::string>{"status.json", "status.json.tmp", "taken"}));
  EXPECT_EQ(Names(folder / "taken"), std::set<std::string>{});

  // Asks beforehand whether a replacement could be made. It must leave no trace, and `why` is the
  // system's reason alone, without the path.
  EXPECT_TRUE(CanReplaceFile(path, why)) << why;
  EXPECT_FALSE(CanReplaceFile(In("none/status.json"), why));
  EXPECT_EQ(why, SystemErrorText(kMissingFolder));
  EXPECT_EQ(Names(folder), (std::set<std::string>{"status.json", "status.json.tmp", "taken"}));
}

using StatusFileTest = ScratchFolder;

TEST_F(StatusFileTest, ReplacesTheWholeFileAndTellsAFailureOnceEachWay) {
  const std::string path = In("later/status.json");
  StatusFile status(path, Recorder());
  EXPECT_FALSE(status.Write("{}\n"));
  // The second failure returns false like the first but tells nothing; only a change from working
  // to failing, or back, is told.
  EXPECT_FALSE(status.Write("{}\n"));
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(told[0], "cannot write the status to " + path + ": " + SystemErrorText(kMissingFolder));

  fs::create_directories(folder / "later");
  EXPECT_TRUE(status.Write("{\"units\": [1, 2, 3]}\n"));
  // The second content is shorter than the first, so anything left of the longer one would show at
  // the end of the file.
  EXPECT_TRUE(status.Write("{\"units\": []}\n"));
  EXPECT_EQ(FileContents(path), OnDisk("{\"units\": []}\n"));
  EXPECT_EQ(Names(folder / "later"), std::set<std::string>{"status.json"});
  EXPECT_EQ(told, (Strings{told[0], "the status is written to " + path + " again"}));
}

}  // namespace
