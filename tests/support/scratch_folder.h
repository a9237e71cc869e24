// A folder of a test's own, removed after it, and what the tests of the
// log's files read and write in it.
#pragma once

#ifndef _WIN32
#include <stdlib.h>
#include <time.h>
#endif

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "log/trouble.h"
#include "tests/support/broken_down_time.h"
#include "tests/support/text_lines.h"

namespace fs = std::filesystem;

#ifndef _WIN32
// Central European time: a local time apart from UTC, so that a name made
// from UTC is found out.
constexpr char kTestZone[] = "CET-1CEST,M3.5.0,M10.5.0/3";
#endif

class ScratchFolder : public ::testing::Test {
 protected:
  void SetUp() override {
#ifndef _WIN32
    setenv("TZ", kTestZone, 1);
    tzset();
#endif
    static std::atomic<int> count{0};
    const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    folder = fs::temp_directory_path() /
             ("zv3-log-" + std::to_string(stamp) + "-" + std::to_string(++count));
    fs::create_directories(folder);
  }
  void TearDown() override {
    std::error_code ignored;
    fs::permissions(folder, fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(folder, ignored);
  }

  std::string In(const std::string& name) const { return (folder / name).string(); }

  // The messages told, in order.
  Tell Recorder() {
    return [this](const std::string& message) { told.push_back(message); };
  }

  fs::path folder;
  std::vector<std::string> told;
};

inline void WriteAll(const std::string& path, const std::string& content) {
  std::ofstream(path, std::ios::binary) << content;
}

// `text` as the platform's text files hold it.
inline std::string OnDisk(const std::string& text) {
#ifdef _WIN32
  std::string crlf;
  for (char c : text) {
    if (c == '\n') crlf += '\r';
    crlf += c;
  }
  return crlf;
#else
  return text;
#endif
}

inline std::set<std::string> Names(const fs::path& folder) {
  std::set<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder))
    names.insert(entry.path().filename().string());
  return names;
}

// An instant of local time, such as 2024-05-01 14:59:59.
inline std::chrono::system_clock::time_point LocalTime(int year, int month, int day, int hour,
                                                       int minute, int second) {
  std::tm local = Tm(year, month, day, hour, minute, second);
  local.tm_isdst = -1;  // whichever holds then
  return std::chrono::system_clock::from_time_t(std::mktime(&local));
}
