// zv3 log and zv3 plot with the files a user names: one file spelt two
// ways, a device or a folder, a file of another log, a folder that cannot
// be written, a FIFO, a link put where the old temporary file was. Each
// fault is refused before anything is written or sent to the transmitter.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <memory>
#include <thread>

#include "cli/tests/zv3_process.h"
#include "log/log_rotation.h"
#include "readings/json_reader.h"
#include "sim/tests/sim_process.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/text_lines.h"

namespace {

using Args = std::vector<std::string>;
using Strings = std::vector<std::string>;

// Milliseconds: the 30 s that the Ctrl-C test gives the interrupted log to end.
constexpr int kEndWaitMs = 30000;
// Long enough for a program that would go on to reach the line.
constexpr useconds_t kWaitForNothingUs = 500000;
// Checked both as the first line of a log and inside the refusals that quote a file's columns, so
// a changed column has to be changed here as well.
constexpr char kCsvHeader[] = "time,resistance_ohm,resistance_flag,temperature_c,temperature_flag";
// The columns of a CSV log of several addresses (--address 1,2): address and serial come in after
// the time. Here it is met only in the text of a refusal.
constexpr char kBusCsvHeader[] =
    "time,address,serial,resistance_ohm,resistance_flag,temperature_c,temperature_flag";

// In a scratch folder of its own, which is the working folder, so that
// "./" means it; with a transmitter on a line.
class Zv3FilesTest : public ScratchFolder {
 protected:
  // The base class goes first, since `folder` is used right after it. The working folder belongs
  // to the whole process, so a relative name means the same file to the test's own calls and to
  // the programs it starts.
  void SetUp() override {
    ScratchFolder::SetUp();
    before = fs::current_path();
    fs::current_path(folder);
    sim = std::make_unique<SimProcess>();
    // A fatal failure here skips the test's body, but TearDown still runs, so that has to cope
    // with a simulator that never got ready.
    ASSERT_TRUE(sim->ready());
  }
  // Undoes SetUp in reverse: the simulator ends first, and the process leaves the scratch folder
  // before the base class tears it down.
  void TearDown() override {
    sim.reset();
    fs::current_path(before);
    ScratchFolder::TearDown();
  }
  // A whole command line, "log" included, for RunZv3 or Zv3Process alike. The readings follow each
  // other without a pause, and the test's own options come last.
  Args Log(const Args& args) {
    Args all = {"log", "--port", sim->link(), "--interval", "0"};
    all.insert(all.end(), args.begin(), args.end());
    return all;
  }
  // Counts the lines of the simulator's log whose "dir" is "rx"; each comparison adds 0 or 1. The
  // count runs on through a test, so one that has already logged something must take it beforehand
  // and compare with that.
  size_t Requests() const {
    size_t count = 0;
    for (const std::string& line : sim->LogLines())
      count += LogField(line, "dir") == "rx";
    return count;
  }
  // Follows a link to the file it names, and keeps the permission bits only. A failed stat is not
  // reported: the zeroed struct then gives 0, which matches neither 0640 nor the usual 0644.
  static mode_t ModeOf(const std::string& path) {
    struct stat status = {};
    stat(path.c_str(), &status);
    return status.st_mode & 0777;
  }

