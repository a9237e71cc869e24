// zv3.exe under Wine against the simulator, linked as COM ports of the
// test prefix: ZV3_PORT a ZV3 as it comes up, OTHER_PORT a device that reports
// "ZV4". Mostly the output goes to files, so it is what a script on
// Windows gets: Windows-1250 with CR LF line ends. The console tests give
// it a console window and read what the window shows.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "config/tests/sim_control.h"
#include "tests/support/stopwatch.h"
#include "tests/support/text_lines.h"

namespace {

// Bounds the wait for a run to end and the polls for its first output, so a hung zv3.exe fails its
// test instead of blocking the suite.
constexpr DWORD kRunWaitMs = 60000;

// The status stays DWORD(-1) when the process could not be started, which no test expects. The
// expected texts spell out their \r\n, because line ends are part of what is tested.
struct Zv3Run {
  DWORD status = DWORD(-1);
  std::string out, err;
};

// zv3.exe is expected in the folder of the test program itself, whatever the current directory;
// one test changes that directory while it runs. The + 1 keeps the backslash, and without a
// backslash npos + 1 wraps to 0, leaving the bare name.
std::string Zv3Path() {
  char path[MAX_PATH];
  const DWORD size = GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string self(path, size);
  return self.substr(0, self.find_last_of('\\') + 1) + "zv3.exe";
}

// With 0 as the unique number, GetTempFileNameA picks a free name and also creates the empty file.
// The file therefore exists before zv3.exe sees it, and the caller has to delete it.
std::string TempFile(const char* prefix) {
  char folder[MAX_PATH], file[MAX_PATH];
  GetTempPathA(MAX_PATH, folder);
  GetTempFileNameA(folder, prefix, 0, file);
  return file;
}

// TRUE in the attributes marks the handle inheritable; without it the child could not use the
// handle as its standard output. CREATE_ALWAYS empties the file TempFile has just made. The caller
// closes the handle.
HANDLE Inheritable(const std::string& path) {
  SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
  return CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS,
                     FILE_ATTRIBUTE_NORMAL, nullptr);
}

std::wstring WideOf(const std::string& text, UINT codePage) {
  const int size = MultiByteToWideChar(codePage, 0, text.data(), int(text.size()), nullptr, 0);
  std::wstring wide(size_t(size), L'\0');
  MultiByteToWideChar(codePage, 0, text.data(), int(text.size()), wide.data(), size);
  return wide;
}

std::string BytesOf(const std::wstring& wide, UINT codePage) {
  const int size =
      WideCharToMultiByte(codePage, 0, wide.data(), int(wide.size()), nullptr, 0, nullptr, nullptr);
  std::string bytes(size_t(size), '\0');
  WideCharToMultiByte(codePage, 0, wide.data(), int(wide.size()), bytes.data(), size, nullptr,
                      nullptr);
  return bytes;
}

// zv3.exe with `arguments` and these standard handles, inherited. The
// command line goes as UTF-16, as a Windows shell gives it.
bool StartZv3(const std::wstring& arguments, HANDLE in, HANDLE out, HANDLE err,
              PROCESS_INFORMATION& process, DWORD creation = 0) {
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = in;
  startup.hStdOutput = out;
  startup.hStdError = err;
  const std::wstring program = WideOf(Zv3Path(), CP_ACP);
  std::wstring commandLine = L"\"" + program + L"\" " + arguments;
  return CreateProcessW(program.c_str(), &commandLine[0], nullptr, nullptr, TRUE, creation, nullptr,
                        nullptr, &startup, &process) != FALSE;
}

bool StartZv3(const std::string& arguments, HANDLE in, HANDLE out, HANDLE err,
              PROCESS_INFORMATION& process, DWORD creation = 0) {
  return StartZv3(WideOf(arguments, CP_ACP), in, out, err, process, creation);
}

Zv3Run Zv3(const std::wstring& arguments) {
  Zv3Run run;
  const std::string outPath = TempFile("zvo"), errPath = TempFile("zve");
  HANDLE out = Inheritable(outPath), err = Inheritable(errPath);
  PROCESS_INFORMATION process = {};
  if (StartZv3(arguments, INVALID_HANDLE_VALUE, out, err, process)) {
    if (WaitForSingleObject(process.hProcess, kRunWaitMs) != WAIT_OBJECT_0) {
      TerminateProcess(process.hProcess, 255);
    }
    GetExitCodeProcess(process.hProcess, &run.status);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
  }
  CloseHandle(out);
  CloseHandle(err);
  run.out = FileContents(outPath);
  run.err = FileContents(errPath);
  DeleteFileA(outPath.c_str());
  DeleteFileA(errPath.c_str());
  return run;
}

Zv3Run Zv3(const std::string& arguments) { return Zv3(WideOf(arguments, CP_ACP)); }

// The bytes of the file at a path that the ANSI code page may not spell.
std::string WideFileContents(const std::wstring& path) {
  const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return "";
  std::string contents;
  char piece[4096];
  DWORD read = 0;
  while (ReadFile(file, piece, sizeof piece, &read, nullptr) && read > 0)
    contents.append(piece, read);
  CloseHandle(file);
  return contents;
}

