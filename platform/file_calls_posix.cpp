/*
 * Makes each call once; short writes and EINTR are left to callers.
 */
#include <unistd.h>

#include "platform/file_calls.h"

long FileCalls::Write(intptr_t handle, const char* data, size_t size) {
  return long(write(int(handle), data, size));
}

bool FileCalls::Sync(intptr_t handle) { return fdatasync(int(handle)) == 0; }
