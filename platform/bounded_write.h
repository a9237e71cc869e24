// Writes to an output that may stop taking them (a FIFO or a
// pipe whose reader stopped reading, a terminal paused with Ctrl-S, a disk
// that stalls), so that neither the log nor a stop request waits on it for
// long. Natively a pipe, a FIFO, a terminal or a socket is polled, at most
// so long while it takes nothing; a regular file cannot be polled, and the
// stop signal ends a write blocked in it. On Win32 a write that takes
// longer is cancelled (WriteInProgress).
#pragma once

#include <cstddef>

// How long an output that takes nothing holds up the log before its lines
// are kept for a later try.
constexpr int kOutputStallMs = 2000;

enum class WriteEnd {
  kDone,
  kFailed,   // the system's error
  kStalled,  // took nothing for the time allowed
  kStopped,  // a stop was asked for while it took nothing
};

#ifndef _WIN32
// Writes the `size` bytes at `data` to `fd`. A descriptor that can be
// polled is waited for at most `stallMs` at a time while it takes nothing
// (until a stop when negative), and not at all once a stop is asked for;
// a write that the stop signal interrupts is not tried again. `written`:
// what it took.
WriteEnd WriteBounded(int fd, const char* data, size_t size, int stallMs, size_t& written,
                      int& error);
#endif
