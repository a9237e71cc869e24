// The Win32 file layer's calls, seen and answered as Windows documents: a
// replaced file whose rename a reader or a virus scanner holds off, and the
// access the log is opened with, which FlushFileBuffers documents.
#include <windows.h>

#include <deque>
#include <string>
#include <vector>

#include "link/port_error.h"
#include "log/log_file.h"
#include "log/status_file.h"
#include "platform/file_calls.h"
#include "platform/file_io.h"
#include "tests/support/scratch_folder.h"

namespace {

using Strings = std::vector<std::string>;

constexpr char kMove[] = "move";
constexpr char kReplace[] = "replace";
constexpr char kRemove[] = "remove";
std::string PauseOf(unsigned long ms) { return "pause " + std::to_string(ms); }

// Passes each call on to the system, but for the failures it is given to
// answer with; sees the moves, pauses, replacements and removals, in order,
// and the access of each open. In place while it lives.
class AnsweringCalls : public FileCalls {
 public:
  AnsweringCalls() { UseFileCalls(this); }
  ~AnsweringCalls() override { UseFileCalls(nullptr); }
  AnsweringCalls(const AnsweringCalls&) = delete;
  AnsweringCalls& operator=(const AnsweringCalls&) = delete;

  intptr_t Open(const wchar_t* path, unsigned long access, unsigned long share,
                unsigned long disposition, unsigned long attributes) override {
    const intptr_t handle = FileCalls::Open(path, access, share, disposition, attributes);
    opened.push_back({handle, access});
    return handle;
  }
  bool Sync(intptr_t handle) override {
    synced.push_back(handle);
    return FileCalls::Sync(handle);
  }
  bool Move(const wchar_t* from, const wchar_t* to) override {
    calls.push_back(kMove);
    if (moveErrors.empty()) return FileCalls::Move(from, to);
    SetLastError(moveErrors.front());
    if (!alwaysBusy) moveErrors.pop_front();
    return false;
  }
  bool Replace(const wchar_t* replaced, const wchar_t* replacement) override {
    calls.push_back(kReplace);
    if (replaceError == ERROR_SUCCESS) return FileCalls::Replace(replaced, replacement);
    // Without a backup, Windows leaves no file at `replaced` when the
    // replacement could not be moved there.
    if (replaceError == ERROR_UNABLE_TO_MOVE_REPLACEMENT) DeleteFileW(replaced);
    SetLastError(replaceError);
    return false;
  }
  bool Remove(const wchar_t* path) override {
    calls.push_back(kRemove);
    return FileCalls::Remove(path);
  }
  void Pause(unsigned long ms) override { calls.push_back(PauseOf(ms)); }

