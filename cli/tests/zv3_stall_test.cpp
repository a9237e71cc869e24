// zv3 log with an output that takes nothing: a FIFO whose reader stopped
// reading, standard output piped to a program that never reads. The log
// goes on with its other files, keeps the lines for the output, and a stop
// request ends it at once, the lines it could not write told as lost.
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <memory>
#include <regex>

#include "cli/tests/zv3_process.h"
#include "sim/tests/sim_process.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/text_lines.h"

namespace {

using Args = std::vector<std::string>;
using Strings = std::vector<std::string>;
using Clock = std::chrono::steady_clock;

// Generous: the machine may be loaded. A stop ends the log at once; the
// bound only keeps a log that would not end from hanging the test.
constexpr int kStopWaitMs = 10000;
constexpr int kStallWaitMs = 60000;
constexpr int kPollSliceMs = 50;
constexpr int kExitReadingsLost = 5;
constexpr char kCsvHeader[] = "time,resistance_ohm,resistance_flag,temperature_c,temperature_flag";
constexpr size_t kCsvFields = 5;
// The smallest buffer a pipe can have: a few dozen lines fill it.
constexpr int kSmallPipeBytes = 4096;

std::string StalledText(const std::string& output) {
  return "zv3: cannot write " + output +
         ": it has taken nothing for 2 s; keeping the readings in memory until it can be "
         "written, up to 86400\n";
}

// The reader of a FIFO, which opens it and reads nothing until told to.
class FifoReader {
 public:
  explicit FifoReader(const std::string& path) {
    fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) fcntl(fd, F_SETPIPE_SZ, kSmallPipeBytes);
  }
  ~FifoReader() {
    if (fd >= 0) close(fd);
  }
  bool Open() const { return fd >= 0; }
  // Fills its buffer, as lines of an earlier writer that it never read.
  bool Fill(const std::string& path) const {
    const int writer = open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (writer < 0) return false;
    const std::string line(80, 'x');
    while (write(writer, line.data(), line.size()) > 0) {
    }
    const bool full = errno == EAGAIN;
    close(writer);
    return full;
  }
  // All that comes until the last writer closes it, or `waitMs` passes.
  std::string ReadToEnd(int waitMs) {
    std::string text;
    const Clock::time_point end = Clock::now() + std::chrono::milliseconds(waitMs);
    while (Clock::now() < end) {
      pollfd entry = {fd, POLLIN, 0};
      if (poll(&entry, 1, kPollSliceMs) <= 0) continue;
      char buffer[4096];
      const ssize_t got = read(fd, buffer, sizeof buffer);
      if (got == 0) break;
      if (got > 0) text.append(buffer, size_t(got));
    }
    return text;
  }

 private:
  int fd = -1;
};

// The count in "N readings, M missed, K not written." (0 when absent).
uint64_t SummaryCount(const std::string& err, const std::string& what) {
  std::smatch match;
  if (!std::regex_search(err, match, std::regex("(\\d+) " + what + "[,.]"))) return 0;
  return std::stoull(match[1]);
}

// A line a reading or a miss, by the summary.
uint64_t LinesLogged(const std::string& err) {
  return SummaryCount(err, "readings?") + SummaryCount(err, "missed");
}

// Every line whole, with the columns of the header; the header first.
void ExpectWholeCsvLines(const std::string& text) {
  ASSERT_FALSE(text.empty());
  EXPECT_EQ(text.back(), '\n');
  const Strings lines = Lines(text);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0], kCsvHeader);
  for (const std::string& line : lines)
    EXPECT_EQ(Count(line, ","), kCsvFields - 1) << line;
}

class Zv3StallTest : public ScratchFolder {
 protected:
  void SetUp() override {
    ScratchFolder::SetUp();
    sim = std::make_unique<SimProcess>();
    ASSERT_TRUE(sim->ready());
    ASSERT_EQ(mkfifo(In("pipe").c_str(), 0600), 0);
  }
  void TearDown() override {
    sim.reset();
    ScratchFolder::TearDown();
  }
  Args Log(const Args& args) {
    Args all = {"log", "--port", sim->link(), "--interval", "0", "--csv"};
    all.insert(all.end(), args.begin(), args.end());
    return all;
  }
  // The readings the status file counts; -1 before it is there.
  long long StatusReadings() {
    std::smatch match;
    const std::string status = FileContents(In("status.json"));
    if (!std::regex_search(status, match, std::regex("\"readings\": (\\d+)"))) return -1;
    return std::stoll(match[1]);
  }
  bool StatusGoesOn(int waitMs) {
    const long long before = StatusReadings();
    const Clock::time_point end = Clock::now() + std::chrono::milliseconds(waitMs);
    while (Clock::now() < end) {
      if (StatusReadings() > before) return true;
      usleep(kPollSliceMs * 1000);
    }
    return false;
  }

  std::unique_ptr<SimProcess> sim;
};