TEST(Zv3WineTest, InfoOnAComPortInTheWindowToolsCodePage) {
  const Zv3Run info = Zv3("info --port " ZV3_PORT);
  EXPECT_EQ(info.status, 0u) << info.err;
  // Expected bytes are Windows-1250: F8 is ř, ED is í, E1 is á. The literal is split before "dr"
  // because a hex escape takes every hex digit that follows, and \xEDd would be read as one
  // number. The degree sign before "C" below is split for the same reason.
  for (const char* line : {"Port:              " ZV3_PORT "\r\n", "Identity:          ZV3\r\n",
                           "Firmware:          1.05\r\n", "Serial number:     23050017\r\n",
                           "Wiring:            T\xF8\xED"
                           "dr\xE1t\r\n",
                           "Sensor:            Pt 100 (3850)\r\n"}) {
    EXPECT_TRUE(Contains(info.out, line)) << line << "\n" << info.out;
  }
  EXPECT_TRUE(std::regex_search(info.out, std::regex("Temperature \\[\xB0"
                                                     "C\\]:  \\d+\\.\\d\\d\r\n")))
      << info.out;
  // In UTF-8 the ř of the wiring's name is C5 99, so a C5 byte would show that the text skipped
  // the conversion to the code page.
  EXPECT_FALSE(Contains(info.out, "\xC5")) << "UTF-8 in the output";

  const Zv3Run json = Zv3("info --port " ZV3_PORT " --json");
  EXPECT_EQ(json.status, 0u) << json.err;
  EXPECT_TRUE(Contains(json.out, "\"wiring\": \"T\\u0159\\u00eddr\\u00e1t\",\r\n")) << json.out;
}

TEST(Zv3WineTest, SetWritesReadsBackAndRestarts) {
  Zv3Run set = Zv3("set --port " ZV3_PORT " --wiring 2 --filter 7");
  EXPECT_EQ(set.status, 0u) << set.err;
  EXPECT_EQ(set.out,
            "Wrote wiring Dvoudr\xE1t.\r\nWrote filter 7 s.\r\n"
            "Read back as written: wiring Dvoudr\xE1t, filter 7 s.\r\n");
  // A second process reads the settings from the simulator, so this checks what the device holds
  // and not what the first run remembered.
  const Zv3Run info = Zv3("info --port " ZV3_PORT);
  EXPECT_TRUE(Contains(info.out, "Filter [s]:        7\r\n")) << info.out;
  EXPECT_TRUE(Contains(info.out, "Wiring:            Dvoudr\xE1t\r\n")) << info.out;
  // As the simulator came up, for the other tests.
  set = Zv3("set --port " ZV3_PORT " --wiring 3 --filter 2");
  EXPECT_EQ(set.status, 0u) << set.err;
}

TEST(Zv3WineTest, LogLinesAsTheyCome) {
  const Zv3Run log = Zv3("log --port " ZV3_PORT " --count 2 --interval 0.2 --csv");
  EXPECT_EQ(log.status, 0u) << log.err;
  // regex_match has to cover the whole output: one header, then exactly two rows. The twelve
  // characters after T are a time such as 14:03:27.512, followed by the offset from UTC. The empty
  // field after each value is its flag.
  EXPECT_TRUE(std::regex_match(
      log.out, std::regex("time,resistance_ohm,resistance_flag,temperature_c,temperature_flag\r\n"
                          "(\\d{4}-\\d\\d-\\d\\dT[0-9:.]{12}[+-]\\d\\d:\\d\\d,\\d+\\.\\d\\d,,"
                          "\\d+\\.\\d\\d,\r\n){2}")))
      << log.out;
  EXPECT_EQ(log.err, "2 readings, 0 missed.\r\n");
}

// Standard output a pipe that nobody reads: the blocked write is
// cancelled after its time, the lines are kept, and the log reaches its
// count and ends, telling what it could not write.
TEST(Zv3WineTest, ALogWhoseStandardOutputIsNotReadEndsTellingWhatItLost) {
  constexpr DWORD kSmallPipeBytes = 4096;  // a few dozen lines fill it
  SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
  HANDLE unread = nullptr, out = nullptr;
  ASSERT_TRUE(CreatePipe(&unread, &out, &inherit, kSmallPipeBytes));
  SetHandleInformation(unread, HANDLE_FLAG_INHERIT, 0);
  const std::string errPath = TempFile("zve");
  HANDLE err = Inheritable(errPath);
  PROCESS_INFORMATION process = {};
  ASSERT_TRUE(StartZv3("log --port " ZV3_PORT " --interval 0 --csv --count 150",
                       INVALID_HANDLE_VALUE, out, err, process));
  CloseHandle(out);
  CloseHandle(err);
  const bool ended = WaitForSingleObject(process.hProcess, kRunWaitMs) == WAIT_OBJECT_0;
  if (!ended) TerminateProcess(process.hProcess, 255);
  DWORD status = DWORD(-1);
  GetExitCodeProcess(process.hProcess, &status);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  CloseHandle(unread);
  const std::string told = FileContents(errPath);
  DeleteFileA(errPath.c_str());
  EXPECT_TRUE(ended);
  EXPECT_EQ(status, 5u) << told;
  EXPECT_TRUE(Contains(told,
                       "zv3: cannot write standard output: it has taken nothing for 2 s; keeping "
                       "the readings in memory until it can be written, up to 86400\r\n"))
      << told;
  EXPECT_TRUE(std::regex_search(
      told, std::regex("zv3: \\d+ readings could not be written to standard output\r\n")))
      << told;
}

