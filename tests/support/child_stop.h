// Ending a server a test started: asked to stop first, so that it can
// tidy up and its exit status says how it went; killed when it will not.
#pragma once

#include <signal.h>
#include <sys/wait.h>

#include "tests/support/stopwatch.h"

constexpr long long kChildStopWaitMs = 5000;

// Kills the child `pid` and reaps it; `pid` becomes -1. Nothing for -1.
inline void KillChild(pid_t& pid) {
  if (pid <= 0) return;
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  pid = -1;
}

// SIGTERM, then up to kChildStopWaitMs for the child to exit, then
// SIGKILL; `pid` becomes -1. Its exit status, or -1 when it was killed,
// died of a signal or was not running.
inline int StopChild(pid_t& pid) {
  if (pid <= 0) return -1;
  kill(pid, SIGTERM);
  const Stopwatch clock;
  int status = 0;
  while (waitpid(pid, &status, WNOHANG) != pid) {
    if (clock.ElapsedMs() > kChildStopWaitMs) {
      KillChild(pid);
      return -1;
    }
    PauseMs(kConditionPollMs);
  }
  pid = -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
