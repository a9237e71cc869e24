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
  constexpr size_t kMostAtOnce = std::numeric_limits<DWORD>::max() / 2;
  DWORD done = 0;
  if (!WriteFile(Handle(handle), data, DWORD(size < kMostAtOnce ? size : kMostAtOnce), &done,
                 nullptr))
    return -1;
  return long(done);
}

bool FileCalls::Sync(intptr_t handle) { return FlushFileBuffers(Handle(handle)) != FALSE; }