// Three units on one line: each line names its unit, in address order.
TEST(Zv3WineTest, LogOfSeveralUnitsOnALine) {
  const Zv3Run log = Zv3("log --port " BUS_PORT " --address 1-3 --count 2 --interval 0.2 --csv");
  EXPECT_EQ(log.status, 0u) << log.err;
  const std::string reading = ",\\d+\\.\\d\\d,,\\d+\\.\\d\\d,\r\n";
  const std::string time = "\\d{4}-\\d\\d-\\d\\dT[0-9:.]{12}[+-]\\d\\d:\\d\\d,";
  // One round is three rows, units 1, 2 and 3 in that order, each with its serial number. The
  // pattern asks for two such rounds, which makes the 6 readings counted on the error output.
  std::string round;
  for (const char* unit : {"1,23050001", "2,23050002", "3,23050003"})
    round += time + unit + reading;
  EXPECT_TRUE(std::regex_match(
      log.out, std::regex("time,address,serial,resistance_ohm,resistance_flag,temperature_c,"
                          "temperature_flag\r\n(" +
                          round + "){2}")))
      << log.out;
  EXPECT_TRUE(Contains(log.err, "6 readings, 0 missed.\r\n")) << log.err;
}

// zv3.exe plots what zv3.exe logged: a file in Windows' text form, CR LF.
TEST(Zv3WineTest, PlotOfALogOfSeveralUnits) {
  // TempFile has already created the log, empty, so the run starts on an existing file without a
  // header. The picture's name is only derived from it and no file exists there until plot writes
  // one.
  const std::string log = TempFile("zvl"), svg = log + ".svg";
  const Zv3Run logged = Zv3("log --port " BUS_PORT
                            " --address 1-3 --count 3 --interval 0.2 --csv"
                            " --output " +
                            log);
  ASSERT_EQ(logged.status, 0u) << logged.err;
  const Zv3Run plot = Zv3("plot " + log + " -o " + svg);
  EXPECT_EQ(plot.status, 0u) << plot.err;
  // Three units in three rounds give 9 readings, and each unit becomes one series.
  EXPECT_EQ(plot.out, "Wrote " + svg + ": 3 series, 9 readings.\r\n");
  const std::string picture = FileContents(svg);
  EXPECT_EQ(Count(picture, "<path class=\"series\""), 3u) << picture;
  for (const char* serial : {"23050001", "23050002", "23050003"})
    EXPECT_TRUE(Contains(picture, std::string("data-name=\"") + serial + "\"")) << serial;
  // "</svg>" is six characters and the line feed the seventh. With CR LF the last seven would be
  // "/svg>\r\n", and the comparison would fail.
  EXPECT_EQ(picture.substr(picture.size() - 7), "</svg>\n") << "the picture's own line ends";
  DeleteFileA(log.c_str());
  DeleteFileA(svg.c_str());
}

// Names and a title in Czech, which a western Windows' ANSI code page
// cannot spell: the log and the picture are made with their names as they
// were typed, the title reaches the picture whole, and what is told names
// the picture in the window tool's code page.
TEST(Zv3WineTest, CzechFileNamesAndTitleArriveAsTyped) {
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  const std::wstring log = std::wstring(temp) + L"m\u011B\u0159en\u00ED-kotelna.csv",
                     svg = std::wstring(temp) + L"graf-teplom\u011Br.svg";
  DeleteFileW(log.c_str());
  DeleteFileW(svg.c_str());
  const Zv3Run logged = Zv3(L"log --port " + WideOf(ZV3_PORT, CP_ACP) +
                            L" --count 2 --interval 0.2 --csv --output \"" + log + L"\"");
  ASSERT_EQ(logged.status, 0u) << logged.err;
  EXPECT_NE(GetFileAttributesW(log.c_str()), INVALID_FILE_ATTRIBUTES);
  const Zv3Run plot = Zv3(L"plot \"" + log + L"\" -o \"" + svg +
                          L"\" --title \"Teplota v koteln\u011B, \u0158\u00ED\u010Dany\"");
  EXPECT_EQ(plot.status, 0u) << plot.err;
  EXPECT_EQ(plot.out, "Wrote " + BytesOf(svg, 1250) + ": 1 series, 2 readings.\r\n");
  const std::string picture = WideFileContents(svg);
  EXPECT_TRUE(Contains(picture,
                       "Teplota v koteln\xC4\x9B, \xC5\x98\xC3\xAD\xC4\x8D"
                       "any"))
      << picture;
  DeleteFileW(log.c_str());
  DeleteFileW(svg.c_str());
}