  struct Opened {
    intptr_t handle;
    unsigned long access;
  };
  std::deque<DWORD> moveErrors;
  bool alwaysBusy = false;  // the first of moveErrors, for every move
  DWORD replaceError = ERROR_SUCCESS;
  Strings calls;
  std::vector<Opened> opened;
  std::vector<intptr_t> synced;
};

// The pauses between the renames of a file that stays busy: doubling from
// 10 ms, the last cut to make 2 s in all.
const std::vector<unsigned long> kBusyPauses = {10, 20, 40, 80, 160, 320, 640, 730};

Strings MovesPausedBy(const std::vector<unsigned long>& pauses) {
  Strings calls;
  for (unsigned long ms : pauses) {
    calls.push_back(kMove);
    calls.push_back(PauseOf(ms));
  }
  calls.push_back(kMove);
  return calls;
}

Strings Then(Strings calls, const Strings& more) {
  calls.insert(calls.end(), more.begin(), more.end());
  return calls;
}

using FileCallsWin32Test = ScratchFolder;

TEST_F(FileCallsWin32Test, ARenameHeldOffIsTriedAfterGrowingPausesThenReplaced) {
  struct Case {
    const char* what;
    std::deque<DWORD> moveErrors;
    bool alwaysBusy;
    DWORD replaceError;
    Strings calls;
    bool replaced;
    DWORD told;  // the error told when it is not
  };
  const Case cases[] = {
      {"a virus scanner that has the new file open for a moment",
       {ERROR_SHARING_VIOLATION, ERROR_SHARING_VIOLATION, ERROR_SHARING_VIOLATION},
       false,
       ERROR_SUCCESS,
       MovesPausedBy({10, 20, 40}),
       true,
       0},
      {"a reader that allows the old file's deletion",
       {ERROR_ACCESS_DENIED},
       true,
       ERROR_SUCCESS,
       Then(MovesPausedBy(kBusyPauses), {kReplace}),
       true,
       0},
      {"a reader that does not",
       {ERROR_ACCESS_DENIED},
       true,
       ERROR_UNABLE_TO_REMOVE_REPLACED,
       Then(MovesPausedBy(kBusyPauses), {kReplace, kRemove}),
       false,
       ERROR_ACCESS_DENIED},
      {"a replacement that removed the old file but kept the new one's name",
       std::deque<DWORD>(kBusyPauses.size() + 1, ERROR_SHARING_VIOLATION), false,
       ERROR_UNABLE_TO_MOVE_REPLACEMENT, Then(MovesPausedBy(kBusyPauses), {kReplace, kMove}), true,
       0},
      {"a failure that waiting does not mend",
       {ERROR_WRITE_PROTECT},
       false,
       ERROR_SUCCESS,
       {kMove, kRemove},
       false,
       ERROR_WRITE_PROTECT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A file of its own each: one that a reader held through the whole wait
    // is not waited for again.
    const std::string name = "status-" + std::to_string(&c - cases) + ".json";
    const std::string path = In(name);
    WriteAll(path, OnDisk("old\n"));
    AnsweringCalls calls;
    calls.moveErrors = c.moveErrors;
    calls.alwaysBusy = c.alwaysBusy;
    calls.replaceError = c.replaceError;
    std::string why;
    EXPECT_EQ(ReplaceFileContent(path, "new\n", why), c.replaced) << why;
    EXPECT_EQ(calls.calls, c.calls);
    EXPECT_EQ(FileContents(path), OnDisk(c.replaced ? "new\n" : "old\n"));
    EXPECT_EQ(Names(folder), std::set<std::string>{name});
    if (!c.replaced) {
      EXPECT_EQ(why, SystemErrorText(int(c.told)));
    }
    DeleteFileA(path.c_str());
  }
}

// A reader that lets the file be deleted may hold off its rename (under
// Wine it does), but not its replacement; it reads on what it opened.
TEST_F(FileCallsWin32Test, AReaderThatAllowsDeletionDoesNotHoldOffTheReplacement) {
  const std::string path = In("status.json");
  WriteAll(path, OnDisk("old\n"));
  const HANDLE reader = CreateFileA(path.c_str(), GENERIC_READ,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(reader, INVALID_HANDLE_VALUE);
  AnsweringCalls calls;
  std::string why;
  EXPECT_TRUE(ReplaceFileContent(path, "new\n", why))
      << why << ::testing::PrintToString(calls.calls);
  char read[16] = {};
  DWORD count = 0;
  EXPECT_TRUE(ReadFile(reader, read, sizeof read, &count, nullptr));
  CloseHandle(reader);
  EXPECT_EQ(std::string(read, count), OnDisk("old\n"));
  EXPECT_EQ(FileContents(path), OnDisk("new\n"));
  EXPECT_EQ(Names(folder), std::set<std::string>{"status.json"});
}

// However long a reader holds the file, the status tells it once, and
// once more when it is written again.
TEST_F(FileCallsWin32Test, AStatusHeldOffIsToldOnce) {
  const std::string path = In("status.json");
  StatusFile status(path, Recorder());
  ASSERT_TRUE(status.Write("{\"n\": 1}\n"));
  {
    AnsweringCalls calls;
    calls.moveErrors = {ERROR_ACCESS_DENIED};
    calls.alwaysBusy = true;
    calls.replaceError = ERROR_UNABLE_TO_REMOVE_REPLACED;
    EXPECT_FALSE(status.Write("{\"n\": 2}\n"));
    EXPECT_FALSE(status.Write("{\"n\": 3}\n"));
  }
  EXPECT_TRUE(status.Write("{\"n\": 4}\n"));
  EXPECT_EQ(FileContents(path), OnDisk("{\"n\": 4}\n"));
  EXPECT_EQ(told, (Strings{"cannot write the status to " + path + ": " +
                               SystemErrorText(ERROR_ACCESS_DENIED),
                           "the status is written to " + path + " again"}));
}

// A reader that keeps the file open through the whole wait holds the log's
// rounds up once, not at every write: the next replacements are tried once
// each until one gets through, and then waited for again.
TEST_F(FileCallsWin32Test, AFileStillHeldIsNotWaitedForAgainUntilItIsReplaced) {
  const std::string path = In("status.json");
  StatusFile status(path, Recorder());
  ASSERT_TRUE(status.Write("{\"n\": 1}\n"));
  AnsweringCalls calls;
  calls.moveErrors = {ERROR_SHARING_VIOLATION};
  calls.alwaysBusy = true;
  calls.replaceError = ERROR_UNABLE_TO_REMOVE_REPLACED;
  EXPECT_FALSE(status.Write("{\"n\": 2}\n"));
  EXPECT_EQ(calls.calls, Then(MovesPausedBy(kBusyPauses), {kReplace, kRemove}));
  calls.calls.clear();
  EXPECT_FALSE(status.Write("{\"n\": 3}\n"));
  EXPECT_EQ(calls.calls, (Strings{kMove, kReplace, kRemove}));
  // The reader lets go: the write gets through, and the next busy one is
  // waited for in full again.
  calls.alwaysBusy = false;
  calls.moveErrors.clear();
  calls.calls.clear();
  EXPECT_TRUE(status.Write("{\"n\": 4}\n"));
  EXPECT_EQ(calls.calls, Strings{kMove});
  calls.moveErrors = {ERROR_SHARING_VIOLATION};
  calls.alwaysBusy = true;
  calls.calls.clear();
  EXPECT_FALSE(status.Write("{\"n\": 5}\n"));
  EXPECT_EQ(calls.calls, Then(MovesPausedBy(kBusyPauses), {kReplace, kRemove}));
}

// FlushFileBuffers documents a handle with GENERIC_WRITE; the log's lines
// go to its end all the same, after its header was read back.
TEST_F(FileCallsWin32Test, TheLogIsFlushedThroughAHandleOpenedForWritingAndAppendedToAtItsEnd) {
  const std::string path = In("log.csv");
  WriteAll(path, OnDisk("time,value\n0\n"));
  AnsweringCalls calls;
  {
    LogFile log(path, LogRotation::kNone, "time,value\n", Recorder());
    log.Append("1", LocalTime(2024, 5, 1, 14, 3, 22));
    log.Append("2", LocalTime(2024, 5, 1, 14, 3, 23));
  }
  ASSERT_EQ(calls.opened.size(), 1u);
  EXPECT_EQ(calls.opened[0].access & GENERIC_WRITE, DWORD(GENERIC_WRITE));
  EXPECT_EQ(calls.synced, (std::vector<intptr_t>{calls.opened[0].handle, calls.opened[0].handle}));
  EXPECT_EQ(FileContents(path), OnDisk("time,value\n0\n1\n2\n"));
  EXPECT_EQ(told, Strings{});
}

}  // namespace