  // The working folder from before the test, which TearDown goes back to.
  fs::path before;
  std::unique_ptr<SimProcess> sim;
};

// One real log is made first; then each faulty command line must leave its text, the folder's
// names and the count of requests as they were.
TEST_F(Zv3FilesTest, LogRefusesItsFilesBeforeItSendsOrWritesAnything) {
  ASSERT_EQ(RunZv3(Log({"--csv", "--count", "16", "--output", "same.csv"})).status, 0);
  const size_t requests = Requests();
  const std::string log = FileContents("same.csv");
  // The header and 16 readings. The text is kept to be compared after each refusal.
  ASSERT_EQ(Lines(log).size(), 17u);
  // The two links test different things: the symbolic one leads to same.csv by its path, while the
  // hard one is a second name of the same file, which no comparison of spellings could find.
  ASSERT_EQ(symlink("same.csv", "link.csv"), 0);
  ASSERT_EQ(link("same.csv", "hard.csv"), 0);
  // Serves twice: as a folder given where a file is wanted, and as the step that lets
  // sub/../hard.csv resolve.
  fs::create_directories("sub");
  // No real certificate: the case that uses it expects the clash of names to be told, not a fault
  // in the content.
  WriteAll("ca.pem", "a CA's certificate\n");
  const auto now = std::chrono::system_clock::now();
  const std::string today = LocalRotatedPath("day.csv", LogRotation::kDay, now);
  // What the three layout refusals share. The file's name stands before it as the user spelt it,
  // so link.csv is told as link.csv and not as same.csv.
  const std::string csvLog = std::string("holds a CSV log with the columns ") + kCsvHeader;
  struct Case {
    Args args;
    std::string error;
  };
  // new.json does not exist yet, so that clash has to be found without a file to look at. The
  // rotated cases name today's file and one of the year 2000, neither of them there: any dated
  // name of the pattern is refused, whichever day is current. /dev/null is refused for --status,
  // which replaces its file, though --output may take it.
  const Case cases[] = {
      {{"--output", "same.csv", "--status", "./same.csv"},
       "--status ./same.csv and --output same.csv name the same file"},
      {{"--output", "same.csv", "--status", In("same.csv")},
       "--status " + In("same.csv") + " and --output same.csv name the same file"},
      {{"--output", "same.csv", "--prometheus", "link.csv"},
       "--prometheus link.csv and --output same.csv name the same file"},
      {{"--output", "same.csv", "--prometheus", "hard.csv"},
       "--prometheus hard.csv and --output same.csv name the same file"},
      {{"--output", "link.csv", "--status", "sub/../hard.csv"},
       "--status sub/../hard.csv and --output link.csv name the same file"},
      {{"--status", "new.json", "--prometheus", "./new.json"},
       "--prometheus ./new.json and --status new.json name the same file"},
      {{"--mqtt", "mqtts://127.0.0.1/plant", "--mqtt-ca", "ca.pem", "--status", "./ca.pem"},
       "--status ./ca.pem would replace the file of --mqtt-ca ca.pem"},
      {{"--status", "/dev/null"}, "--status /dev/null is a device, not a regular file to replace"},
      {{"--prometheus", "sub"}, "--prometheus sub is a folder, not a regular file to replace"},
      {{"--output", "sub"}, "--output sub is a folder, not a file to append to"},
      {{"--output", "none/log.csv"}, "cannot write none/log.csv: No such file or directory"},
      {{"--status", "none/s.json"}, "cannot write none/s.json: No such file or directory"},
      {{"--output", "same.csv"},
       "same.csv " + csvLog + "; this log writes a text log of one transmitter"},
      {{"--jsonl", "--output", "link.csv"},
       "link.csv " + csvLog + "; this log writes JSON lines of one transmitter"},
      {{"--csv", "--address", "1,2", "--output", "hard.csv"},
       "hard.csv " + csvLog + "; this log writes a CSV log with the columns " + kBusCsvHeader},
      {{"--csv", "--output", "day.csv", "--rotate", "day", "--status", "./" + today},
       "--status ./" + today + " is one of the files of --output day.csv, a new one each day"},
      {{"--csv", "--output", "day.csv", "--rotate", "day", "--status", "day-2000-01-01.csv"},
       "--status day-2000-01-01.csv is one of the files of --output day.csv, a new one each day"},
  };
  // Taken once the links, the folder and ca.pem are there, so that a file made by a refused run, a
  // temporary one included, shows as a difference.
  const std::set<std::string> names = Names(folder);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.back());
    const ProgramResult run = RunZv3(Log(c.args));
    // 2 is a refused command line. A transmitter that does not answer would give 1, and a port
    // that cannot be opened 3.
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, "zv3: " + c.error + "\n");
    EXPECT_EQ(run.out, "");
    // The names alone would not show a header or a reading appended to the log.
    EXPECT_EQ(FileContents("same.csv"), log);
    EXPECT_EQ(Names(folder), names);
  }
  EXPECT_EQ(Requests(), requests) << "the first log's alone";
}

