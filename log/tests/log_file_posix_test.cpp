// The log's files where POSIX lets a test do it: a writer killed mid-run,
// a folder removed under an open file or made read-only (which root
// ignores: run unprivileged too), a full disk, a FIFO whose reader stops
// reading, and a status file read while it is replaced.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <regex>
#include <thread>

#include "log/log_file.h"
#include "platform/file_io.h"
#include "tests/support/scratch_folder.h"

namespace {

using Strings = std::vector<std::string>;

constexpr char kHeader[] = "n,text\n";
const auto kSomeTime = LocalTime(2024, 5, 1, 14, 3, 22);

// Generous: the writer flushes each line to the disk.
constexpr int kWaitForLinesMs = 30000;
constexpr int kPollMs = 5;
constexpr size_t kLinesBeforeKill = 50;

std::string NumberedLine(int n) { return std::to_string(n) + "," + std::string(2000, 'x'); }

using LogFilePosixTest = ScratchFolder;

TEST_F(LogFilePosixTest, AWriterKilledMidRunLeavesWholeLinesAndTheNextRunAppends) {
  const std::string path = In("log.csv");
  // Each round a writer appends until it is killed; the next one goes on
  // after it.
  constexpr int kRounds = 5;
  for (int round = 0; round < kRounds; ++round) {
    const size_t before = Lines(FileContents(path)).size();
    const pid_t writer = fork();
    ASSERT_GE(writer, 0);
    if (writer == 0) {
      LogFile log(path, LogRotation::kNone, kHeader, [](const std::string&) { _exit(2); });
      for (int n = 0;; ++n)
        log.Append(NumberedLine(n), kSomeTime);
    }
    int waited = 0;
    while (Lines(FileContents(path)).size() < before + kLinesBeforeKill &&
           waited < kWaitForLinesMs) {
      usleep(kPollMs * 1000);
      waited += kPollMs;
    }
    kill(writer, SIGKILL);
    int status = 0;
    waitpid(writer, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the writer ended by itself: " << status;
    ASSERT_LT(waited, kWaitForLinesMs) << "the writer wrote too little";
  }
  LogFile(path, LogRotation::kNone, kHeader, Recorder()).Append("after", kSomeTime);

  const std::string text = FileContents(path);
  ASSERT_EQ(text.back(), '\n');
  const Strings lines = Lines(text);
  ASSERT_GT(lines.size(), 2u);
  EXPECT_EQ(lines.front() + "\n", kHeader);
  EXPECT_EQ(lines.back(), "after");
  // Every round numbers its lines from 0, each whole. The kernel may stop
  // a write that SIGKILL interrupts part of the way (past a page), so the
  // line being written when a round was killed may be cut: it is the one
  // line lost, and the next round starts on a line of its own.
  int next = 0;
  for (size_t i = 1; i + 1 < lines.size(); ++i) {
    const bool cut = lines[i].size() < NumberedLine(next).size() &&
                     NumberedLine(next).compare(0, lines[i].size(), lines[i]) == 0;
    if (cut && (lines[i + 1] == NumberedLine(0) || i + 2 == lines.size())) continue;
    if (lines[i] != NumberedLine(next)) next = 0;
    ASSERT_EQ(lines[i], NumberedLine(next)) << "line " << i;
    ++next;
  }
  EXPECT_EQ(told, Strings{});
}

TEST_F(LogFilePosixTest, AFolderRemovedUnderTheOpenFileIsToldAndTheLinesGoToItsNewFile) {
  const std::string path = In("logs/log.csv");
  fs::create_directories(folder / "logs");
  LogFile log(path, LogRotation::kNone, kHeader, Recorder());
  log.Append("1", kSomeTime);
  fs::remove_all(folder / "logs");
  log.Append("2", kSomeTime);
  log.Append("3", kSomeTime);
  EXPECT_EQ(log.Held(), 2u);
  EXPECT_EQ(told, Strings{"cannot write " + path + ": " + std::strerror(ENOENT) +
                          "; keeping the readings in memory until it can be written, up to 86400"});
  fs::create_directories(folder / "logs");
  log.Retry();
  EXPECT_EQ(FileContents(path), "n,text\n2\n3\n");
  EXPECT_EQ(told.size(), 2u);
}

TEST_F(LogFilePosixTest, AReadOnlyFolderIsToldAndItsLinesWaitUntilItIsWritable) {
  if (geteuid() == 0) GTEST_SKIP() << "root writes into a read-only folder";
  LogFile log(In("bench.csv"), LogRotation::kHour, kHeader, Recorder());
  log.Append("13:30", LocalTime(2024, 5, 1, 13, 30, 0));
  fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
  // The open file takes its lines; the next hour's cannot be made.
  log.Append("13:59", LocalTime(2024, 5, 1, 13, 59, 0));
  log.Append("14:00", LocalTime(2024, 5, 1, 14, 0, 0));
  log.Retry();
  log.Append("14:01", LocalTime(2024, 5, 1, 14, 1, 0));
  EXPECT_EQ(log.Held(), 2u);
  const std::string next = In("bench-2024-05-01T14.csv");
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(told[0], "cannot write " + next + ": " + std::strerror(EACCES) +
                         "; keeping the readings in memory until it can be written, up to 86400");

  fs::permissions(folder, fs::perms::owner_all);
  log.Retry();
  EXPECT_EQ(FileContents(In("bench-2024-05-01T13.csv")), "n,text\n13:30\n13:59\n");
  EXPECT_EQ(FileContents(next), "n,text\n14:00\n14:01\n");
  EXPECT_EQ(told, (Strings{told[0], next + " can be written again"}));
}

TEST_F(LogFilePosixTest, AFileThatMayOnlyBeWrittenIsAppendedTo) {
  const std::string path = In("log.csv");
  WriteAll(path, "n,text\n0\n");
  fs::permissions(path, fs::perms::owner_write);
  LogFile(path, LogRotation::kNone, kHeader, Recorder()).Append("1", kSomeTime);
  fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(FileContents(path), "n,text\n0\n1\n");
  EXPECT_EQ(told, Strings{});
}

// The file size limit of the process stands for a disk that fills up in
// the middle of a line: the system takes part of the write.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    ignored = signal(SIGXFSZ, SIG_IGN);
    getrlimit(RLIMIT_FSIZE, &before);
    rlimit limit = before;
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &before);
    signal(SIGXFSZ, ignored);
  }

 private:
  rlimit before = {};
  sighandler_t ignored = SIG_DFL;
};

