// The names of a rotated log's files, and the options that ask for the
// log's files.
#include <gtest/gtest.h>

#include <ctime>

#include "log/log_file_options.h"
#include "tests/support/broken_down_time.h"

namespace {

// The stamp goes before the last dot of the name itself. A dot in a folder, as in "logs.d/bench",
// or at the very start of the name, as in ".bench", begins no extension, so there the stamp goes
// at the end.
TEST(RotatedPathTest, PutsTheDateBeforeTheExtensionOfTheFilesName) {
  struct Case {
    const char* path;
    LogRotation rotation;
    std::tm local;
    const char* rotated;
  };
  // Months count from 1 here, as "05" in the results shows. The hour, 14, appears only in names
  // that rotate by the hour. A time already broken down keeps the results free of the machine's
  // time zone.
  const std::tm may = Tm(2024, 5, 1, 14);
  const Case cases[] = {
      {"bench.csv", LogRotation::kDay, may, "bench-2024-05-01.csv"},
      {"bench.csv", LogRotation::kHour, may, "bench-2024-05-01T14.csv"},
      {"bench.csv", LogRotation::kNone, may, "bench.csv"},
      {"bench.csv", LogRotation::kHour, Tm(2025, 1, 2, 3), "bench-2025-01-02T03.csv"},
      {"bench", LogRotation::kDay, may, "bench-2024-05-01"},
      {"bench.tar.gz", LogRotation::kDay, may, "bench.tar-2024-05-01.gz"},
      {"logs.d/bench", LogRotation::kDay, may, "logs.d/bench-2024-05-01"},
      {"logs.d/bench.csv", LogRotation::kDay, may, "logs.d/bench-2024-05-01.csv"},
      {"C:\\logs.d\\bench", LogRotation::kDay, may, "C:\\logs.d\\bench-2024-05-01"},
      {".bench", LogRotation::kDay, may, ".bench-2024-05-01"},
      {"logs/.bench", LogRotation::kDay, may, "logs/.bench-2024-05-01"},
      {"logs/.bench.csv", LogRotation::kDay, may, "logs/.bench-2024-05-01.csv"},
      {"../bench", LogRotation::kDay, may, "../bench-2024-05-01"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RotatedPath(c.path, c.rotation, c.local), c.rotated) << c.path;
  }
}

// The reverse of RotatedPath, for any date: what surrounds the stamp must match the log's name,
// and the stamp must have the shape of this rotation. "bench-2024-05-02T14.csv" is thus a file of
// an hourly log but not of a daily one. Without rotation the one file is the log's own name.
TEST(RotatedPathTest, TellsTheNamesOfARotatedLogsFilesAtAnyHourOrDay) {
  struct Case {
    const char* log;
    LogRotation rotation;
    const char* name;
    bool rotated;
  };
  const Case cases[] = {
      {"bench.csv", LogRotation::kDay, "bench-2024-05-02.csv", true},
      {"bench.csv", LogRotation::kDay, "bench-1999-12-31.csv", true},
      {"bench.csv", LogRotation::kHour, "bench-2024-05-02T23.csv", true},
      {"bench", LogRotation::kDay, "bench-2024-05-02", true},
      {".bench", LogRotation::kDay, ".bench-2024-05-02", true},
      {"bench.tar.gz", LogRotation::kDay, "bench.tar-2024-05-02.gz", true},
      // The log's own name is none of its files; nor is another day's shape.
      {"bench.csv", LogRotation::kDay, "bench.csv", false},
      {"bench.csv", LogRotation::kDay, "bench-2024-05-02T14.csv", false},
      {"bench.csv", LogRotation::kHour, "bench-2024-05-02.csv", false},
      {"bench.csv", LogRotation::kDay, "bench-2024-05-xx.csv", false},
      {"bench.csv", LogRotation::kDay, "bench_2024-05-02.csv", false},
      {"bench.csv", LogRotation::kDay, "bench-2024-05-02.json", false},
      {"bench.csv", LogRotation::kDay, "other-2024-05-02.csv", false},
      {"bench.csv", LogRotation::kDay, "bench-2024-05-02.csv.gz", false},
      {"bench.csv", LogRotation::kNone, "bench.csv", true},
      {"bench.csv", LogRotation::kNone, "bench-2024-05-02.csv", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsRotatedName(c.log, c.rotation, c.name), c.rotated) << c.log << " " << c.name;
  }
}

// Goes through both steps that can refuse, and leaves the reason in `error` whichever it was.
// CheckLogFile runs after all the arguments are taken, so a rule between two options does not
// depend on their order.
bool Parse(const std::vector<std::string>& args, LogFileOptions& options, std::string& error) {
  cmdline::Grammar<LogFileOptions> grammar;
  // The rules of three groups of options are joined into one grammar, so that arguments from
  // different groups can stand in one command.
  grammar.rules = OutputFileRules();
  cmdline::Append(grammar.rules, StatusFileRules());
  cmdline::Append(grammar.rules, PrometheusFileRules());
  cmdline::Problem problem;
  if (!cmdline::Parse(grammar, args, options, problem)) {
    error = cmdline::ProblemText(problem, "zv3 log");
    return false;
  }
  return CheckLogFile(options, error);
}

TEST(LogFileOptionsTest, TakeTheLogsFileItsRotationAndTheStatusFile) {
  LogFileOptions options;
  std::string error;
  ASSERT_TRUE(
      Parse({"--output", "bench.csv", "--rotate", "day", "--status", "bench.json"}, options, error))
      << error;
  EXPECT_EQ(options.output, "bench.csv");
  EXPECT_EQ(options.rotation, LogRotation::kDay);
  EXPECT_EQ(options.status, "bench.json");

  // A fresh object, since values taken by the first parse would hide what the defaults are.
  LogFileOptions none;
  ASSERT_TRUE(Parse({}, none, error)) << error;
  EXPECT_EQ(none.output, "");
  EXPECT_EQ(none.rotation, LogRotation::kNone);
  EXPECT_EQ(none.status, "");
  // Each of these stands without the others, and --rotate may come before the --output it needs.
  for (const std::vector<std::string>& alone : {std::vector<std::string>{"--status", "s.json"},
                                                {"--output", "b.csv"},
                                                {"--rotate", "hour", "--output", "b.csv"}}) {
    LogFileOptions options;
    EXPECT_TRUE(Parse(alone, options, error)) << error;
  }
}

TEST(LogFileOptionsTest, RefuseWhatNamesNoFileOrNoRotation) {
  struct Case {
    std::vector<std::string> args;
    const char* error;
  };
  // An empty name is refused when it is given, although a field left at its default is empty too
  // and passes. The rotation's word must match in case: "Hour" is refused like "week".
  const Case cases[] = {
      {{"--rotate", "week", "--output", "b.csv"},
       "--rotate: \"week\" is not a rotation (hour or day)"},
      {{"--output", "b.csv", "--rotate", "Hour"},
       "--rotate: \"Hour\" is not a rotation (hour or day)"},
      {{"--output", ""}, "--output: the file's name is empty"},
      {{"--status", ""}, "--status: the file's name is empty"},
      {{"--rotate", "hour"}, "--rotate needs --output FILE"},
      {{"--rotate", "day", "--status", "s.json"}, "--rotate needs --output FILE"},
      {{"--prometheus", ""}, "--prometheus: the file's name is empty"},
  };
  // Options and error start afresh for each case, so that neither an earlier value nor an earlier
  // message can make a later case pass.
  for (const Case& c : cases) {
    LogFileOptions options;
    std::string error;
    EXPECT_FALSE(Parse(c.args, options, error));
    EXPECT_EQ(error, c.error);
  }
}

}  // namespace
