// The status file on Win32, where a reader that has it open without
// FILE_SHARE_DELETE (as the C library opens files) holds off its
// replacement.
#include <windows.h>

#include "link/port_error.h"
#include "log/status_file.h"
#include "tests/support/scratch_folder.h"

namespace {

using StatusFileWin32Test = ScratchFolder;

TEST_F(StatusFileWin32Test, AReaderThatHoldsTheFileIsToldAndTheNextStatusReplacesIt) {
  const std::string path = In("status.json");
  StatusFile status(path, Recorder());
  ASSERT_TRUE(status.Write("{\"n\": 1}\n"));
  const HANDLE reader = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(reader, INVALID_HANDLE_VALUE);
  EXPECT_FALSE(status.Write("{\"n\": 2}\n"));
  EXPECT_FALSE(status.Write("{\"n\": 3}\n"));
  CloseHandle(reader);
  EXPECT_EQ(FileContents(path), OnDisk("{\"n\": 1}\n"));
  EXPECT_EQ(Names(folder), std::set<std::string>{"status.json"});

  EXPECT_TRUE(status.Write("{\"n\": 4}\n"));
  EXPECT_EQ(FileContents(path), OnDisk("{\"n\": 4}\n"));
  EXPECT_EQ(told, (std::vector<std::string>{"cannot write the status to " + path + ": " +
                                                SystemErrorText(ERROR_ACCESS_DENIED),
                                            "the status is written to " + path + " again"}));
}

}  // namespace
