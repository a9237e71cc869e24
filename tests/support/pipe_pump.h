// What a program run by a test writes to its standard output and error,
// taken as it comes.
#pragma once

#include <poll.h>
#include <unistd.h>

#include <string>

// Appends what is waiting on `out` and `err` to their texts, waiting at
// most `waitMs` for some. A descriptor at its end (a pipe's end, or EIO of
// a terminal whose last user has gone) is closed and set to -1.
inline void PumpPipes(int& out, int& err, std::string& outText, std::string& errText, int waitMs) {
  pollfd fds[2] = {{out, POLLIN, 0}, {err, POLLIN, 0}};
  if (poll(fds, 2, waitMs) <= 0) return;
  int* ends[2] = {&out, &err};
  std::string* texts[2] = {&outText, &errText};
  for (int i = 0; i < 2; ++i) {
    if (fds[i].revents == 0 || *ends[i] < 0) continue;
    char buffer[4096];
    const ssize_t got = read(*ends[i], buffer, sizeof buffer);
    if (got > 0) {
      texts[i]->append(buffer, size_t(got));
    } else {
      close(*ends[i]);
      *ends[i] = -1;
    }
  }
}
