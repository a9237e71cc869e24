// The zv3 program run by a test: its arguments in, its exit status and
// output out. Natively only (fork and exec).
#pragma once

#include <signal.h>
#include <sys/types.h>

#include <string>
#include <vector>

struct ProgramResult {
  int status = -1;  // the exit status; -1 when it did not exit by itself
  std::string out, err;
};

// Runs zv3 with `args` to its end.
ProgramResult RunZv3(const std::vector<std::string>& args);

// zv3 running while the test acts on it.
class Zv3Process {
 public:
  // With `errOnTerminal`, its standard error is a pseudo-terminal; with
  // `interruptIgnored`, it starts with SIGINT ignored, as a background job
  // of a script does.
  explicit Zv3Process(const std::vector<std::string>& args, bool errOnTerminal = false,
                      bool interruptIgnored = false);
  ~Zv3Process();
  Zv3Process(const Zv3Process&) = delete;
  Zv3Process& operator=(const Zv3Process&) = delete;

  // The next line of standard output, without its newline; false when
  // none comes within `waitMs`.
  bool NextLine(std::string& line, int waitMs);
  // Whether standard error shows `text` within `waitMs`.
  bool ErrShows(const std::string& text, int waitMs);
  // From now on standard output is not read, as by a reader that stopped
  // reading, until the program has ended: Finish takes it then.
  void LeaveOutputUnread() { outUnread = true; }
  void Interrupt() { Signal(SIGINT); }
  void Signal(int signal);
  // SIGKILL: an end without any clean-up, as a crash has.
  void Kill();
  // The processor time it has used so far, in ms.
  long long CpuMs() const;
  // Waits for the end (killing it after `waitMs`): the status and all output.
  ProgramResult Finish(int waitMs);

 private:
  // Takes what the program has written, waiting at most `waitMs` for some.
  void Pump(int waitMs);

  pid_t pid = -1;
  int out = -1, err = -1;
  bool outUnread = false;
  std::string outText, errText;
  size_t outTaken = 0;  // of outText, by NextLine
};