// The metrics for windows_exporter's textfile collector: line feeds only,
// as the Prometheus text format has them, whatever Windows' own text files.
TEST(Zv3WineTest, LogOfSeveralUnitsWithTheirMetrics) {
  const std::string metrics = TempFile("zvm");
  const Zv3Run log =
      Zv3("log --port " BUS_PORT " --address 1-3 --count 2 --interval 0.2 --prometheus " + metrics);
  EXPECT_EQ(log.status, 0u) << log.err;
  const std::string text = FileContents(metrics);
  EXPECT_EQ(text.find('\r'), std::string::npos);
  for (const char* unit :
       {"1\",serial=\"23050001", "2\",serial=\"23050002", "3\",serial=\"23050003"}) {
    // Each `unit` starts inside the address's quotes and ends inside the serial's, so the first
    // one completes to {address="1",serial="23050001",port="..."}.
    const std::string labels = std::string("{address=\"") + unit + "\",port=\"" BUS_PORT "\"}";
    // The leading \n ties the name to the start of a line, so the same words inside a comment line
    // do not match. The total of 2 below is the --count of the run, per unit.
    EXPECT_TRUE(Contains(text, "\nzv3_up" + labels + " 1\n")) << text;
    EXPECT_TRUE(Contains(text, "\nzv3_readings_total" + labels + " 2\n")) << text;
    EXPECT_TRUE(Contains(text, "\nzv3_temperature_celsius" + labels + " ")) << text;
  }
  DeleteFileA(metrics.c_str());
}

// The name a log rotated by the hour has now: "bus-2024-05-01T14.csv".
std::string HourFile(const std::string& folder) {
  // The name is built from local time, with zero-padded fields. `folder` has to end in a
  // backslash, since the name is appended directly.
  SYSTEMTIME now;
  GetLocalTime(&now);
  char name[64];
  wsprintfA(name, "bus-%04u-%02u-%02uT%02u.csv", now.wYear, now.wMonth, now.wDay, now.wHour);
  return folder + name;
}

// --output with --rotate on a Windows file: the hour's file, its header
// once, then the lines of two runs.
TEST(Zv3WineTest, LogOfSeveralUnitsToAFileRotatedByTheHour) {
  char temp[MAX_PATH];
  GetTempPathA(MAX_PATH, temp);
  const std::string folder = std::string(temp) + "zv3-bus\\";
  CreateDirectoryA(folder.c_str(), nullptr);
  // The name is taken before the runs for two uses: a file left from an earlier run in this hour
  // is deleted, as its lines would be counted too, and the name is compared again afterwards.
  const std::string before = HourFile(folder);
  DeleteFileA(before.c_str());
  const std::string args = "log --port " BUS_PORT
                           " --address 1-3 --count 1 --csv --rotate hour --output " +
                           folder + "bus.csv";
  // The second run finds the file with its header in place and has to append its three rows
  // without another header.
  for (int run = 0; run < 2; ++run) {
    const Zv3Run log = Zv3(args);
    EXPECT_EQ(log.status, 0u) << log.err;
    EXPECT_EQ(log.out, "");
  }
  const std::string after = HourFile(folder);
  // If the hour changed, the rows may be spread over two files and the counts below would mean
  // nothing.
  if (after != before) GTEST_SKIP() << "the hour turned during the test";
  const std::string text = FileContents(after);
  const std::string header =
      "time,address,serial,resistance_ohm,resistance_flag,temperature_c,temperature_flag\r\n";
  EXPECT_EQ(text.rfind(header, 0), 0u) << text;
  // The search starts at 1 to pass over the header found at 0; any further match would be a
  // repeated header.
  EXPECT_EQ(text.find(header, 1), std::string::npos) << text;
  size_t lines = 0;
  for (char c : text)
    lines += c == '\n';
  // One header and two runs of three units: 1 + 2 * 3 = 7 line feeds.
  EXPECT_EQ(lines, 1u + 2 * 3) << text;
  DeleteFileA(after.c_str());
  RemoveDirectoryA(folder.c_str());
}

