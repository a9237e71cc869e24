/*
 * Runs one bash command line as a child in its own process group and collects its output through
 * pipes. Until pumps the pipes as long as a condition is awaited, Interrupt sends Ctrl-C's signal
 * to the group, and Finish reads the rest and reaps the child. The destructor kills and reaps a
 * child that was never finished.
 */
#include "tests/readme/shell_run.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>

#include "tests/support/child_argv.h"
#include "tests/support/pipe_pump.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kSliceMs = 20;

// Clamped at 0, which the callers take as time being up.
int LeftMs(Clock::time_point end) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
  return left.count() > 0 ? int(left.count()) : 0;
}

}  // namespace

ShellRun::ShellRun(const std::string& line, const std::string& folder,
                   const std::vector<std::string>& environment, const std::string& outFile) {
  int outPipe[2], errPipe[2];
  if (pipe2(outPipe, O_CLOEXEC) != 0 || pipe2(errPipe, O_CLOEXEC) != 0) return;
  pid = fork();
  if (pid == 0) {
    // A group of its own lets a signal to -pid reach bash and what it starts, but not the test.
    setpgid(0, 0);
    if (chdir(folder.c_str()) != 0) _exit(127);
    // putenv keeps the pointer it is given, so each entry needs a copy that outlives the loop.
    for (const std::string& entry : environment)
      putenv(strdup(entry.c_str()));
    const int null = open("/dev/null", O_RDONLY);
    dup2(null, STDIN_FILENO);
    const int toFile =
        outFile.empty() ? -1 : open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // dup2's copies stay open across exec, while the O_CLOEXEC originals close. With an output
    // file the stdout pipe therefore has no writer left and simply ends.
    dup2(toFile >= 0 ? toFile : outPipe[1], STDOUT_FILENO);
    dup2(errPipe[1], STDERR_FILENO);
    std::vector<std::string> command = {"/bin/bash", "-c", line};
    std::vector<char*> argv = ArgvOf(command);
    execv(argv[0], argv.data());
    _exit(127);
  }
  // Its group from the start, whichever of the two runs first.
  if (pid > 0) setpgid(pid, pid);
  // While the parent held these write ends, its reads would never see the end of the output.
  close(outPipe[1]);
  close(errPipe[1]);
  outFd = outPipe[0];
  errFd = errPipe[0];
}

ShellRun::~ShellRun() {
  if (pid > 0) {
    kill(-pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }
  if (outFd >= 0) close(outFd);
  if (errFd >= 0) close(errFd);
}

void ShellRun::Pump(int waitMs) { PumpPipes(outFd, errFd, out, err, waitMs); }

bool ShellRun::Until(const Done& done, int waitMs) {
  const Clock::time_point end = Clock::now() + std::chrono::milliseconds(waitMs);
  for (;;) {
    if (done(out, err)) return true;
    // Tested after `done`, so that the last output read is still judged.
    if ((outFd < 0 && errFd < 0) || LeftMs(end) == 0) return false;
    Pump(std::min(LeftMs(end), kSliceMs));
  }
}

void ShellRun::Interrupt() {
  if (pid > 0) kill(-pid, SIGINT);
}

ShellRun::Result ShellRun::Finish(int waitMs) {
  Result result;
  const Clock::time_point end = Clock::now() + std::chrono::milliseconds(waitMs);
  // Drained before waiting, because a child blocked on a full pipe would not exit. Both phases
  // share one deadline.
  while ((outFd >= 0 || errFd >= 0) && LeftMs(end) > 0)
    Pump(std::min(LeftMs(end), kSliceMs));
  if (pid > 0) {
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
      if (LeftMs(end) == 0) {
        kill(-pid, SIGKILL);
        waitpid(pid, &status, 0);
        break;
      }
      usleep(kSliceMs * 1000);
    }
    // Once reaped, the number may be reused, so the destructor and Interrupt must not signal it.
    pid = -1;
    if (WIFEXITED(status)) result.status = WEXITSTATUS(status);
  }
  result.out = out;
  result.err = err;
  return result;
}
