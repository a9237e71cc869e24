// The run-time stops: message and exit code, in a child process.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>

#include "runtime/run_time_error.h"
#include "tests/support/stop_scenario.h"

// Kept out of line and out of interprocedural analysis (clang has no
// noipa; it does not devirtualise a call it has not inlined).
#ifdef __clang__
#define ZV3_OPAQUE [[gnu::noinline]]
#else
#define ZV3_OPAQUE [[gnu::noipa]]
#endif

// Outside the anonymous namespace: with the set of overriders open, the
// compiler has to make the virtual call as written.
namespace abstract_call {

volatile double lastArea = 0;

struct Shape {
  Shape() { lastArea = Describe(); }
  virtual ~Shape() = default;
  // Reaches the abstract operation while only the base is built.
  ZV3_OPAQUE double Describe() const { return Area(); }
  virtual double Area() const = 0;
};

struct Square : Shape {
  double Area() const override { return 1; }
};

}  // namespace abstract_call

namespace {

TEST(RunTimeErrorTest, TextNamesTheErrorAndTheAddressInEightDigits) {
  struct Case {
    int code;
    uintptr_t address;
    const char* text;
  };
  const Case cases[] = {
      {213, 0x0040123A, "Runtime error 213 at $0040123A"},
      {211, 0, "Runtime error 211 at $00000000"},
      {214, 0xFFFFFFFF, "Runtime error 214 at $FFFFFFFF"},
      {7, 0xABCDEF, "Runtime error 7 at $00ABCDEF"},
      // Codes of every length fit, the longest exactly.
      {10000, 0x00401000, "Runtime error 10000 at $00401000"},
      {-1, 0x00401000, "Runtime error -1 at $00401000"},
      {std::numeric_limits<int>::max(), 0xFFFFFFFF, "Runtime error 2147483647 at $FFFFFFFF"},
      {std::numeric_limits<int>::min(), 0xFFFFFFFF, "Runtime error -2147483648 at $FFFFFFFF"},
  };
  for (const Case& c : cases) {
    // Bytes after the text's room show a write past it.
    struct {
      char text[kRunTimeErrorTextSize];
      char after[8];
    } buffer;
    std::memset(&buffer, 'x', sizeof buffer);
    FormatRunTimeError(buffer.text, c.code, c.address);
    EXPECT_STREQ(buffer.text, c.text);
    EXPECT_EQ(std::string(buffer.after, sizeof buffer.after), std::string(sizeof buffer.after, 'x'))
        << c.code;
  }
}

ZV3_STOP_SCENARIO(ListIndexError) { RUN_TIME_ERROR(run_time_error::kListIndex); }

ZV3_STOP_SCENARIO(AbstractCall) { abstract_call::Square square; }

TEST(RunTimeErrorTest, StopShowsTheErrorAndExitsWithItsNumber) {
  const StopResult result = RunStopScenario("ListIndexError");
  ASSERT_TRUE(result.started);
  EXPECT_EQ(result.exitCode, 213);
  EXPECT_EQ(result.caption, "Error");
  EXPECT_TRUE(IsRunTimeErrorText(result.text, 213)) << result.text;
}

TEST(RunTimeErrorTest, AbstractOperationCalledIsError211) {
  const StopResult result = RunStopScenario("AbstractCall");
  ASSERT_TRUE(result.started);
  EXPECT_EQ(result.exitCode, 211);
  EXPECT_TRUE(IsRunTimeErrorText(result.text, 211)) << result.text;
}

}  // namespace
