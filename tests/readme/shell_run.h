// A command line run as a shell runs it: bash -c in a folder, in a process
// group of its own as a job of a terminal is, its standard input empty, its
// output taken by the test (or standard output to a file, for a program
// that writes on for as long as it runs). Interrupt is the Ctrl-C of the
// terminal: SIGINT to the whole group. Natively only.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

class ShellRun {
 public:
  struct Result {
    int status = -1;  // the exit status; -1: ended by a signal, or killed at the bound
    std::string out, err;
  };
  // What the command has printed so far; true when the wait may end.
  using Done = std::function<bool(const std::string& out, const std::string& err)>;

  // `environment` ("NAME=value") comes on top of the test's own.
  ShellRun(const std::string& line, const std::string& folder,
           const std::vector<std::string>& environment, const std::string& outFile = "");
  ~ShellRun();
  ShellRun(const ShellRun&) = delete;
  ShellRun& operator=(const ShellRun&) = delete;

  // Takes output until `done` or the end of the output, for up to
  // `waitMs`; whether `done` came.
  bool Until(const Done& done, int waitMs);
  void Interrupt();
  // Waits for the end, SIGKILL to the group after `waitMs`.
  Result Finish(int waitMs);
  const std::string& Out() const { return out; }
  const std::string& Err() const { return err; }

 private:
  void Pump(int waitMs);

  pid_t pid = -1;
  int outFd = -1, errFd = -1;
  std::string out, err;
};
