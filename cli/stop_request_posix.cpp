/*
 * Turns SIGINT and SIGTERM into a flag that commands poll, and a byte in a pipe that cuts a sleep
 * short. Nothing drains the pipe, so it stays readable after the first signal.
 */
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

#include "cli/stop_request.h"

namespace {

volatile sig_atomic_t stopRequested = 0;
// Written by the handler, so that a wait in progress ends at once.
int wakeRead = -1, wakeWrite = -1;

void OnStopSignal(int) {
  // write may change errno, which the interrupted code may be about to read.
  const int saved = errno;
  stopRequested = 1;
  const char byte = 0;
  if (wakeWrite >= 0) (void)!write(wakeWrite, &byte, 1);
  errno = saved;
}

}  // namespace

void AllowStopRequests() {}

void CatchStopRequests() {
  int fds[2];
  if (pipe(fds) == 0) {
    fcntl(fds[0], F_SETFL, O_NONBLOCK);
    fcntl(fds[1], F_SETFL, O_NONBLOCK);
    wakeRead = fds[0];
    wakeWrite = fds[1];
  }
  struct sigaction action = {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

bool StopRequested() { return stopRequested != 0; }

bool SleepUnlessStopped(uint32_t ms) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point end = Clock::now() + std::chrono::milliseconds(ms);
  while (!StopRequested()) {
    // Worked out anew on each pass, since poll can return early; without a pipe, poll is a plain
    // wait.
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
    if (left <= 0) return true;
    pollfd entry = {wakeRead, POLLIN, 0};
    poll(&entry, wakeRead >= 0 ? 1 : 0, int(left));
  }
  return false;
}
