// SimProcess: the real zv3sim program, started by a test on a
// pseudo-terminal of its own, with its link, control socket and request
// log in a fresh temporary folder. Stopped with SIGTERM when it goes.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

// How a SimProcess is started, beyond its arguments.
struct SimSetup {
  std::string link;     // where the link is made; "": in its folder
  std::string control;  // where its control socket is; "": in its folder
  // What it says on its standard error is kept for Said() rather than
  // passed to the test's.
  bool keepSaid = false;
  // Serves as a Modbus TCP gateway too, at HOST:PORT (port 0: a free one,
  // written to a file in its folder); "": not.
  std::string modbusTcp = "";
};

class SimProcess {
 public:
  // With `link`, the link is made there rather than in its folder.
  explicit SimProcess(const std::vector<std::string>& args = {}, const std::string& link = "");
  SimProcess(const std::vector<std::string>& args, const SimSetup& setup);
  ~SimProcess();
  SimProcess(const SimProcess&) = delete;
  SimProcess& operator=(const SimProcess&) = delete;

  // The link exists and the control socket is connected.
  bool ready() const { return ready_; }
  const std::string& link() const { return link_; }
  const std::string& folder() const { return folder_; }
  const std::string& controlPath() const { return control_path_; }
  int pid() const { return pid_; }
  // The port its Modbus TCP gateway took; -1 when it has none.
  int ModbusTcpPort() const;

  // Sends one control command and returns its answer line.
  std::string Command(const std::string& line);
  // What it has said on its standard error so far (with keepSaid).
  std::string Said() const;
  // Waits up to `waitMs` for Said() to hold `text`; false when it does not.
  bool AwaitSaid(const std::string& text, int waitMs) const;
  // The request log so far, one entry a line.
  std::vector<std::string> LogLines() const;
  // Waits up to `waitMs` for the log to show what `holds` looks for;
  // false when it does not by then.
  bool AwaitLog(const std::function<bool(const std::vector<std::string>& lines)>& holds,
                int waitMs) const;
  // SIGTERM, then waits: the exit status, or -1 when it did not end.
  int Stop();

 private:
  pid_t pid_ = -1;
  int control_ = -1;
  bool ready_ = false;
  std::string folder_;
  std::string link_;
  std::string control_path_;
  bool keep_said_ = false;
};

// zv3sim started with `args` (shell words), when it ends by itself: its exit
// status and what it said. (One that serves is stopped after 20 s.)
std::pair<int, std::string> RunToItsEnd(const std::string& args);

// The value of "key" in a log line, as written ("" when absent).
std::string LogField(const std::string& line, const std::string& key);