TEST_F(Zv3FilesTest, ALogAppendsToItsOwnLayoutOnlyAndARotatedLogToTheCurrentFile) {
  const auto now = std::chrono::system_clock::now();
  const std::string today = LocalRotatedPath("day.csv", LogRotation::kDay, now);
  // Written without --rotate, but under the name that rotation gives today's file: it stands for
  // what an earlier run of the same day left. The runs below reach it through the pattern day.csv.
  ASSERT_EQ(RunZv3(Log({"--count", "2", "--output", today})).status, 0);
  const std::string text = FileContents(today);
  const size_t before = Requests();
  const ProgramResult csv = RunZv3(Log({"--csv", "--output", "day.csv", "--rotate", "day"}));
  EXPECT_EQ(csv.status, 2);
  // The refusal names the dated file that holds the other layout, not the pattern given on the
  // command line.
  EXPECT_EQ(csv.err, "zv3: " + today +
                         " holds a text log of one transmitter; this log writes a CSV log with "
                         "the columns " +
                         kCsvHeader + "\n");
  EXPECT_EQ(FileContents(today), text);
  EXPECT_EQ(Requests(), before);

  // The same layout goes on; so does the pattern's own name as the status,
  // which is none of its files.
  const ProgramResult more = RunZv3(
      Log({"--count", "1", "--output", "day.csv", "--rotate", "day", "--status", "day.csv"}));
  // Checked after the run: if the day is still `today` now, the run wrote to that file. Past
  // midnight it may have begun a new one, and the count of lines below would not hold.
  if (LocalRotatedPath("day.csv", LogRotation::kDay, std::chrono::system_clock::now()) != today)
    GTEST_SKIP() << "the day turned during the test";
  EXPECT_EQ(more.status, 0) << more.err;
  // Two readings from before and one appended; a text log has no header line.
  EXPECT_EQ(Lines(FileContents(today)).size(), 3u);
  JsonValue status;
  std::string error;
  // Valid JSON shows that day.csv took the status and none of the log's lines.
  EXPECT_TRUE(ParseJson(FileContents("day.csv"), status, error)) << error;
}

TEST_F(Zv3FilesTest, AFifoOrADeviceTakesTheLogWithItsHeader) {
  const ProgramResult null = RunZv3(Log({"--csv", "--count", "2", "--output", "/dev/null"}));
  EXPECT_EQ(null.status, 0) << null.err;
  // With --output the readings go there and not to standard output.
  EXPECT_EQ(null.out, "");

  ASSERT_EQ(mkfifo("pipe", 0600), 0);
  std::string read;
  // Opening a FIFO to read waits for a writer, and the log's opening waits for a reader, so the
  // two need separate threads.
  std::thread reader([&read] { read = FileContents("pipe"); });
  const ProgramResult fifo = RunZv3(Log({"--csv", "--count", "2", "--output", "pipe"}));
  // A log that never opened it: the reader's wait ends.
  if (fifo.status != 0) close(open("pipe", O_WRONLY | O_NONBLOCK));
  // `read` belongs to the thread until it is joined; only then may the test look at it.
  reader.join();
  EXPECT_EQ(fifo.status, 0) << fifo.err;
  const Strings lines = Lines(read);
  // The header and two readings.
  ASSERT_EQ(lines.size(), 3u) << read;
  EXPECT_EQ(lines[0], kCsvHeader);
}

// As a shell's >> does, the log waits for the FIFO's reader before it
// begins; Ctrl-C ends the wait.
TEST_F(Zv3FilesTest, ALogWaitsForItsFifosReaderAndCtrlCEndsTheWait) {
  ASSERT_EQ(mkfifo("pipe", 0600), 0);
  // Nothing in this test opens the pipe to read, so the log cannot get past opening it.
  Zv3Process log(Log({"--csv", "--output", "pipe"}));
  usleep(kWaitForNothingUs);
  EXPECT_EQ(Requests(), 0u);
  log.Interrupt();
  const ProgramResult ended = log.Finish(kEndWaitMs);
  EXPECT_EQ(ended.out, "");
  EXPECT_EQ(ended.err, "");
  // Counted again after the end, for a request sent only once the wait was broken off.
  EXPECT_EQ(Requests(), 0u);
}

TEST_F(Zv3FilesTest, AFolderThatMayNotBeWrittenIsRefusedAtTheStart) {
  if (geteuid() == 0) GTEST_SKIP() << "root writes into a read-only folder";
  fs::create_directories("ro");
  // The folder can still be listed and entered; only making a file in it fails.
  fs::permissions("ro", fs::perms::owner_read | fs::perms::owner_exec);
  for (const char* option : {"--output", "--status", "--prometheus"}) {
    const ProgramResult run = RunZv3(Log({option, "ro/file"}));
    EXPECT_EQ(run.status, 2) << option;
    EXPECT_EQ(run.err, "zv3: cannot write ro/file: Permission denied\n") << option;
  }
  EXPECT_EQ(Requests(), 0u);
  // Given back its write permission, so that the scratch folder can be cleared away.
  fs::permissions("ro", fs::perms::owner_all);
  EXPECT_EQ(Names(folder / "ro"), std::set<std::string>{});
}

