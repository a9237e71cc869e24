/*
 * Runs the program at ZV3_PATH as a child process, with its standard error on a pipe or a
 * pseudo-terminal, and gathers what it writes. NextLine, ErrShows and Finish all read through
 * Pump, so a wait for one stream also collects the other. A negative descriptor stands for an
 * ended stream. Finish reaps the child and resets pid, so later signals do nothing.
 */
#include "cli/tests/zv3_process.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

#include "tests/support/child_argv.h"
#include "tests/support/pipe_pump.h"

namespace {

constexpr int kRunWaitMs = 600000;
constexpr int kPollSliceMs = 50;

using Clock = std::chrono::steady_clock;

int LeftMs(Clock::time_point end) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
  return left.count() > 0 ? int(left.count()) : 0;
}

}  // namespace

ProgramResult RunZv3(const std::vector<std::string>& args) {
  Zv3Process process(args);
  return process.Finish(kRunWaitMs);
}

Zv3Process::Zv3Process(const std::vector<std::string>& args, bool errOnTerminal,
                       bool interruptIgnored) {
  int outPipe[2], errFds[2];
  if (pipe2(outPipe, O_CLOEXEC) != 0) return;
  if (errOnTerminal) {
    termios raw = {};
    // Raw mode keeps the terminal from putting a carriage return before each newline zv3 writes.
    cfmakeraw(&raw);
    if (openpty(&errFds[0], &errFds[1], nullptr, &raw, nullptr) != 0) return;
    fcntl(errFds[0], F_SETFD, FD_CLOEXEC);
    fcntl(errFds[1], F_SETFD, FD_CLOEXEC);
  } else if (pipe2(errFds, O_CLOEXEC) != 0) {
    return;
  }
  std::vector<std::string> command = {ZV3_PATH};
  command.insert(command.end(), args.begin(), args.end());
  std::vector<char*> argv = ArgvOf(command);

  pid = fork();
  if (pid == 0) {
    const int null = open("/dev/null", O_RDONLY);
    dup2(null, STDIN_FILENO);
    // The copies dup2 makes lack the close-on-exec flag: they stay open across execv, while the
    // pipe or terminal originals close.
    dup2(outPipe[1], STDOUT_FILENO);
    dup2(errFds[1], STDERR_FILENO);
    if (interruptIgnored) signal(SIGINT, SIG_IGN);
    execv(argv[0], argv.data());
    _exit(127);
  }
  // While the test itself held a writing end, reading would never come to the end of the stream.
  close(outPipe[1]);
  close(errFds[1]);
  out = outPipe[0];
  err = errFds[0];
}

Zv3Process::~Zv3Process() {
  if (pid > 0) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }
  if (out >= 0) close(out);
  if (err >= 0) close(err);
}

void Zv3Process::Pump(int waitMs) {
  if (!outUnread) {
    PumpPipes(out, err, outText, errText, waitMs);
    return;
  }
  // With -1 in place of out the pipe stays open but unread, so a program that fills it blocks in
  // its write.
  int none = -1;
  std::string nothing;
  PumpPipes(none, err, nothing, errText, waitMs);
}

bool Zv3Process::NextLine(std::string& line, int waitMs) {
  const Clock::time_point end = Clock::now() + std::chrono::milliseconds(waitMs);
  for (;;) {
    // outText is never shortened, so Finish still returns lines taken here. From "ab\ncd" the
    // first call gives "ab" and moves outTaken to 3; "cd" waits for its newline.
    const size_t newline = outText.find('\n', outTaken);
    if (newline != std::string::npos) {
      line = outText.substr(outTaken, newline - outTaken);
      outTaken = newline + 1;
      return true;
    }
    if (out < 0 || LeftMs(end) == 0) return false;
    Pump(std::min(LeftMs(end), kPollSliceMs));
  }
}

bool Zv3Process::ErrShows(const std::string& text, int waitMs) {
  const Clock::time_point end = Clock::now() + std::chrono::milliseconds(waitMs);
  while (errText.find(text) == std::string::npos) {
    if (err < 0 || LeftMs(end) == 0) return false;
    Pump(std::min(LeftMs(end), kPollSliceMs));
  }
  return true;
}

void Zv3Process::Signal(int signal) {
  // After Finish pid is -1, which kill would take as every process the user may signal.
  if (pid > 0) kill(pid, signal);
}

void Zv3Process::Kill() {
  if (pid > 0) kill(pid, SIGKILL);
}

long long Zv3Process::CpuMs() const {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  // User and system time are the 14th and 15th fields; the name in
  // parentheses before them may hold spaces.
  std::istringstream fields(text.substr(text.rfind(')') + 2));
  std::string field;
  long long user = 0, system = 0;
  // The text after the name starts at the 3rd field, the state, hence the count from 3. The child
  // must not be reaped yet: its /proc entry goes then.
  for (int i = 3; i <= 15 && fields >> field; ++i) {
    if (i == 14) user = std::atoll(field.c_str());
    if (i == 15) system = std::atoll(field.c_str());
  }
  return (user + system) * 1000 / sysconf(_SC_CLK_TCK);
}

ProgramResult Zv3Process::Finish(int waitMs) {
  ProgramResult result;
  const Clock::time_point end = Clock::now() + std::chrono::milliseconds(waitMs);
  // Standard error ends with the program, whatever waits unread on its
  // output.
  while (((out >= 0 && !outUnread) || err >= 0) && LeftMs(end) > 0)
    Pump(std::min(LeftMs(end), kPollSliceMs));
  if (pid > 0) {
    int status = 0;
    // A stream still open at the deadline counts as a program still running. Killed by the signal,
    // it has no exit status, and result.status stays -1.
    if ((out >= 0 && !outUnread) || err >= 0) kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    pid = -1;
    if (WIFEXITED(status)) result.status = WEXITSTATUS(status);
  }
  // The pipe keeps what was written after its writer has ended, so output left unread is collected
  // only now.
  outUnread = false;
  while (out >= 0)
    Pump(kPollSliceMs);
  result.out = outText;
  result.err = errText;
  return result;
}