TEST_F(LogFilePosixTest, ALineTheDiskTakesInPartLeavesNothingAndGoesOutWholeLater) {
  const std::string path = In("log.csv");
  LogFile log(path, LogRotation::kNone, kHeader, Recorder());
  log.Append("1", kSomeTime);
  const std::string line = NumberedLine(2);
  {
    const FileSizeLimit full(FileContents(path).size() + line.size() / 2);
    log.Append(line, kSomeTime);
    log.Retry();
    EXPECT_EQ(FileContents(path), "n,text\n1\n");
  }
  EXPECT_EQ(told, Strings{"cannot write " + path + ": " + std::strerror(EFBIG) +
                          "; keeping the readings in memory until it can be written, up to 86400"});
  log.Retry();
  EXPECT_EQ(FileContents(path), "n,text\n1\n" + line + "\n");
  EXPECT_EQ(log.Held(), 0u);
}

#ifdef __linux__
TEST_F(LogFilePosixTest, AFullDiskIsToldWithItsReason) {
  LogFile log("/dev/full", LogRotation::kNone, kHeader, Recorder());
  log.Append("1", kSomeTime);
  log.Append("2", kSomeTime);
  EXPECT_EQ(log.Held(), 2u);
  ASSERT_EQ(told.size(), 1u);
  EXPECT_NE(told[0].find(std::strerror(ENOSPC)), std::string::npos) << told[0];
}
#endif

TEST_F(LogFilePosixTest, AStatusReadWhileItIsReplacedIsAlwaysOneWholeContent) {
  const std::string path = In("status.json");
  // Of different sizes, and larger than one write of the page cache.
  const std::string contents[] = {std::string(1000, 'a') + "\n", std::string(300000, 'b') + "\n"};
  std::string why;
  ASSERT_TRUE(ReplaceFileContent(path, contents[0], why)) << why;
  constexpr int kReplacements = 200;
  std::atomic<bool> done{false};
  std::thread writer([&] {
    for (int i = 0; i < kReplacements; ++i) {
      std::string failure;
      if (!ReplaceFileContent(path, contents[i % 2], failure)) ADD_FAILURE() << failure;
    }
    done = true;
  });
  int reads = 0;
  std::vector<size_t> torn;
  while (!done) {
    const std::string read = FileContents(path);
    if (read != contents[0] && read != contents[1]) torn.push_back(read.size());
    ++reads;
  }
  writer.join();
  EXPECT_GT(reads, 0);
  EXPECT_EQ(torn, std::vector<size_t>{}) << "sizes of the reads that were neither content";
  EXPECT_EQ(Names(folder), std::set<std::string>{"status.json"});
}

// A FIFO whose reader stopped reading holds up one write for its time; its
// lines are then kept and tried without waiting. Read again, it gets them
// all, whole and in order, a line longer than the pipe takes at once too.
TEST_F(LogFilePosixTest, AStalledFifoKeepsItsLinesUntilItIsReadAgain) {
  constexpr int kSmallPipeBytes = 4096;  // a numbered line or two fill it
  const std::string path = In("pipe");
  ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
  const int reader = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  fcntl(reader, F_SETPIPE_SZ, kSmallPipeBytes);
  Strings lines = {NumberedLine(0), NumberedLine(1), NumberedLine(2),
                   "long," + std::string(3 * kSmallPipeBytes, 'y'), NumberedLine(3)};
  std::string got;
  auto readSome = [&] {
    char buffer[4096];
    ssize_t size = 0;
    while ((size = read(reader, buffer, sizeof buffer)) > 0)
      got.append(buffer, size_t(size));
  };
  {
    LogFile log(path, LogRotation::kNone, kHeader, Recorder());
    std::string why;
    ASSERT_TRUE(log.Open(kSomeTime, why)) << why;
    for (const std::string& line : lines)
      log.Append(line, kSomeTime);
    ASSERT_EQ(told, Strings{"cannot write " + path +
                            ": it has taken nothing for 2 s; keeping the readings in memory "
                            "until it can be written, up to 86400"});
    EXPECT_GE(log.Held(), 3u);
    for (int waited = 0; log.Held() > 0 && waited < kWaitForLinesMs; waited += kPollMs) {
      readSome();
      log.Retry();
      usleep(kPollMs * 1000);
    }
    EXPECT_EQ(log.Held(), 0u);
    EXPECT_EQ(told.back(), path + " can be written again");
  }
  readSome();
  close(reader);
  std::string expected = kHeader;
  for (const std::string& line : lines)
    expected += line + "\n";
  EXPECT_EQ(got, expected);
}

}  // namespace
