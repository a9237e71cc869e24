// ptylink: a null-modem cable between two pseudo-terminals, for tests that
// run under Wine and need two COM ports joined to each other.
//
//   ptylink LINK_A LINK_B
//
// Puts symbolic links LINK_A and LINK_B to the two terminals, then serves
// until SIGTERM or SIGINT, and removes the links on the way out.
#include <signal.h>
#include <unistd.h>

#include <cstdio>

#include "tests/support/pty_link.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: ptylink LINK_A LINK_B\n");
    return 2;
  }
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGTERM);
  sigaddset(&stopSignals, SIGINT);
  // Blocked before the pump thread starts, so only sigwait sees them.
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

  PtyLink link;
  if (!link.ok()) {
    std::perror("ptylink: openpty");
    return 1;
  }
  for (int end = 0; end < 2; ++end) {
    unlink(argv[1 + end]);
    if (symlink(link.path(end).c_str(), argv[1 + end]) != 0) {
      std::perror("ptylink: symlink");
      return 1;
    }
    std::printf("%s -> %s\n", argv[1 + end], link.path(end).c_str());
  }
  std::fflush(stdout);

  int signal = 0;
  sigwait(&stopSignals, &signal);
  unlink(argv[1]);
  unlink(argv[2]);
  return 0;
}
