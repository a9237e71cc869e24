// zv3.exe under Wine against the simulator, linked as COM ports of the
// test prefix: COM31 a ZV3 as it comes up, COM32 a device that reports
// "ZV4". The output goes to files, so it is what a script on Windows gets:
// Windows-1250 with CR LF line ends.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <regex>
#include <string>

namespace {

constexpr DWORD kRunWaitMs = 60000;

struct Zv3Run {
  DWORD status = DWORD(-1);
  std::string out, err;
};

std::string Zv3Path() {
  char path[MAX_PATH];
  const DWORD size = GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string self(path, size);
  return self.substr(0, self.find_last_of('\\') + 1) + "zv3.exe";
}

std::string TempFile(const char* prefix) {
  char folder[MAX_PATH], file[MAX_PATH];
  GetTempPathA(MAX_PATH, folder);
  GetTempFileNameA(folder, prefix, 0, file);
  return file;
}

HANDLE Inheritable(const std::string& path) {
  SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
  return CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS,
                     FILE_ATTRIBUTE_NORMAL, nullptr);
}

std::string Contents(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

Zv3Run Zv3(const std::string& arguments) {
  Zv3Run run;
  const std::string outPath = TempFile("zvo"), errPath = TempFile("zve");
  HANDLE out = Inheritable(outPath), err = Inheritable(errPath);
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = INVALID_HANDLE_VALUE;
  startup.hStdOutput = out;
  startup.hStdError = err;
  const std::string program = Zv3Path();
  std::string commandLine = "\"" + program + "\" " + arguments;
  PROCESS_INFORMATION process = {};
  if (CreateProcessA(program.c_str(), &commandLine[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                     &startup, &process)) {
    if (WaitForSingleObject(process.hProcess, kRunWaitMs) != WAIT_OBJECT_0) {
      TerminateProcess(process.hProcess, 255);
    }
    GetExitCodeProcess(process.hProcess, &run.status);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
  }
  CloseHandle(out);
  CloseHandle(err);
  run.out = Contents(outPath);
  run.err = Contents(errPath);
  DeleteFileA(outPath.c_str());
  DeleteFileA(errPath.c_str());
  return run;
}

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

TEST(Zv3WineTest, InfoOnAComPortInTheWindowToolsCodePage) {
  const Zv3Run info = Zv3("info --port COM31");
  EXPECT_EQ(info.status, 0u) << info.err;
  for (const char* line : {"Port:              COM31\r\n", "Identity:          ZV3\r\n",
                           "Firmware:          1.05\r\n", "Serial number:     23050017\r\n",
                           "Wiring:            T\xF8\xED"
                           "dr\xE1t\r\n",
                           "Sensor:            Pt 100 (3850)\r\n"}) {
    EXPECT_TRUE(Contains(info.out, line)) << line << "\n" << info.out;
  }
  EXPECT_TRUE(std::regex_search(info.out, std::regex("Temperature \\[\xB0"
                                                     "C\\]:  \\d+\\.\\d\\d\r\n")))
      << info.out;
  EXPECT_FALSE(Contains(info.out, "\xC5")) << "UTF-8 in the output";

  const Zv3Run json = Zv3("info --port COM31 --json");
  EXPECT_EQ(json.status, 0u) << json.err;
  EXPECT_TRUE(Contains(json.out, "\"wiring\": \"T\\u0159\\u00eddr\\u00e1t\",\r\n")) << json.out;
}

TEST(Zv3WineTest, SetWritesReadsBackAndRestarts) {
  Zv3Run set = Zv3("set --port COM31 --wiring 2 --filter 7");
  EXPECT_EQ(set.status, 0u) << set.err;
  EXPECT_EQ(set.out,
            "Wrote wiring Dvoudr\xE1t.\r\nWrote filter 7 s.\r\n"
            "Read back as written: wiring Dvoudr\xE1t, filter 7 s.\r\n");
  const Zv3Run info = Zv3("info --port COM31");
  EXPECT_TRUE(Contains(info.out, "Filter [s]:        7\r\n")) << info.out;
  EXPECT_TRUE(Contains(info.out, "Wiring:            Dvoudr\xE1t\r\n")) << info.out;
  // As the simulator came up, for the other tests.
  set = Zv3("set --port COM31 --wiring 3 --filter 2");
  EXPECT_EQ(set.status, 0u) << set.err;
}

TEST(Zv3WineTest, LogLinesAsTheyCome) {
  const Zv3Run log = Zv3("log --port COM31 --count 2 --interval 0.2 --csv");
  EXPECT_EQ(log.status, 0u) << log.err;
  EXPECT_TRUE(std::regex_match(
      log.out, std::regex("time,resistance_ohm,temperature_c,flags\r\n"
                          "(\\d{4}-\\d\\d-\\d\\dT[0-9:.]{12}[+-]\\d\\d:\\d\\d,\\d+\\.\\d\\d,"
                          "\\d+\\.\\d\\d,\r\n){2}")))
      << log.out;
  EXPECT_EQ(log.err, "2 readings, 0 missed.\r\n");
}

TEST(Zv3WineTest, FailuresAreToldWithTheirExitStatus) {
  const Zv3Run other = Zv3("info --port COM32");
  EXPECT_EQ(other.status, 1u);
  EXPECT_EQ(other.err,
            "zv3: not a ZV3: the device on COM32 at 19200 bit/s, Even parity, address 1 reports "
            "\"ZV4\"\r\n");
  EXPECT_EQ(other.out, "");

  const Zv3Run silent = Zv3("set --port COM31 --address 9 --filter 3");
  EXPECT_EQ(silent.status, 1u);
  EXPECT_TRUE(
      Contains(silent.err, "zv3: no answer on COM31 at 19200 bit/s, Even parity, address 9"))
      << silent.err;

  const Zv3Run missing = Zv3("info --port COM39");
  EXPECT_EQ(missing.status, 3u);
  EXPECT_EQ(missing.err, "zv3: cannot open the port COM39\r\n");

  const Zv3Run tooLong = Zv3("info --port COM123456789");
  EXPECT_EQ(tooLong.status, 2u);
  EXPECT_EQ(tooLong.err, "zv3: --port: the port name is longer than 11 characters\r\n");

  const Zv3Run sensor = Zv3("set --port COM31 --sensor \"Pt 1000\"");
  EXPECT_EQ(sensor.status, 2u);
  EXPECT_TRUE(Contains(sensor.err, "\"Pt 1000\" is not a sensor type of the catalogue"))
      << sensor.err;
}

}  // namespace
