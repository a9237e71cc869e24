/*
 * Joins two pseudo-terminals by copying bytes between their masters on one thread. The constructor
 * opens the stop pipe, then both terminal pairs, and starts the thread only when all of that
 * worked. The thread sleeps in poll on both masters and the pipe, and a byte in the pipe ends it.
 * Cut and the destructor send that byte and join the thread before they close a master, so it is
 * not left polling a closed descriptor.
 */
#include "tests/support/pty_link.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

namespace {

constexpr size_t kChunk = 4096;

void MakeRaw(int fd) {
  termios line;
  if (tcgetattr(fd, &line) != 0) return;
  cfmakeraw(&line);
  tcsetattr(fd, TCSANOW, &line);
}

// A write may take only part: of 10 bytes with 4 taken, the loop goes on at the fifth with 6 left.
bool WriteAll(int fd, const char* bytes, ssize_t count) {
  while (count > 0) {
    const ssize_t put = write(fd, bytes, size_t(count));
    if (put < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN) {
        pollfd entry = {fd, POLLOUT, 0};
        poll(&entry, 1, 100);
        continue;
      }
      return false;
    }
    bytes += put;
    count -= put;
  }
  return true;
}

}  // namespace

PtyLink::PtyLink() {
  if (pipe2(stop_, O_CLOEXEC) != 0) return;
  for (End& end : ends_) {
    char name[128];
    if (openpty(&end.master, &end.keeper, name, nullptr, nullptr) != 0) return;
    fcntl(end.master, F_SETFD, FD_CLOEXEC);
    fcntl(end.keeper, F_SETFD, FD_CLOEXEC);
    // Raw settings belong to the terminal, so they hold for whoever opens the path later;
    // otherwise echo would send bytes back.
    MakeRaw(end.keeper);
    end.path = name;
  }
  ok_ = true;
  pump_ = std::thread(&PtyLink::Pump, this);
}

PtyLink::~PtyLink() {
  if (stop_[1] >= 0) {
    const char bye = 0;
    (void)!write(stop_[1], &bye, 1);
  }
  if (pump_.joinable()) pump_.join();
  for (End& end : ends_) {
    if (end.keeper >= 0) close(end.keeper);
    if (end.master >= 0) close(end.master);
  }
  for (int fd : stop_) {
    if (fd >= 0) close(fd);
  }
}

void PtyLink::Cut() {
  const char cut = 1;
  (void)!write(stop_[1], &cut, 1);
  if (pump_.joinable()) pump_.join();
  for (End& end : ends_) {
    // Without its master the terminal reads end of line and writes fail,
    // as when a USB adapter is pulled out.
    close(end.master);
    // Keeps the destructor from closing the number again.
    end.master = -1;
  }
}

void PtyLink::Pump() {
  char buffer[kChunk];
  for (;;) {
    pollfd entries[3] = {
        {ends_[0].master, POLLIN, 0},
        {ends_[1].master, POLLIN, 0},
        {stop_[0], POLLIN, 0},
    };
    if (poll(entries, 3, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (entries[2].revents) return;
    for (int from = 0; from < 2; ++from) {
      if (!(entries[from].revents & POLLIN)) continue;
      const ssize_t got = read(ends_[from].master, buffer, sizeof buffer);
      if (got > 0) WriteAll(ends_[1 - from].master, buffer, got);
    }
  }
}
