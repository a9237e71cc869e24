// What a crash or a power cut leaves of the log rests on the order of the
// file layer's calls: each line goes to the file in one write, whole with
// its newline, and is flushed to the device before the next; natively and
// under Wine, through the platform's own calls, which a recorder sees.
#include <string>
#include <vector>

#include "log/log_file.h"
#include "platform/file_calls.h"
#include "platform/file_io.h"
#include "tests/support/scratch_folder.h"

namespace {

using Strings = std::vector<std::string>;

constexpr char kHeader[] = "time,value\n";
const auto kSomeTime = LocalTime(2024, 5, 1, 14, 3, 22);

constexpr char kSync[] = "sync";
std::string WriteOf(const std::string& text) { return "write " + OnDisk(text); }

// Sees each call, in order, and passes it on to the system; in place while
// it lives.
class SeenCalls : public FileCalls {
 public:
  SeenCalls() { UseFileCalls(this); }
  ~SeenCalls() override { UseFileCalls(nullptr); }
  SeenCalls(const SeenCalls&) = delete;
  SeenCalls& operator=(const SeenCalls&) = delete;

  // Noted before the call, so that the system's error is the call's.
  long Write(intptr_t handle, const char* data, size_t size) override {
    calls.push_back("write " + std::string(data, size));
    handles.push_back(handle);
    return FileCalls::Write(handle, data, size);
  }
  bool Sync(intptr_t handle) override {
    calls.push_back(kSync);
    handles.push_back(handle);
    return FileCalls::Sync(handle);
  }

  Strings calls;
  std::vector<intptr_t> handles;
};

void ExpectOneFile(const SeenCalls& seen) {
  for (intptr_t handle : seen.handles)
    EXPECT_EQ(handle, seen.handles.front());
}

using FileCallsTest = ScratchFolder;

TEST_F(FileCallsTest, EachLineIsOneWriteOfItWholeWithItsNewlineThenItsFlush) {
  // Longer than a pipe takes at once: a file takes it in one write all the same.
  const std::string longLine(10000, 'x');
  struct Case {
    const char* what;
    bool exists;
    const char* before;
    const char* header;
    std::vector<std::string> lines;
    Strings calls;
  };
  const Case cases[] = {
      {"a new file, its header with the first line",
       false,
       "",
       kHeader,
       {"1\n", "2"},
       {WriteOf("time,value\n1\n"), kSync, WriteOf("2\n"), kSync}},
      {"whole lines",
       true,
       "time,value\n0\n",
       kHeader,
       {"1", "2\n"},
       {WriteOf("1\n"), kSync, WriteOf("2\n"), kSync}},
      {"a cut line, ended with the first line",
       true,
       "0",
       "",
       {"1", "2"},
       {WriteOf("\n1\n"), kSync, WriteOf("2\n"), kSync}},
      {"a long line",
       false,
       "",
       "",
       {longLine, "2"},
       {WriteOf(longLine + "\n"), kSync, WriteOf("2\n"), kSync}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = In(std::string(c.what) + ".csv");
    if (c.exists) WriteAll(path, OnDisk(c.before));
    SeenCalls seen;
    LogFile log(path, LogRotation::kNone, c.header, Recorder());
    for (const std::string& line : c.lines)
      log.Append(line, kSomeTime);
    EXPECT_EQ(seen.calls, c.calls);
    ExpectOneFile(seen);
  }
  EXPECT_EQ(told, Strings{});
}

TEST_F(FileCallsTest, LinesThatWaitedGoOutWholeInOneWriteThenItsFlush) {
  const std::string path = In("later/log.csv");
  SeenCalls seen;
  LogFile log(path, LogRotation::kNone, kHeader, Recorder());
  log.Append("a", kSomeTime);
  log.Append("b", kSomeTime);
  ASSERT_EQ(log.Held(), 2u);
  fs::create_directories(folder / "later");
  log.Retry();
  EXPECT_EQ(log.Held(), 0u);
  EXPECT_EQ(seen.calls, (Strings{WriteOf("time,value\na\nb\n"), kSync}));
  ExpectOneFile(seen);
}

TEST_F(FileCallsTest, AReplacedFileIsWrittenWholeAndFlushedBeforeItReplacesTheOld) {
  const std::string path = In("status.json");
  SeenCalls seen;
  std::string why;
  ASSERT_TRUE(ReplaceFileContent(path, "{\"n\": 1}\n", why)) << why;
  EXPECT_EQ(seen.calls, (Strings{WriteOf("{\"n\": 1}\n"), kSync}));
  EXPECT_EQ(FileContents(path), OnDisk("{\"n\": 1}\n"));
}

}  // namespace
