/*
 * Passes each call straight to Windows and turns its BOOL or HANDLE into the interface's plain
 * types. Nothing is tried again here, and the error stays in GetLastError for the caller.
 */
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <limits>

#include "platform/file_calls.h"

namespace {

HANDLE Handle(intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

}  // namespace

// A write takes at most what a DWORD counts; the caller writes the rest.
long FileCalls::Write(intptr_t handle, const char* data, size_t size) {
  // Half of a DWORD's range, 2147483647, is also the most that Windows' 32-bit long holds, so the
  // count returned cannot turn negative and pass for a failure.
  constexpr size_t kMostAtOnce = std::numeric_limits<DWORD>::max() / 2;
  DWORD done = 0;
  if (!WriteFile(Handle(handle), data, DWORD(size < kMostAtOnce ? size : kMostAtOnce), &done,
                 nullptr))
    return -1;
  return long(done);
}

bool FileCalls::Sync(intptr_t handle) { return FlushFileBuffers(Handle(handle)) != FALSE; }

intptr_t FileCalls::Open(const wchar_t* path, unsigned long access, unsigned long share,
                         unsigned long disposition, unsigned long attributes) {
  return reinterpret_cast<intptr_t>(
      CreateFileW(path, access, share, nullptr, disposition, attributes, nullptr));
}

bool FileCalls::Move(const wchar_t* from, const wchar_t* to) {
  // Without MOVEFILE_COPY_ALLOWED a move to another volume fails instead of becoming a copy.
  return MoveFileExW(from, to, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != FALSE;
}

bool FileCalls::Replace(const wchar_t* replaced, const wchar_t* replacement) {
  return ReplaceFileW(replaced, replacement, nullptr, 0, nullptr, nullptr) != FALSE;
}

bool FileCalls::Remove(const wchar_t* path) { return DeleteFileW(path) != FALSE; }

void FileCalls::Pause(unsigned long ms) { Sleep(ms); }
