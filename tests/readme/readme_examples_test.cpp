// The examples of README.md, taken from the README itself and run as a user
// runs them: each command line of its shell blocks in a shell, in order,
// and each shown output ("$ zv3 ...") compared with what the command
// prints. Only what must be is mapped: zv3 is the built program (first on
// PATH), build/native/bin/ the built programs' folder, COM5 the link of a
// simulator the test starts for the block (as the README's text describes
// the transmitter, where it says more than the simulator's defaults), and
// /tmp/ a scratch folder, which is also where the commands run. What
// varies from run to run is the time stamps of a log: each is compared as
// its shape (2024-05-01T14:03:22.004+02:00: digits where digits are). A
// block that starts the simulator in the background (&) runs in an
// interactive bash on a terminal of the test's own, as typed. What is not
// runnable here is in kSkipped, each with why; every table below must name
// lines the README has, so that a README that changes fails here until
// the two agree again.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <set>

#include "sim/tests/sim_process.h"
#include "tests/readme/readme_examples.h"
#include "tests/readme/shell_run.h"
#include "tests/support/pty_shell.h"
#include "tests/support/stopwatch.h"
#include "tests/support/text_lines.h"

namespace {

namespace fs = std::filesystem;
using Args = std::vector<std::string>;
using Strings = std::vector<std::string>;

constexpr int kRunWaitMs = 120000;
// The scans of the README: up to a minute and a half each.
constexpr int kScanWaitMs = 600000;
constexpr int kEndWaitMs = 20000;
constexpr unsigned kPollMs = 20;
constexpr char kPort[] = "COM5";
constexpr char kBinFolder[] = "build/native/bin/";
constexpr char kTmpFolder[] = "/tmp/";
constexpr char kMore[] = "...";
constexpr char kControlSocket[] = "UNIX-CONNECT:";
constexpr char kSimulator[] = "zv3sim";

struct Skipped {
  const char* command;
  const char* why;
};
const Skipped kSkipped[] = {
    {"scripts/run.sh", "builds, and starts the window tool under Wine on a display"},
    {"scripts/test.sh", "builds everything and runs every test, this one among them"},
    {"echo \"broken on\" | socat - UNIX-CONNECT:build/run/sim.ctl",
     "the simulator of scripts/run.sh, which serves only while the window tool runs"},
    {"echo \"temperature 85\" | socat - UNIX-CONNECT:build/run/sim.ctl",
     "the simulator of scripts/run.sh, which serves only while the window tool runs"},
    {"cmake --preset win32 -DZV3_UNLOCK_WORD_1=0x1234 -DZV3_UNLOCK_WORD_2=0xABCD "
     "-DZV3_RESTART_COMMAND=0x00FF",
     "configures the Win32 tree for another firmware; the test runs in a built tree"},
    {"cmake --build --preset win32", "builds the Win32 tree"},
    {"scripts/package.sh", "makes the packages, as package_test does"},
    {"scripts/run.sh --device /dev/ttyUSB0",
     "a real serial adapter; run_device_test runs it with a pseudo-terminal for one"},
    {"scripts/run.sh --device /dev/serial/by-id/usb-... --com COM3",
     "a real serial adapter; run_device_test runs it with a pseudo-terminal for one"},
    {"cmake --preset native && cmake --build --preset native", "builds the native tree"},
    {"cmake --preset asan && cmake --build --preset asan", "builds the sanitized tree"},
    {"cmake --preset win32 && cmake --build --preset win32", "builds the Win32 tree"},
    {"ctest --preset all", "runs every test, this one among them"},
    {"ctest --preset asan", "runs the sanitized tests"},
    {"ctest --preset win32", "runs the Wine tests"},
    {"bench/fuzz.sh 60", "a minute of fuzzing for each target: a benchmark"},
    {"bench/fuzz.sh --together 900", "a quarter of an hour of fuzzing: a benchmark"},
    {"mosquitto -p 1883",
     "a broker on the machine's own port 1883; cli_mqtt_tests run a broker of their own"},
    {"zv3 log --port /dev/ttyUSB0 --all --mqtt mqtt://127.0.0.1/plant/line1",
     "a real adapter, and the broker above"},
    {"mosquitto_sub -t 'plant/line1/#' -v", "the broker above"},
};

// The transmitter behind COM5 where the README's text says more of it than
// the simulator's defaults: its options, and a control command sent once
// the command's output shows a text.
struct Transmitter {
  const char* command;
  Args options;
  const char* whenShown = nullptr;
  const char* control = nullptr;
};
const Transmitter kTransmitters[] = {
    // "9 (after restart; reached at 1)": an address stored for the restart.
    {"zv3 info --port COM5", {"--fault", "set 512 9"}},
    // Three units, the second reading 23.43 °C (at 23.44, where its table
    // gives that; at once: its filter off), the third going offline once
    // it has been read.
    {"zv3 log --port COM5 --address 1-3 --interval 1",
     {"--units", "3", "--fault", "unit 2 set 256 0", "--fault", "unit 2 temperature 23.44"},
     "#3 23050019",
     "unit 3 silence on"},
};

// Examples that run on until Ctrl-C, and when the test presses it: once
// the output shows a text, or a file of the folder has so many lines, or
// (neither) once the shown output is there.
struct Stop {
  const char* command;
  const char* why;
  const char* shows;
  const char* file;
  size_t lines;
  int status;  // after Ctrl-C
};
const Stop kStops[] = {
    {"zv3 log --port COM5 --interval 1 --count 3600 --csv > bench.csv",
     "an hour of readings: stopped after three", nullptr, "bench.csv", 4, 0},
    {"zv3 scan --port COM5 --all",
     "every address at each rate and parity, over 8 minutes: stopped at the first found",
     "Found a ZV3", nullptr, 0, 130},
    {"zv3 log --port COM5 --all --interval 10 --csv --output bench.csv --rotate day --status "
     "bench.json",
     "logs until stopped: stopped once it has written its status", nullptr, "bench.json", 1, 0},
    {"zv3 log --port COM5 --address 1-3 --interval 1",
     "logs until stopped: stopped once the rounds shown have come", nullptr, nullptr, 0, 0},
};

// Files an example reads that an example before it made under another name.
struct Input {
  const char* command;
  const char* why;
  Strings names;
  const char* madePrefix;  // the file made: the one of the folder with this prefix
  const char* madeSuffix;
};
const Input kInputs[] = {
    {"zv3 plot bench-2024-05-01.csv bench-2024-05-02.csv -o bench.svg --title \"Bench 3\"",
     "two days of a rotated log: the day the rotated log above wrote, under both names",
     {"bench-2024-05-01.csv", "bench-2024-05-02.csv"},
     "bench-",
     ".csv"},
};

template <typename Entry, size_t N>
const Entry* Find(const Entry (&table)[N], const std::string& key) {
  for (const Entry& entry : table) {
    if (Squeezed(entry.command) == key) return &entry;
  }
  return nullptr;
}

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  if (from.empty()) return text;
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

// A log's time stamp, as its shape.
std::string TimesMasked(const std::string& line) {
  static const std::regex stamp(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}[+-]\d\d:\d\d)");
  return std::regex_replace(line, stamp, "YYYY-MM-DDThh:mm:ss.sss+hh:mm");
}