// The log's and the picture's files told apart by what they are: ".\",
// an absolute path, another case and a hard link name one file; NUL is a
// device, appended to and never replaced; a file of another log is not
// appended to. Each refusal comes before anything is sent or written.
TEST(Zv3WineTest, FilesAreToldApartByWhatTheyAreBeforeAnythingIsSent) {
  SimControl sim(CONTROLLED_PORT_FILE, CONTROLLED_LOG);
  ASSERT_TRUE(sim.connected());
  char temp[MAX_PATH], here[MAX_PATH];
  GetTempPathA(MAX_PATH, temp);
  const std::string folder = std::string(temp) + "zv3-files\\";
  CreateDirectoryA(folder.c_str(), nullptr);
  CreateDirectoryA((folder + "sub").c_str(), nullptr);
  GetCurrentDirectoryA(MAX_PATH, here);
  // zv3.exe inherits the current directory, so relative names such as .\same.csv mean the same
  // file to it and to the test.
  ASSERT_TRUE(SetCurrentDirectoryA(folder.c_str()));
  // Leftovers of a broken-off run would spoil the setup: CreateHardLinkA fails when hard.csv
  // exists, and the logs would be appended to old ones.
  DeleteFileA("same.csv");
  DeleteFileA("hard.csv");
  DeleteFileA("t.log");
  const std::string log = "log --port " CONTROLLED_PORT " --interval 0.2 ";
  ASSERT_EQ(Zv3(log + "--count 2 --csv --output same.csv").status, 0u);
  ASSERT_EQ(Zv3(log + "--count 2 --output t.log").status, 0u);
  ASSERT_TRUE(CreateHardLinkA("hard.csv", "same.csv", nullptr));
  const std::string logged = FileContents("same.csv");
  // Taken after the two logs have run, so that requests from here on can only come from the
  // commands that should be refused.
  const size_t before = sim.LogLines().size();
  const std::string advice = ": give another -o FILE";
  // Pairs of arguments and the expected error without its "zv3: " prefix. An error ending in a
  // blank marks a message whose rest is the system's own text; the loop then checks just the
  // beginning and that it is a single line.
  const std::pair<std::string, std::string> refused[] = {
      {log + "--output same.csv --status .\\same.csv",
       "--status .\\same.csv and --output same.csv name the same file"},
      {log + "--output same.csv --prometheus " + folder + "same.csv",
       "--prometheus " + folder + "same.csv and --output same.csv name the same file"},
      {log + "--output same.csv --status SUB\\..\\SAME.CSV",
       "--status SUB\\..\\SAME.CSV and --output same.csv name the same file"},
      {log + "--status NUL", "--status NUL is a device, not a regular file to replace"},
      {log + "--output sub", "--output sub is a folder, not a file to append to"},
      // The system's reason follows.
      {log + "--output none\\log.csv", "cannot write none\\log.csv: "},
      {log + "--output same.csv",
       "same.csv holds a CSV log with the columns time,resistance_ohm,resistance_flag,"
       "temperature_c,temperature_flag; this log writes a text log of one transmitter"},
      {"plot same.csv -o .\\same.csv",
       "the picture .\\same.csv would replace the log same.csv" + advice},
      {"plot same.csv -o " + folder + "same.csv",
       "the picture " + folder + "same.csv would replace the log same.csv" + advice},
      {"plot same.csv -o NUL",
       "the picture NUL is a device, not a regular file to replace" + advice},
      {"plot t.log",
       "t.log is not a log to plot: it is a text log; zv3 plot reads the logs of zv3 log --csv "
       "or --jsonl"},
  };
  for (const auto& [arguments, error] : refused) {
    const Zv3Run run = Zv3(arguments);
    EXPECT_EQ(run.status, 2u) << arguments;
    if (error.back() == ' ') {
      EXPECT_EQ(run.err.rfind("zv3: " + error, 0), 0u) << run.err;
      EXPECT_EQ(Count(run.err, "\n"), 1u) << run.err;
    } else {
      EXPECT_EQ(run.err, "zv3: " + error + "\r\n") << arguments;
    }
    // Checked after each refusal, so that a command which touches the log is the one reported.
    EXPECT_EQ(FileContents("same.csv"), logged);
  }
  const Zv3Run hard = Zv3(log + "--output same.csv --status hard.csv");
  EXPECT_EQ(hard.err, "zv3: --status hard.csv and --output same.csv name the same file\r\n");
  // Covers the refusals in the loop and the hard link's: not one request reached the simulator.
  EXPECT_EQ(RequestsSince(sim.LogLines(), before), std::vector<std::string>{});
  // The counterpart of the --status NUL refusal: appending to a device is accepted, since nothing
  // has to be replaced.
  const Zv3Run null = Zv3(log + "--count 1 --csv --output NUL");
  EXPECT_EQ(null.status, 0u) << null.err;
  EXPECT_EQ(FileContents("same.csv"), logged);
  // Left before the cleanup, because Windows does not remove a folder that is a process's current
  // directory. The subfolder goes first, since RemoveDirectoryA takes empty folders only.
  SetCurrentDirectoryA(here);
  for (const char* name : {"same.csv", "hard.csv", "t.log"})
    DeleteFileA((folder + name).c_str());
  RemoveDirectoryA((folder + "sub").c_str());
  RemoveDirectoryA(folder.c_str());
}

// The 49-byte table write takes 449 ms on the wire at 1200 bit/s, longer
// than the wait for a reply to a short request.
TEST(Zv3WineTest, SensorChangeAndReadBackOnAPacedLineAtTheSlowRates) {
  const std::pair<const char*, const char*> lines[] = {{PACED_1200_PORT, "1200"},
                                                       {PACED_2400_PORT, "2400"}};
  for (const auto& [port, rate] : lines) {
    SCOPED_TRACE(port);
    const std::string link = std::string(" --port ") + port + " --baud " + rate;
    const Zv3Run set = Zv3("set" + link + " --sensor \"Pt 1000 (3850)\"");
    EXPECT_EQ(set.status, 0u) << set.err;
    EXPECT_EQ(set.out,
              "Wrote sensor Pt 1000 (3850).\r\nRead back as written: sensor Pt 1000 (3850).\r\n");
    const Zv3Run info = Zv3("info" + link);
    EXPECT_EQ(info.status, 0u) << info.err;
    EXPECT_TRUE(Contains(info.out, "Sensor:            Pt 1000 (3850)\r\n")) << info.out;
  }
}

