// Tests of the run-time stops: a stop ends the process, so each one runs in
// a child process of the test program. A scenario is a piece of code that
// should stop the process; RunStopScenario runs it in a child and reports
// how the child ended and what its message said. Under Win32 the message is
// a message box, which is read and dismissed.
//
// Test programs with scenarios link zv3_stop_main instead of gtest_main.
#pragma once

#include <string>

struct StopResult {
  bool started = false;
  int exitCode = -1;
  std::string caption;  // "Error"
  std::string text;     // "Runtime error 213 at $0040123A"
};

StopResult RunStopScenario(const char* name);

// True when `text` is "Runtime error <code> at $" and eight upper-case
// hexadecimal digits.
bool IsRunTimeErrorText(const std::string& text, int code);

void RegisterStopScenario(const char* name, void (*scenario)());

#define ZV3_STOP_SCENARIO(name)                                  \
  static void StopScenario_##name();                             \
  static const bool kStopScenarioRegistered_##name =             \
      (RegisterStopScenario(#name, &StopScenario_##name), true); \
  static void StopScenario_##name()