// Whether `printed` shows `shown`: line for line from the start (with a
// last "...", as its beginning); or, for a command stopped in its course,
// as consecutive lines anywhere.
bool ShowsOutput(const Strings& shown, const Strings& printed, bool anywhere) {
  Strings expected;
  for (const std::string& line : shown)
    expected.push_back(TimesMasked(line));
  const bool more = !expected.empty() && expected.back() == kMore;
  if (more) expected.pop_back();
  Strings lines;
  for (const std::string& line : printed)
    lines.push_back(TimesMasked(line));
  if (anywhere)
    return std::search(lines.begin(), lines.end(), expected.begin(), expected.end()) != lines.end();
  if (more)
    return lines.size() >= expected.size() &&
           std::equal(expected.begin(), expected.end(), lines.begin());
  return lines == expected;
}

size_t FileLines(const std::string& path) { return Lines(FileContents(path)).size(); }

bool Exists(const std::string& path) {
  struct stat info;
  return lstat(path.c_str(), &info) == 0;
}

bool WaitForPath(const std::string& path, bool present, int waitMs) {
  Stopwatch clock;
  while (Exists(path) != present) {
    if (clock.ElapsedMs() > waitMs) return false;
    PauseMs(kPollMs);
  }
  return true;
}

// The word after `option` in `line`; none without it.
std::string OptionValue(const std::string& line, const std::string& option) {
  const size_t at = line.find(option + " ");
  if (at == std::string::npos) return "";
  const size_t start = at + option.size() + 1;
  return line.substr(start, line.find(' ', start) - start);
}