TEST_F(Zv3StallTest, AStopEndsALogWhoseFifoIsNotReadAndTheStatusGoesOnMeanwhile) {
  for (int signal : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(signal);
    FifoReader reader(In("pipe"));
    ASSERT_TRUE(reader.Open());
    Zv3Process log(Log({"--output", In("pipe"), "--status", In("status.json")}));
    ASSERT_TRUE(log.ErrShows(StalledText(In("pipe")), kStallWaitMs));
    EXPECT_TRUE(StatusGoesOn(kStallWaitMs)) << "the status stopped with the FIFO";
    log.Signal(signal);
    const ProgramResult ended = log.Finish(kStopWaitMs);
    EXPECT_EQ(ended.status, kExitReadingsLost) << ended.err;
    const uint64_t unwritten = SummaryCount(ended.err, "not written");
    EXPECT_GT(unwritten, 0u) << ended.err;
    EXPECT_TRUE(Contains(ended.err, "zv3: " + std::to_string(unwritten) + " reading" +
                                        (unwritten == 1 ? "" : "s") + " could not be written to " +
                                        In("pipe") + "\n"))
        << ended.err;
    // What went out is whole lines, a line a reading or a miss, all but
    // those told.
    const std::string got = reader.ReadToEnd(kStopWaitMs);
    ExpectWholeCsvLines(got);
    EXPECT_EQ(Lines(got).size(), 1 + LinesLogged(ended.err) - unwritten);
  }
}

// The first line already waits on the FIFO when the stop comes: it ends
// that wait.
TEST_F(Zv3StallTest, AStopEndsAWriteThatWaitsOnAFullFifo) {
  FifoReader reader(In("pipe"));
  ASSERT_TRUE(reader.Open());
  ASSERT_TRUE(reader.Fill(In("pipe")));
  Zv3Process log(Log({"--output", In("pipe")}));
  // The identity's answer, then the first reading's.
  constexpr long kFirstReadingAnswers = 2;
  ASSERT_TRUE(sim->AwaitLog(
      [](const Strings& lines) {
        return std::count_if(lines.begin(), lines.end(), [](const std::string& line) {
                 return LogField(line, "dir") == "tx";
               }) >= kFirstReadingAnswers;
      },
      kStallWaitMs));
  log.Signal(SIGTERM);
  const ProgramResult ended = log.Finish(kStopWaitMs);
  EXPECT_EQ(ended.status, kExitReadingsLost) << ended.err;
  EXPECT_TRUE(Contains(ended.err, " could not be written to " + In("pipe") + "\n")) << ended.err;
}

TEST_F(Zv3StallTest, AStopEndsALogWhoseStandardOutputIsNotRead) {
  Zv3Process log(Log({}));
  log.LeaveOutputUnread();
  ASSERT_TRUE(log.ErrShows(StalledText("standard output"), kStallWaitMs));
  log.Interrupt();
  const ProgramResult ended = log.Finish(kStopWaitMs);
  EXPECT_EQ(ended.status, kExitReadingsLost) << ended.err;
  const uint64_t unwritten = SummaryCount(ended.err, "not written");
  EXPECT_GT(unwritten, 0u) << ended.err;
  EXPECT_TRUE(Contains(ended.err, " could not be written to standard output\n")) << ended.err;
  ExpectWholeCsvLines(ended.out);
  EXPECT_EQ(Lines(ended.out).size(), 1 + LinesLogged(ended.err) - unwritten);
}

// A reader that reads again gets the lines kept meanwhile, in order, and
// the log loses nothing.
TEST_F(Zv3StallTest, AFifoThatIsReadAgainGetsTheLinesKeptMeanwhile) {
  constexpr int kReadings = 400;  // several times what the pipe holds
  FifoReader reader(In("pipe"));
  ASSERT_TRUE(reader.Open());
  Zv3Process log(Log({"--count", std::to_string(kReadings), "--output", In("pipe")}));
  ASSERT_TRUE(log.ErrShows(StalledText(In("pipe")), kStallWaitMs));
  const std::string got = reader.ReadToEnd(kStallWaitMs);
  const ProgramResult ended = log.Finish(kStopWaitMs);
  EXPECT_EQ(ended.status, 0) << ended.err;
  EXPECT_TRUE(Contains(ended.err, "zv3: " + In("pipe") + " can be written again\n")) << ended.err;
  ExpectWholeCsvLines(got);
  const Strings lines = Lines(got);
  EXPECT_EQ(lines.size(), size_t(1 + kReadings));
  EXPECT_TRUE(std::is_sorted(lines.begin() + 1, lines.end())) << "the times in order";
}

// A file that is replaced whole cannot be a FIFO: such a status would
// stall every round, and is refused before anything is sent.
TEST_F(Zv3StallTest, AFifoAsTheStatusOrTheMetricsIsRefusedAtTheStart) {
  for (const char* option : {"--status", "--prometheus"}) {
    const ProgramResult run = RunZv3(Log({option, In("pipe")}));
    EXPECT_EQ(run.status, 2) << option;
    EXPECT_EQ(run.err, std::string("zv3: ") + option + " " + In("pipe") +
                           " is a FIFO, not a regular file to replace\n");
  }
  EXPECT_TRUE(sim->LogLines().empty());
}

}  // namespace
