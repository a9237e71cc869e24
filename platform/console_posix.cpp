#include <unistd.h>

#include "platform/bounded_write.h"
#include "platform/console.h"

namespace {

// A command's output is its result: a pager may hold it for as long as the
// user reads. Messages that nobody takes are given up, so that a stalled
// standard error holds up no log.
constexpr int kOutWaitMs = -1;
constexpr int kErrWaitMs = kOutputStallMs;

void Print(int fd, const std::string& text, int waitMs) {
  size_t written = 0;
  int error = 0;
  (void)WriteBounded(fd, text.data(), text.size(), waitMs, written, error);
}

}  // namespace

void PrintOut(const std::string& utf8) { Print(STDOUT_FILENO, utf8, kOutWaitMs); }

void PrintErr(const std::string& utf8) { Print(STDERR_FILENO, utf8, kErrWaitMs); }

bool ErrIsTerminal() { return isatty(STDERR_FILENO) == 1; }