bool StartsSimulator(const CommandLine& command) {
  const std::string program = command.key.substr(0, command.key.find(' '));
  return program.size() >= sizeof kSimulator - 1 &&
         program.compare(program.size() - (sizeof kSimulator - 1), std::string::npos, kSimulator) ==
             0;
}

bool InBackground(const CommandLine& command) {
  return !command.key.empty() && command.key.back() == '&';
}

class ReadmeExamplesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = fs::temp_directory_path().string() + "/zv3-readme-XXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    folder = pattern;
    bin = fs::path(ZV3SIM_PATH).parent_path().string();
    // zv3 as a user has it, on PATH.
    fs::create_directory(folder + "/path");
    fs::create_symlink(ZV3_PATH, folder + "/path/zv3");
    environment = {"PATH=" + folder + "/path:" + std::string(getenv("PATH"))};
    blocks = CodeBlocks(FileContents(ZV3_README));
  }
  void TearDown() override {
    StopSimulator();
    port.reset();
    fs::remove_all(folder);
  }

  // The line as it runs here.
  std::string Mapped(const std::string& text) const {
    std::string line = Replaced(text, kBinFolder, bin + "/");
    line = Replaced(line, kTmpFolder, folder + "/");
    static const std::regex portName(std::string(R"(\b)") + kPort + R"(\b)");
    return port ? std::regex_replace(line, portName, port->link()) : line;
  }
  // What it printed, as it would have read with the README's names.
  std::string Unmapped(std::string text) const {
    if (port) text = Replaced(text, port->link(), kPort);
    text = Replaced(text, folder + "/", kTmpFolder);
    return Replaced(text, bin + "/", kBinFolder);
  }

  void StartPort(const CommandLine& command) {
    const Transmitter* transmitter = Find(kTransmitters, command.key);
    if (transmitter != nullptr) met.insert(transmitter->command);
    port = std::make_unique<SimProcess>(transmitter ? transmitter->options : Args{});
    ASSERT_TRUE(port->ready());
  }

  void MakeInputs(const CommandLine& command) {
    const Input* input = Find(kInputs, command.key);
    if (input == nullptr) return;
    met.insert(input->command);
    std::string made;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
      const std::string name = entry.path().filename().string();
      const bool named =
          std::find(input->names.begin(), input->names.end(), name) != input->names.end();
      if (!named && name.rfind(input->madePrefix, 0) == 0 &&
          name.size() > std::strlen(input->madeSuffix) &&
          name.compare(name.size() - std::strlen(input->madeSuffix), std::string::npos,
                       input->madeSuffix) == 0) {
        made = entry.path().string();
      }
    }
    ASSERT_FALSE(made.empty()) << "no file " << input->madePrefix << "*" << input->madeSuffix;
    for (const std::string& name : input->names)
      fs::copy_file(made, folder + "/" + name, fs::copy_options::overwrite_existing);
  }

  // A simulator of the README in the foreground of a terminal of its own:
  // it serves until the next one starts, or the end.
  void StartSimulator(const CommandLine& command) {
    StopSimulator();
    const std::string line = Mapped(command.text);
    simulatorLink = OptionValue(line, "--link");
    simulator =
        std::make_unique<ShellRun>("exec " + line, folder, environment, folder + "/simulator.out");
    ASSERT_TRUE(WaitForPath(simulatorLink, true, kEndWaitMs)) << simulator->Err();
    const std::string control = OptionValue(line, "--control");
    if (!control.empty()) {
      ASSERT_TRUE(WaitForPath(control, true, kEndWaitMs));
    }
  }
  // Ctrl-C, as its user ends it: it ends well and removes its link.
  void StopSimulator() {
    if (!simulator) return;
    simulator->Interrupt();
    const ShellRun::Result end = simulator->Finish(kEndWaitMs);
    EXPECT_EQ(end.status, 0) << end.err;
    EXPECT_FALSE(Exists(simulatorLink));
    simulator.reset();
  }

  // Runs one line in a shell; with `shown`, compares what it prints.
  void Run(const CommandLine& command, const Strings* shown = nullptr) {
    SCOPED_TRACE("README.md:" + std::to_string(command.line) + ": " + command.key);
    if (StartsSimulator(command)) return StartSimulator(command);
    if (!port && command.key.find(kPort) != std::string::npos) {
      StartPort(command);
      if (HasFatalFailure()) return;
    }
    MakeInputs(command);
    if (HasFatalFailure()) return;
    const Transmitter* transmitter = Find(kTransmitters, command.key);
    const Stop* stop = Find(kStops, command.key);
    if (stop != nullptr) met.insert(stop->command);

    ShellRun run(Mapped(command.text), folder, environment);
    bool controlSent = false;
    auto done = [&](const std::string& out, const std::string& err) {
      if (transmitter != nullptr && transmitter->whenShown != nullptr && !controlSent &&
          Contains(out, transmitter->whenShown)) {
        EXPECT_EQ(port->Command(transmitter->control), "ok");
        controlSent = true;
      }
      if (stop == nullptr) return false;
      if (stop->shows != nullptr) return Contains(out + err, stop->shows);
      if (stop->file != nullptr) return FileLines(folder + "/" + stop->file) >= stop->lines;
      return shown != nullptr && ShowsOutput(*shown, Lines(Unmapped(out)), true);
    };
    const bool stopped = run.Until(done, kRunWaitMs);
    if (stop != nullptr) {
      EXPECT_TRUE(stopped) << stop->why << "\n" << Unmapped(run.Out()) << Unmapped(run.Err());
      run.Interrupt();
    }
    const ShellRun::Result result = run.Finish(kRunWaitMs);
    const std::string out = Unmapped(result.out), err = Unmapped(result.err);
    EXPECT_EQ(result.status, stop ? stop->status : 0) << out << err;
    if (shown != nullptr) {
      EXPECT_TRUE(ShowsOutput(*shown, Lines(out), stop != nullptr))
          << "shown:\n"
          << Joined(*shown) << "printed:\n"
          << out << err;
    }
    if (Contains(command.key, kControlSocket)) ExpectControlAnswer(command, out);
  }

  // A control command is answered "ok", but where the line's comment
  // tells the error it answers.
  static void ExpectControlAnswer(const CommandLine& command, const std::string& out) {
    const bool error = command.comment.rfind("error ", 0) == 0;
    EXPECT_EQ(out, (error ? command.comment : std::string("ok")) + "\n");
  }

  static std::string Joined(const Strings& lines) {
    std::string text;
    for (const std::string& line : lines)
      text += line + "\n";
    return text;
  }

  // A block whose simulator goes into the background, typed into an
  // interactive shell: every command ends well, the simulator keeps
  // serving, and the terminal's closing ends it.
  void RunInTerminal(const std::vector<CommandLine>& commands) {
    PtyShell shell(folder, environment);
    ASSERT_TRUE(shell.ok()) << shell.Screen();
    std::string link;
    for (const CommandLine& command : commands) {
      SCOPED_TRACE("README.md:" + std::to_string(command.line) + ": " + command.key);
      const std::string line = Mapped(command.text);
      // One simulator at a time on a link, as its user would have it.
      if (StartsSimulator(command)) StopSimulator();
      ASSERT_TRUE(shell.RunToPrompt(line, kScanWaitMs)) << Unmapped(shell.Screen());
      if (StartsSimulator(command)) {
        link = OptionValue(line, "--link");
        ASSERT_TRUE(WaitForPath(link, true, kEndWaitMs)) << Unmapped(shell.Screen());
        continue;
      }
      std::string status;
      ASSERT_TRUE(shell.RunToPrompt("echo status=$?", kEndWaitMs, &status));
      EXPECT_TRUE(Contains(status, "status=0")) << Unmapped(shell.Screen());
    }
    std::string jobs;
    ASSERT_TRUE(shell.RunToPrompt("jobs", kEndWaitMs, &jobs));
    EXPECT_TRUE(Contains(jobs, "Running")) << Unmapped(jobs);
    shell.Close(kEndWaitMs);
    if (!link.empty()) {
      EXPECT_TRUE(WaitForPath(link, false, kEndWaitMs));
    }
  }

  void RunBlock(const CodeBlock& block) {
    const std::vector<CommandLine> commands = CommandLines(block);
    std::vector<CommandLine> runnable;
    for (const CommandLine& command : commands) {
      const Skipped* skipped = Find(kSkipped, command.key);
      if (skipped != nullptr) {
        met.insert(skipped->command);
        continue;
      }
      runnable.push_back(command);
    }
    if (std::any_of(runnable.begin(), runnable.end(), InBackground)) {
      RunInTerminal(runnable);
    } else {
      for (const CommandLine& command : runnable) {
        Run(command);
        if (HasFatalFailure()) break;
      }
    }
    ++blocksRun;
    port.reset();  // a block is a session of its own
  }

  std::string folder, bin, simulatorLink;
  Strings environment;
  std::vector<CodeBlock> blocks;
  std::unique_ptr<SimProcess> port;     // behind COM5
  std::unique_ptr<ShellRun> simulator;  // one the README starts
  std::set<std::string> met;            // of the tables' commands
  int blocksRun = 0;
};

TEST_F(ReadmeExamplesTest, EveryExampleRunsAndPrintsWhatTheReadmeShows) {
  ASSERT_FALSE(blocks.empty()) << ZV3_README;
  int shownCompared = 0;
  for (const CodeBlock& block : blocks) {
    ShownOutput shown;
    if (AsShownOutput(block, shown)) {
      Run(shown.command, &shown.lines);
      port.reset();
      ++shownCompared;
    } else if (block.info == "sh") {
      RunBlock(block);
    }
  }
  StopSimulator();
  EXPECT_GT(shownCompared, 0);
  EXPECT_GT(blocksRun, 0);

  // Every entry of the tables is of a line the README has.
  auto expectMet = [this](const char* command, const char* table) {
    EXPECT_TRUE(met.count(command))
        << table << " names a line the README no longer has: " << command;
  };
  for (const Skipped& entry : kSkipped)
    expectMet(entry.command, "kSkipped");
  for (const Transmitter& entry : kTransmitters)
    expectMet(entry.command, "kTransmitters");
  for (const Stop& entry : kStops)
    expectMet(entry.command, "kStops");
  for (const Input& entry : kInputs)
    expectMet(entry.command, "kInputs");
}

}  // namespace