// Another user who may write the folder put a link where the status's
// temporary file used to be made: the file it names stays as it was.
TEST_F(Zv3FilesTest, AReplacementGoesThroughNoLinkAndKeepsTheModeOfTheFileItReplaces) {
  WriteAll("precious", "not yours\n");
  // Writing to either of these names would go through the link and change "precious".
  ASSERT_EQ(symlink("precious", "status.json.tmp"), 0);
  ASSERT_EQ(symlink("precious", "metrics.prom.tmp"), 0);
  // This file exists beforehand with a mode of its own, while status.json does not: one run shows
  // both the mode that is kept and the mode of a new file.
  WriteAll("metrics.prom", "");
  ASSERT_EQ(chmod("metrics.prom", 0640), 0);
  const ProgramResult run =
      RunZv3(Log({"--count", "2", "--status", "status.json", "--prometheus", "metrics.prom"}));
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(FileContents("precious"), "not yours\n");
  JsonValue status;
  std::string error;
  EXPECT_TRUE(ParseJson(FileContents("status.json"), status, error)) << error;
  // The newline before the name and the brace after it pick out a sample at the start of a line,
  // not a comment line that mentions the metric.
  EXPECT_TRUE(Contains(FileContents("metrics.prom"), "\nzv3_up{")) << FileContents("metrics.prom");
  EXPECT_EQ(ModeOf("metrics.prom"), 0640u);
  // The mask can only be read by setting one, so it is put back at once.
  const mode_t mask = umask(0);
  umask(mask);
  // With a mask of 022 a new file gets 0644, with 077 it gets 0600.
  EXPECT_EQ(ModeOf("status.json"), 0644u & ~mask);
  // Both links are still there, and no temporary file under another name is left over.
  EXPECT_EQ(Names(folder), (std::set<std::string>{"precious", "status.json", "status.json.tmp",
                                                  "metrics.prom", "metrics.prom.tmp"}));
}

TEST_F(Zv3FilesTest, PlotRefusesAPictureThatIsItsLogHoweverNamedOrADevice) {
  ASSERT_EQ(RunZv3(Log({"--csv", "--count", "3", "--output", "keep.csv"})).status, 0);
  const std::string log = FileContents("keep.csv");
  ASSERT_EQ(symlink("keep.csv", "link.csv"), 0);
  ASSERT_EQ(link("keep.csv", "hard.csv"), 0);
  // Without -o the picture takes the log's name with .svg, which is here the log itself.
  ASSERT_EQ(link("keep.csv", "keep.svg"), 0);  // the default picture of keep.csv
  const std::string advice = ": give another -o FILE";
  struct Case {
    Args args;
    std::string error;
  };
  // Covers the log under another spelling, through either kind of link and as the default picture,
  // then targets that are no regular files.
  const Case cases[] = {
      {{"keep.csv", "-o", "./keep.csv"},
       "the picture ./keep.csv would replace the log keep.csv" + advice},
      {{"keep.csv", "-o", In("keep.csv")},
       "the picture " + In("keep.csv") + " would replace the log keep.csv" + advice},
      {{"keep.csv", "-o", "link.csv"},
       "the picture link.csv would replace the log keep.csv" + advice},
      {{"./keep.csv", "--output", "hard.csv"},
       "the picture hard.csv would replace the log ./keep.csv" + advice},
      {{"keep.csv"}, "the picture keep.svg would replace the log keep.csv" + advice},
      {{"hard.csv", "-o", "/dev/full"},
       "the picture /dev/full is a device, not a regular file to replace" + advice},
      {{"hard.csv", "-o", "/tmp"},
       "the picture /tmp is a folder, not a regular file to replace" + advice},
  };
  const std::set<std::string> names = Names(folder);
  for (const Case& c : cases) {
    Args args = {"plot"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const ProgramResult plot = RunZv3(args);
    EXPECT_EQ(plot.status, 2) << c.error;
    EXPECT_EQ(plot.err, "zv3: " + c.error + "\n");
    EXPECT_EQ(plot.out, "");
    EXPECT_EQ(FileContents("keep.csv"), log);
    EXPECT_EQ(Names(folder), names);
  }
  // Reading the log through a link is allowed; only the picture's own target matters.
  const ProgramResult other = RunZv3({"plot", "link.csv", "-o", "./picture.svg"});
  EXPECT_EQ(other.status, 0) << other.err;
  EXPECT_EQ(other.out, "Wrote ./picture.svg: 1 series, 3 readings.\n");
}

}  // namespace
