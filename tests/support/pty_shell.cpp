/*
 * Drives an interactive bash through the master side of its terminal. What is typed goes straight
 * to the master, and output is read only while a wait is running: Shows pumps it into the screen
 * text and searches from the last match on. Waiting for a prompt is such a search for the next
 * numbered prompt, so waits must come in the order in which the shell prints.
 */
#include "tests/support/pty_shell.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>

#include "tests/support/child_argv.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kSliceMs = 20;
constexpr int kStartWaitMs = 20000;
// The prompt names its count, so that a wait for the next one is not met by
// an earlier one, nor by the typed text.
constexpr char kPromptMark[] = "zv3-prompt-";
// Bash runs PROMPT_COMMAND before each prompt. With the count set to 0 first, the first prompt
// reads "zv3-prompt-1$ ", while the echo of this line has "${" after the mark.
constexpr char kPromptCommand[] =
    "PROMPT_COMMAND='__zv3_prompts=$((__zv3_prompts + 1))'; "
    "PS1='zv3-prompt-${__zv3_prompts}$ '";

// Never negative, since poll would take that as waiting without end.
int LeftMs(Clock::time_point end) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
  return left.count() > 0 ? int(left.count()) : 0;
}

}  // namespace

PtyShell::PtyShell(const std::string& folder, const std::vector<std::string>& environment) {
  winsize size = {};
  size.ws_row = 50;
  size.ws_col = 200;  // no line of a test is folded
  int terminal = -1;
  pid = forkpty(&terminal, nullptr, nullptr, &size);
  if (pid == 0) {
    if (chdir(folder.c_str()) != 0) _exit(127);
    setenv("HOME", folder.c_str(), 1);
    setenv("TERM", "dumb", 1);
    setenv("INPUTRC", "/dev/null", 1);
    unsetenv("PROMPT_COMMAND");
    // Comes after the settings above, so an entry may replace HOME or TERM. putenv keeps the
    // pointer it is given, hence the copy.
    for (const std::string& entry : environment)
      putenv(strdup(entry.c_str()));
    std::vector<std::string> command = {"/bin/bash", "--norc", "--noprofile", "-i"};
    std::vector<char*> argv = ArgvOf(command);
    execv(argv[0], argv.data());
    _exit(127);
  }
  if (pid < 0) return;
  master = terminal;
  fcntl(master, F_SETFD, FD_CLOEXEC);
  // No bracketed paste: what is typed comes back as it is.
  Run(std::string("bind 'set enable-bracketed-paste off' 2>/dev/null; __zv3_prompts=0; ") +
      kPromptCommand);
  Prompted(kStartWaitMs);
}

PtyShell::~PtyShell() { Close(5000); }

void PtyShell::Type(const std::string& text) {
  if (master < 0) return;
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t put = write(master, text.data() + done, text.size() - done);
    if (put <= 0) return;
    done += size_t(put);
  }
}

void PtyShell::Pump(int waitMs) {
  if (master < 0) return;
  pollfd entry = {master, POLLIN, 0};
  if (poll(&entry, 1, waitMs) <= 0) return;
  char buffer[4096];
  const ssize_t got = read(master, buffer, sizeof buffer);
  // EIO once the last user of the terminal has gone.
  if (got > 0) screen.append(buffer, size_t(got));
}

bool PtyShell::Shows(const std::string& text, int waitMs) {
  const Clock::time_point end = Clock::now() + std::chrono::milliseconds(waitMs);
  for (;;) {
    // Searching again from the last match, not just in the new bytes, finds a text that came split
    // over two reads.
    const size_t at = screen.find(text, seen);
    if (at != std::string::npos) {
      seen = at + text.size();
      return true;
    }
    if (master < 0 || LeftMs(end) == 0) return false;
    Pump(std::min(LeftMs(end), kSliceMs));
  }
}

bool PtyShell::Prompted(int waitMs) {
  // The closing "$ " keeps a wait for prompt 1 from being met by prompt 10. After a timeout the
  // count stays, so the next call waits for the same prompt.
  if (!Shows(kPromptMark + std::to_string(prompts + 1) + "$ ", waitMs)) return false;
  ++prompts;
  return true;
}

bool PtyShell::RunToPrompt(const std::string& command, int waitMs, std::string* shown) {
  const size_t from = seen;
  Run(command);
  const bool prompted = Prompted(waitMs);
  // Ends with the new prompt itself; if that did not come, the search position has not moved and
  // the text is empty.
  if (shown != nullptr) *shown = screen.substr(from, seen - from);
  return prompted;
}

void PtyShell::Close(int waitMs) {
  if (master >= 0) {
    close(master);
    master = -1;
  }
  // Also makes a second Close do nothing. A pid of -1 must not reach kill, where it means every
  // process that may be signalled.
  if (pid <= 0) return;
  const Clock::time_point end = Clock::now() + std::chrono::milliseconds(waitMs);
  while (waitpid(pid, nullptr, WNOHANG) != pid) {
    if (LeftMs(end) == 0) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
      break;
    }
    usleep(kSliceMs * 1000);
  }
  pid = -1;
}
