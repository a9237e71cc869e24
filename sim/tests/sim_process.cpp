/*
 * Runs the zv3sim program as a child process for a test and talks to it through files and a
 * socket. The constructor makes a temporary folder, forks, waits until the link leads somewhere
 * and then connects the control socket that Command() uses. The log and the kept standard error
 * are read from their files anew on each call, so the waiting methods simply poll. Stop() ends and
 * reaps the child, and the destructor calls it before removing the files.
 */
#include "sim/tests/sim_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

#include "tests/support/child_argv.h"
#include "tests/support/stopwatch.h"
#include "tests/support/unix_socket.h"

#ifdef ZV3_SANITIZER_EXIT_CODE
#include <gtest/gtest.h>
#endif

namespace {

constexpr long long kStartWaitMs = 10000;
constexpr int kAnswerWaitMs = 5000;
constexpr long long kStopWaitMs = 5000;
constexpr unsigned kPollMs = 10;

std::string SaidPath(const std::string& folder) { return folder + "/said"; }
std::string PortPath(const std::string& folder) { return folder + "/modbus-tcp-port"; }

}  // namespace

SimProcess::SimProcess(const std::vector<std::string>& args, const std::string& link)
    : SimProcess(args, SimSetup{link, "", false}) {}

SimProcess::SimProcess(const std::vector<std::string>& args, const SimSetup& setup) {
  const char* temp = getenv("TMPDIR");
  std::string pattern = std::string(temp && *temp ? temp : "/tmp") + "/zv3sim-test-XXXXXX";
  // mkdtemp fills in the X's in place. When it fails, folder_ stays empty and pid_ stays -1, so
  // the destructor has nothing to stop or remove.
  if (mkdtemp(pattern.data()) == nullptr) return;
  const std::string folder = pattern;
  folder_ = folder;
  link_ = setup.link.empty() ? folder_ + "/line" : setup.link;
  control_path_ = setup.control.empty() ? folder_ + "/control" : setup.control;
  keep_said_ = setup.keepSaid;
  std::vector<std::string> command = {ZV3SIM_PATH,
                                      "--link",
                                      link_,
                                      "--control",
                                      controlPath(),
                                      "--log",
                                      folder_ + "/log.jsonl",
                                      "--no-stdin-control"};
  if (!setup.modbusTcp.empty()) {
    command.insert(command.end(),
                   {"--modbus-tcp", setup.modbusTcp, "--modbus-tcp-port-file", PortPath(folder_)});
  }
  command.insert(command.end(), args.begin(), args.end());
  std::vector<char*> argv = ArgvOf(command);

  pid_ = fork();
  if (pid_ == 0) {
    const int null = open("/dev/null", O_RDONLY);
    dup2(null, STDIN_FILENO);
    if (setup.keepSaid) {
      const int said = open(SaidPath(folder).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      dup2(said, STDERR_FILENO);
    }
    execv(argv[0], argv.data());
    // Reached when execv fails. _exit skips the exit handlers and stdio buffers copied from the
    // test, which exit would run and flush a second time.
    _exit(127);
  }
  if (pid_ < 0) return;

  Stopwatch clock;
  struct stat info;
  // Through the link: one left behind by another counts only once replaced.
  while (stat(link_.c_str(), &info) != 0) {
    // Once reaped, the pid must be forgotten: Stop() would otherwise signal a number the system
    // may have given to another process.
    if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
      pid_ = -1;  // it gave up
      return;
    }
    if (clock.ElapsedMs() > kStartWaitMs) return;
    PauseMs(kPollMs);
  }
  control_ = ConnectUnixSocket(controlPath());
  ready_ = control_ >= 0;
}

SimProcess::~SimProcess() {
  Stop();
  if (!folder_.empty()) {
    unlink((folder_ + "/log.jsonl").c_str());
    unlink(SaidPath(folder_).c_str());
    unlink(PortPath(folder_).c_str());
    // rmdir removes an empty folder only, so a file that a test adds and leaves there keeps the
    // folder.
    rmdir(folder_.c_str());
  }
}

int SimProcess::ModbusTcpPort() const {
  // Written before the link is made: there once it is ready.
  std::ifstream file(PortPath(folder_));
  int port = -1;
  return file >> port ? port : -1;
}

