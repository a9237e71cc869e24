#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string_view>

#include "platform/bounded_write.h"
#include "platform/file_calls.h"
#include "platform/stop_request.h"

namespace {

// Files and block devices are always "ready" to poll(2), however long
// their writes then take.
bool Pollable(int fd) {
  struct stat status;
  return fstat(fd, &status) == 0 && !S_ISREG(status.st_mode) && !S_ISBLK(status.st_mode);
}

// A pipe that polls writable takes PIPE_BUF bytes at once without blocking,
// even one opened by another program without O_NONBLOCK; so much, up to
// the end of its last whole line, goes out in one write, so that a reader
// gets whole lines even when the pipe stalls after it.
size_t PipeChunk(const char* data, size_t size) {
  if (size <= PIPE_BUF) return size;
  const std::string_view part(data, PIPE_BUF);
  const size_t newline = part.rfind('\n');
  return newline == std::string_view::npos ? PIPE_BUF : newline + 1;
}

}  // namespace

WriteEnd WriteBounded(int fd, const char* data, size_t size, int stallMs, size_t& written,
                      int& error) {
  written = 0;
  const bool pollable = Pollable(fd);
  while (written < size) {
    size_t chunk = size - written;
    if (pollable) {
      switch (WaitWritable(fd, StopRequested() ? 0 : stallMs)) {
        case WriteWait::kWritable: break;
        case WriteWait::kTimedOut: return StopRequested() ? WriteEnd::kStopped : WriteEnd::kStalled;
        case WriteWait::kStopped: return WriteEnd::kStopped;
      }
      chunk = PipeChunk(data + written, chunk);
    }
    const long done = FileCallsInUse().Write(fd, data + written, chunk);
    if (done < 0 && errno == EINTR) {
      if (StopRequested()) return WriteEnd::kStopped;
      continue;
    }
    if (done < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && pollable) continue;
    if (done < 0) {
      error = errno;
      return WriteEnd::kFailed;
    }
    written += size_t(done);
  }
  return WriteEnd::kDone;
}
