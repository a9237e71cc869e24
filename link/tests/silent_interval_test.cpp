// t3.5 at the rates the transmitter runs at, worked out by hand: 3.5
// characters of 11 bits, whole microseconds, and a fixed 1750 us above
// 19200 bit/s. The master's waits, the simulator's frame merging and the
// tests of both take their silence from SilentIntervalUs, so these values
// are what ties them to the line.
#include <gtest/gtest.h>

#include "link/modbus_master.h"

namespace {

TEST(SilentIntervalTest, IsThreeAndAHalfCharactersUpTo19200AndFixedAbove) {
  struct Case {
    uint32_t baud;
    int64_t silenceUs;
  };
  const Case cases[] = {{1200, 32083},  // 38.5 bits of 833.3 us: 32083.3 us
                        {9600, 4010},   // 4010.4 us
                        {19200, 2005},  // 2005.2 us
                        {19201, 1750},  // the fixed value starts just above 19200
                        {38400, 1750}, {115200, 1750}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.baud);
    EXPECT_EQ(modbus::SilentIntervalUs(c.baud), c.silenceUs);
  }
}

}  // namespace