std::string SimProcess::Command(const std::string& line) {
  if (control_ < 0) return "no control socket";
  const std::string text = line + "\n";
  if (write(control_, text.data(), text.size()) != ssize_t(text.size())) return "write failed";
  std::string answer;
  char c;
  while (answer.empty() || answer.back() != '\n') {
    pollfd entry = {control_, POLLIN, 0};
    // The time limit is for each byte, not the whole answer. A socket closed at the other end
    // polls as readable and then reads 0 bytes, which ends here too.
    if (poll(&entry, 1, kAnswerWaitMs) <= 0 || read(control_, &c, 1) != 1) return "no answer";
    answer += c;
  }
  answer.pop_back();
  return answer;
}

std::string SimProcess::Said() const {
  std::ifstream said(SaidPath(folder_));
  return std::string(std::istreambuf_iterator<char>(said), std::istreambuf_iterator<char>());
}

bool SimProcess::AwaitSaid(const std::string& text, int waitMs) const {
  const Stopwatch clock;
  while (Said().find(text) == std::string::npos) {
    if (clock.ElapsedMs() > waitMs) return false;
    PauseMs(kPollMs);
  }
  return true;
}

std::vector<std::string> SimProcess::LogLines() const {
  std::vector<std::string> lines;
  std::ifstream log(folder_ + "/log.jsonl");
  // A last line without its newline counts too, so an entry caught half written can appear cut
  // short.
  for (std::string line; std::getline(log, line);)
    lines.push_back(line);
  return lines;
}

bool SimProcess::AwaitLog(const std::function<bool(const std::vector<std::string>&)>& holds,
                          int waitMs) const {
  constexpr int kPollMs = 2;
  const Stopwatch clock;
  while (!holds(LogLines())) {
    if (clock.ElapsedMs() > waitMs) return false;
    PauseMs(kPollMs);
  }
  return true;
}

int SimProcess::Stop() {
  if (control_ >= 0) {
    close(control_);
    control_ = -1;
  }
  // A second call ends here, so the exit status is given once. A pid of -1 must not reach kill,
  // which would signal every process the user may signal.
  if (pid_ <= 0) return -1;
  kill(pid_, SIGTERM);
  Stopwatch clock;
  int status = 0;
  while (waitpid(pid_, &status, WNOHANG) != pid_) {
    if (clock.ElapsedMs() > kStopWaitMs) {
      kill(pid_, SIGKILL);
      // SIGKILL cannot be caught, so this wait can do without WNOHANG.
      waitpid(pid_, &status, 0);
      pid_ = -1;
      return -1;
    }
    PauseMs(kPollMs);
  }
  pid_ = -1;
  const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
#ifdef ZV3_SANITIZER_EXIT_CODE
  // Its report is on the test's standard error, or among what it said.
  if (code == ZV3_SANITIZER_EXIT_CODE) {
    ADD_FAILURE() << "zv3sim stopped at a sanitizer finding" << (keep_said_ ? ":\n" + Said() : "");
  }
#endif
  return code;
}

std::pair<int, std::string> RunToItsEnd(const std::string& args) {
  // The shell splits the arguments, so callers quote their paths. When the 20 s run out, timeout
  // itself exits with 124.
  FILE* program =
      popen(("timeout 20 " ZV3SIM_PATH " --no-stdin-control " + args + " 2>&1").c_str(), "r");
  std::string said;
  char buffer[256];
  while (program && std::fgets(buffer, sizeof buffer, program))
    said += buffer;
  const int status = program ? pclose(program) : -1;
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, said};
}

std::string LogField(const std::string& line, const std::string& key) {
  // A plain text search for the first match, with no space after the colon, rather than JSON
  // parsing.
  const std::string marker = "\"" + key + "\":";
  const size_t at = line.find(marker);
  if (at == std::string::npos) return "";
  size_t begin = at + marker.size();
  size_t end;
  if (line[begin] == '"') {
    end = line.find('"', ++begin);
  } else if (line[begin] == '[') {
    // The brackets stay and commas inside do not end the value: "faults":["late"] gives ["late"].
    end = line.find(']', begin) + 1;
  } else {
    // A bare value runs to the next comma or closing brace: "count":2} gives 2.
    end = line.find_first_of(",}", begin);
  }
  return line.substr(begin, end - begin);
}