// Under Wine a hung-up terminal fails ReadFile: the port says the device
// has gone, and zv3 log opens it again once it is back.
TEST(Zv3WineTest, LogGoesOnAfterTheLineHangsUpAndComesBack) {
  constexpr size_t kReadingsBefore = 3;
  SimControl sim(CONTROLLED_PORT_FILE, CONTROLLED_LOG);
  ASSERT_TRUE(sim.connected());
  const size_t mark = sim.LogLines().size();
  // Pulled out once the log has had readings (a request and its reply
  // each, in the simulator's log), with most of them ahead.
  std::thread pullOut([&sim, mark] {
    EXPECT_TRUE(PollUntil([&] { return sim.LogLines().size() > mark + 2 * kReadingsBefore; }));
    EXPECT_EQ(sim.Command("hangup 1500"), "ok");
  });
  const Zv3Run log = Zv3("log --port " CONTROLLED_PORT " --interval 0.2 --count 25");
  pullOut.join();
  EXPECT_EQ(log.status, 0u) << log.err;
  EXPECT_TRUE(Contains(log.err, "zv3: the device on " CONTROLLED_PORT
                                " has gone; trying to open it again once a second\r\n"))
      << log.err;
  EXPECT_TRUE(Contains(log.err, "zv3: " CONTROLLED_PORT " is back\r\n")) << log.err;
  // Readings before, misses while it was gone, readings after.
  const std::regex pattern(R"(^(.*Ohm.*\r\n)+(.*missed\r\n)+(.*Ohm.*\r\n)+$)");
  EXPECT_TRUE(std::regex_match(log.out, pattern)) << log.out;
}

TEST(Zv3WineTest, FailuresAreToldWithTheirExitStatus) {
  const Zv3Run other = Zv3("info --port " OTHER_PORT);
  EXPECT_EQ(other.status, 1u);
  EXPECT_EQ(other.err, "zv3: not a ZV3: the device on " OTHER_PORT
                       " at 19200 bit/s, Even parity, address 1 reports "
                       "\"ZV4\"\r\n");
  EXPECT_EQ(other.out, "");

  const Zv3Run silent = Zv3("set --port " ZV3_PORT " --address 9 --filter 3");
  EXPECT_EQ(silent.status, 1u);
  EXPECT_TRUE(
      Contains(silent.err, "zv3: no answer on " ZV3_PORT " at 19200 bit/s, Even parity, address 9"))
      << silent.err;

  const Zv3Run missing = Zv3("info --port COM39");
  EXPECT_EQ(missing.status, 3u);
  EXPECT_EQ(missing.err, "zv3: cannot open the port COM39: no such port\r\n");

  const Zv3Run tooLong = Zv3("info --port SERIALPORT12");
  EXPECT_EQ(tooLong.status, 2u);
  EXPECT_EQ(tooLong.err, "zv3: --port: the port name is longer than 11 characters\r\n");
  const Zv3Run noCom = Zv3("info --port COM256");
  EXPECT_EQ(noCom.status, 2u);
  EXPECT_EQ(noCom.err,
            "zv3: --port: \"COM256\" is no COM port: COM ports run from COM1 to "
            "COM255\r\n");
  // A URL is no device name, whatever its length; nothing listens at port 1.
  const Zv3Run refused = Zv3("info --port tcp://127.0.0.1:1");
  EXPECT_EQ(refused.status, 3u);
  EXPECT_EQ(refused.err,
            "zv3: cannot connect to tcp://127.0.0.1:1: the connection was "
            "refused\r\n");

  const Zv3Run sensor = Zv3("set --port " ZV3_PORT " --sensor \"Pt 1000\"");
  EXPECT_EQ(sensor.status, 2u);
  EXPECT_TRUE(Contains(sensor.err, "\"Pt 1000\" is not a sensor type of the catalogue"))
      << sensor.err;

  // MQTT is a Linux gateway's: zv3.exe says so, and goes nowhere.
  const Zv3Run mqtt = Zv3("log --port " ZV3_PORT " --mqtt mqtt://127.0.0.1/plant");
  EXPECT_EQ(mqtt.status, 2u);
  EXPECT_EQ(mqtt.err,
            "zv3: this build has no MQTT client: run zv3 log --mqtt on a Linux gateway of the "
            "line (--prometheus works here)\r\n");
}

