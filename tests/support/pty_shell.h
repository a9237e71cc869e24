// PtyShell: an interactive bash on a pseudo-terminal of the test's own, as a
// user's terminal window runs it: the shell leads a session whose
// controlling terminal the pty is, with job control (jobs, fg, bg, Ctrl-Z).
// The test types lines and keys, and waits for what the terminal shows.
// Natively only.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

class PtyShell {
 public:
  // In `folder`, which is also its HOME; `environment` ("NAME=value")
  // comes on top of the test's own.
  explicit PtyShell(const std::string& folder, const std::vector<std::string>& environment = {});
  ~PtyShell();
  PtyShell(const PtyShell&) = delete;
  PtyShell& operator=(const PtyShell&) = delete;

  // The shell runs, and has shown its first prompt.
  bool ok() const { return master >= 0 && prompts == 1; }
  // Types `text` as it is, Enter included only where it has "\n".
  void Type(const std::string& text);
  // Types `command` and Enter.
  void Run(const std::string& command) { Type(command + "\n"); }
  // Whether the terminal shows `text`, from where the last Shows matched
  // on, within `waitMs`; on a match, the next one looks after it.
  bool Shows(const std::string& text, int waitMs);
  // Waits for the shell's next prompt. Prompts are counted: every one
  // the shell shows must be waited for, such as the one after a job is
  // stopped with Ctrl-Z.
  bool Prompted(int waitMs);
  // Runs `command` and waits for the prompt after it; what the terminal
  // showed meanwhile (the typed line and the output).
  bool RunToPrompt(const std::string& command, int waitMs, std::string* shown = nullptr);
  // All the terminal has shown.
  const std::string& Screen() const { return screen; }
  // Closes the terminal, as a window closed under the shell: the shell
  // has a hang-up. Waits up to `waitMs` for it to end.
  void Close(int waitMs);

 private:
  void Pump(int waitMs);

  pid_t pid = -1;
  int master = -1;
  std::string screen;
  size_t seen = 0;  // of screen, by Shows
  int prompts = 0;  // waited for
};
