/*
 * Turns stop signals into a flag that the program checks and a byte in a pipe that wakes its
 * waits. The handler keeps the first signal, and nothing reads its byte back, so the pipe stays
 * readable and a later poll on it returns at once. SleepUnlessStopped and WaitWritable poll the
 * read end, then look at the flag. A HeldGroup lends the handler the notice to print on a second
 * signal.
 */
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>

#include "platform/stop_request.h"

namespace {

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};

volatile sig_atomic_t stopSignal = 0;  // the first one
volatile sig_atomic_t stopsSeen = 0;   // up to 2
// Written by the handler, so that a wait in progress ends at once.
int wakeRead = -1, wakeWrite = -1;

// The notice of the group that runs; the handler reads it, so it is
// written only while no group is held.
char notice[512];
volatile sig_atomic_t noticeSize = 0;
volatile sig_atomic_t holding = 0;
volatile sig_atomic_t noticeTold = 0;

void OnStopSignal(int signal) {
  // The handler may run between a failed call and the code that reads its errno, so its own writes
  // must not show there.
  const int saved = errno;
  if (stopSignal == 0) stopSignal = signal;
  if (stopsSeen < 2) stopsSeen = stopsSeen + 1;
  if (holding && stopsSeen >= 2 && !noticeTold) {
    noticeTold = 1;
    (void)!write(STDERR_FILENO, notice, size_t(noticeSize));
  }
  const char byte = 0;
  if (wakeWrite >= 0) (void)!write(wakeWrite, &byte, 1);
  errno = saved;
}

}  // namespace

void AllowStopRequests() {}

void CatchStopRequests() {
  int fds[2];
  if (pipe(fds) == 0) {
    // Non-blocking, so that a full pipe cannot hold up the handler's write.
    fcntl(fds[0], F_SETFL, O_NONBLOCK);
    fcntl(fds[1], F_SETFL, O_NONBLOCK);
    wakeRead = fds[0];
    wakeWrite = fds[1];
  }
  struct sigaction action = {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  // Each stop signal waits while the handler runs for another, so that its checks and updates are
  // not interleaved.
  for (int signal : kStopSignals)
    sigaddset(&action.sa_mask, signal);
  for (int signal : kStopSignals) {
    struct sigaction before = {};
    if (sigaction(signal, nullptr, &before) == 0 && before.sa_handler == SIG_IGN) continue;
    sigaction(signal, &action, nullptr);
  }
}

bool StopRequested() { return stopSignal != 0; }

std::string StopCause() {
  switch (stopSignal) {
    case 0: return "";
    case SIGINT: return "Ctrl-C";
    case SIGTERM: return "SIGTERM";
    default: return "the terminal's hang-up (SIGHUP)";
  }
}

bool SleepUnlessStopped(uint32_t ms) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point end = Clock::now() + std::chrono::milliseconds(ms);
  while (!StopRequested()) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
    if (left <= 0) return true;
    pollfd entry = {wakeRead, POLLIN, 0};
    // A signal that comes just before the poll has left its byte in the pipe, so it is not slept
    // through. A poll cut short goes round again with the time that remains.
    poll(&entry, wakeRead >= 0 ? 1 : 0, int(left));
  }
  return false;
}

WriteWait WaitWritable(int fd, int ms) {
  pollfd entries[] = {{fd, POLLOUT, 0}, {wakeRead, POLLIN, 0}};
  const nfds_t count = wakeRead >= 0 ? 2 : 1;
  using Clock = std::chrono::steady_clock;
  const Clock::time_point end = Clock::now() + std::chrono::milliseconds(ms);
  for (;;) {
    const auto left =
        ms < 0 ? int64_t(1)
               : std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
    // Kept at 0 or more, since poll takes a negative time as no bound; with `ms` 0 the descriptor
    // is still checked once.
    const int ready = poll(entries, count, ms < 0 ? -1 : int(std::max<int64_t>(left, 0)));
    // A reader that went (POLLERR) is told by the write that follows.
    if (ready > 0 && entries[0].revents != 0) return WriteWait::kWritable;
    if (StopRequested()) return WriteWait::kStopped;
    if (ready == 0 || left <= 0) return WriteWait::kTimedOut;
  }
}

HeldGroup::HeldGroup(const std::string& text) {
  const size_t size = std::min(text.size(), sizeof notice);
  std::memcpy(notice, text.data(), size);
  noticeSize = sig_atomic_t(size);
  noticeTold = 0;
  // The notice is whole before the handler may print it.
  std::atomic_signal_fence(std::memory_order_seq_cst);
  holding = 1;
}

HeldGroup::~HeldGroup() {
  holding = 0;
  std::atomic_signal_fence(std::memory_order_seq_cst);
}