// zv3 on a console of the test's own.
class Zv3ConsoleTest : public ::testing::Test {
 protected:
  // Once, and kept: under Wine the process's own output stops after a
  // FreeConsole of an allocated console.
  static void SetUpTestSuite() {
    // The handles are saved first because AllocConsole replaces the standard handles with the new
    // console's. FreeConsole comes before it because a process can have one console at a time, and
    // AllocConsole fails if there is one already.
    const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE), err = GetStdHandle(STD_ERROR_HANDLE);
    FreeConsole();
    allocated = AllocConsole() != FALSE;
    // The test's own output stays where it goes.
    SetStdHandle(STD_OUTPUT_HANDLE, out);
    SetStdHandle(STD_ERROR_HANDLE, err);
  }
  void SetUp() override {
    ASSERT_TRUE(allocated);
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    // CONOUT$ names the console's active screen buffer even when standard output is redirected.
    // The handle is inheritable so that zv3.exe can write to it, and opened for reading too so
    // that Screen can read it back.
    screen = CreateFileA("CONOUT$", GENERIC_READ | GENERIC_WRITE,
                         FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING, 0, nullptr);
    input = CreateFileA("CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                        &inherit, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(screen, INVALID_HANDLE_VALUE);
    // A clean screen for each test.
    CONSOLE_SCREEN_BUFFER_INFO info;
    ASSERT_TRUE(GetConsoleScreenBufferInfo(screen, &info));
    DWORD done = 0;
    // Both the text and the cursor are reset: Screen reads down to the cursor, so an old position
    // would bring in lines of the test before.
    FillConsoleOutputCharacterW(screen, L' ', DWORD(info.dwSize.X) * DWORD(info.dwSize.Y),
                                COORD{0, 0}, &done);
    SetConsoleCursorPosition(screen, COORD{0, 0});
  }
  void TearDown() override {
    // The handle is null when the test started nothing. A process still running, after a failed
    // assertion or a timeout in Finish, is ended here so that it does not keep the port.
    if (process.hProcess != nullptr) {
      TerminateProcess(process.hProcess, 255);
      CloseHandle(process.hProcess);
      CloseHandle(process.hThread);
    }
    CloseHandle(screen);
    CloseHandle(input);
  }

  void Start(const std::string& arguments, DWORD creation = 0) {
    ASSERT_TRUE(StartZv3(arguments, input, screen, screen, process, creation));
  }
  void Start(const std::wstring& arguments) {
    ASSERT_TRUE(StartZv3(arguments, input, screen, screen, process));
  }
  DWORD Finish() {
    DWORD status = DWORD(-1);
    if (WaitForSingleObject(process.hProcess, kRunWaitMs) == WAIT_OBJECT_0) {
      GetExitCodeProcess(process.hProcess, &status);
    }
    return status;
  }
  // The lines of the screen buffer down to the cursor, without trailing blanks.
  std::vector<std::wstring> Screen() {
    CONSOLE_SCREEN_BUFFER_INFO info;
    std::vector<std::wstring> lines;
    if (!GetConsoleScreenBufferInfo(screen, &info)) return lines;
    for (SHORT y = 0; y < info.dwCursorPosition.Y; ++y) {
      std::wstring line(size_t(info.dwSize.X), L' ');
      DWORD got = 0;
      ReadConsoleOutputCharacterW(screen, line.data(), DWORD(line.size()), COORD{0, y}, &got);
      line.resize(line.find_last_not_of(L' ') + 1);
      lines.push_back(line);
    }
    return lines;
  }

  static bool allocated;
  HANDLE screen = INVALID_HANDLE_VALUE, input = INVALID_HANDLE_VALUE;
  PROCESS_INFORMATION process = {};
};

bool Zv3ConsoleTest::allocated = false;

// Compares whole lines, not parts of them: extra text left on a row makes it fail to match.
bool Shows(const std::vector<std::wstring>& lines, const std::wstring& line) {
  for (const std::wstring& shown : lines) {
    if (shown == line) return true;
  }
  return false;
}

TEST_F(Zv3ConsoleTest, TheConsoleShowsTheWindowToolsTexts) {
  Start("info --port " ZV3_PORT);
  EXPECT_EQ(Finish(), 0u);
  const std::vector<std::wstring> lines = Screen();
  EXPECT_TRUE(Shows(lines, L"Wiring:            T\u0159\u00eddr\u00e1t"));
  EXPECT_TRUE(Shows(lines, L"Sensor:            Pt 100 (3850)"));
  ASSERT_EQ(lines.size(), 12u);
  // The label with its two blanks is 19 characters; the reading after it varies and is not
  // compared.
  EXPECT_EQ(lines[11].substr(0, 19), L"Temperature [\u00b0C]:  ");
}

// A name typed in letters of any code page is shown in the console as it
// was typed.
TEST_F(Zv3ConsoleTest, TheConsoleShowsANameAsItWasTyped) {
  const std::wstring name = L"\u017e\u00e1dn\u00fd-\u0159-\u03a9.csv";  // none there
  Start(L"plot " + name);
  EXPECT_EQ(Finish(), 2u);
  const std::vector<std::wstring> lines = Screen();
  ASSERT_FALSE(lines.empty());
  const std::wstring told = L"zv3: cannot read the log " + name + L": ";
  EXPECT_EQ(lines[0].substr(0, told.size()), told);
}

TEST_F(Zv3ConsoleTest, ScanProgressIsClearedFromTheConsole) {
  Start("scan --port " ZV3_PORT " --baud 19200 --parity even");
  EXPECT_EQ(Finish(), 0u);
  const std::vector<std::wstring> lines = Screen();
  // Exactly three lines: progress text left behind would show up as a further line or as remains
  // on one of these.
  ASSERT_EQ(lines.size(), 3u);
  const std::wstring scanning = L"Scanning " ZV3_PORT ": ";
  EXPECT_EQ(lines[0].substr(0, scanning.size()), scanning);
  EXPECT_EQ(lines[1], L"Found a ZV3 at 19200 bit/s, Even parity, address 1.");
  EXPECT_EQ(lines[2], L"Connect with: --port " ZV3_PORT " --baud 19200 --parity even --address 1");
}

// Also when started in a process group of its own, which Windows starts
// with Ctrl-C ignored.
TEST_F(Zv3ConsoleTest, CtrlCEndsTheLogCleanly) {
  for (DWORD creation : {DWORD(0), DWORD(CREATE_NEW_PROCESS_GROUP)}) {
    SCOPED_TRACE(creation);
    // The fixture has already set up once, so each pass closes those handles and opens a clean
    // screen. `process` is cleared because TearDown leaves it filled, and a second TearDown would
    // close the same handles again.
    TearDown();
    process = PROCESS_INFORMATION();
    SetUp();
    Start("log --port " ZV3_PORT " --interval 0.2", creation);
    Stopwatch clock;
    // Two finished lines show that the log is running and reading before Ctrl-C is sent.
    while (Screen().size() < 2 && clock.ElapsedMs() < kRunWaitMs)
      PauseMs(50);
    ASSERT_GE(Screen().size(), 2u);
    // To the console's every process, this one letting it pass; Wine
    // reaches a group of its own only when the event names that group.
    SetConsoleCtrlHandler(nullptr, TRUE);
    EXPECT_TRUE(GenerateConsoleCtrlEvent(CTRL_C_EVENT, creation ? process.dwProcessId : 0));
    EXPECT_EQ(Finish(), 0u);
    // Turned back before the next pass, since a process started while Ctrl-C is ignored inherits
    // that, and the plain case would then no longer be plain.
    SetConsoleCtrlHandler(nullptr, FALSE);
    const std::vector<std::wstring> lines = Screen();
    ASSERT_GE(lines.size(), 3u);
    // The last line is the summary and the rest are readings: with 3 lines on the screen it has to
    // say "2 readings, 0 missed."
    EXPECT_EQ(lines.back(), std::to_wstring(lines.size() - 1) + L" readings, 0 missed.");
    for (size_t i = 0; i + 1 < lines.size(); ++i)
      EXPECT_EQ(lines[i].substr(lines[i].size() - 3), L" \u00b0C") << i;
  }
}

// Ctrl-C, twice, while the sensor's writes go out: they are finished, the
// second Ctrl-C is told once, and set stops before the filter. The replies
// come late, so the change takes a second.
TEST_F(Zv3ConsoleTest, CtrlCDuringTheSensorChangeFinishesItAndStopsBeforeTheNext) {
  SimControl sim(CONTROLLED_PORT_FILE, CONTROLLED_LOG);
  ASSERT_TRUE(sim.connected());
  ASSERT_EQ(sim.Command("delay 150"), "ok");
  // The log also holds what earlier tests sent to this simulator; the mark limits the checks to
  // this run.
  const size_t mark = sim.LogLines().size();
  Start("set --port " CONTROLLED_PORT " --baud 1200 --sensor ni1000-6180 --filter 3");
  Stopwatch clock;
  // The first write is the unlock of the sensor's group, so Ctrl-C falls inside the group. The
  // short pause between looks keeps it well ahead of the group's end.
  while (WritesSince(sim.LogLines(), mark).empty() && clock.ElapsedMs() < kRunWaitMs)
    PauseMs(5);
  SetConsoleCtrlHandler(nullptr, TRUE);
  for (int i = 0; i < 2; ++i) {
    EXPECT_TRUE(GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0));
    PauseMs(50);
  }
  const DWORD status = Finish();
  SetConsoleCtrlHandler(nullptr, FALSE);
  // Each entry is the function and the first register. The whole sensor group is there, and no
  // write to 256, the filter's register, follows it.
  EXPECT_EQ(WritesSince(sim.LogLines(), mark),
            (std::vector<std::string>{"16:1028", "16:768", "16:784", "6:772"}));
  // Reset before the checks that follow and the restoring run, so that later runs get their
  // replies without the delay.
  EXPECT_EQ(sim.Command("delay 0"), "ok");
  EXPECT_EQ(status, 4u);
  const std::vector<std::wstring> lines = Screen();
  std::wstring all;
  for (const std::wstring& line : lines)
    all += line + L"\n";
  EXPECT_TRUE(Shows(lines, L"Wrote sensor Ni 1000 (6180).")) << all;
  EXPECT_TRUE(Shows(lines, L"Not written: filter 3 s.")) << all;
  EXPECT_TRUE(Shows(lines,
                    L"zv3: stopped by Ctrl-C after the sensor change; no later change was "
                    L"sent"))
      << all;
  size_t told = 0;
  // rfind from position 0 matches at the start of the line only, and the comparison adds 1 or 0.
  // Two signals were sent, so a count of 2 would mean the notice was repeated.
  for (const std::wstring& line : lines)
    told += line.rfind(L"zv3: finishing the sensor change before stopping", 0) == 0;
  EXPECT_EQ(told, 1u) << all;
  // As the simulator came up, for the other tests.
  EXPECT_EQ(Zv3("set --port " CONTROLLED_PORT " --sensor pt100").status, 0u);
}

}  // namespace
