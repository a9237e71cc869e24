// The list of a bus log's addresses: single addresses and ranges, each
// address once, taken in address order whatever order they are given in.
#include <gtest/gtest.h>

#include "cmdline/transmitter_values.h"

namespace {

TEST(AddressListTest, AddressesAndRangesInAddressOrder) {
  const struct {
    const char* text;
    std::vector<uint8_t> addresses;
  } cases[] = {
      {"7", {7}},
      {"1,3,10-12", {1, 3, 10, 11, 12}},
      {"12,3-4,1", {1, 3, 4, 12}},
      {"5-5", {5}},
      {"245-247", {245, 246, 247}},
      // The broadcast is taken, for the command to refuse with why on its line.
      {"3,0", {0, 3}},
  };
  for (const auto& c : cases) {
    std::vector<uint8_t> addresses;
    std::string why;
    EXPECT_TRUE(AddressListValue(c.text, addresses, why)) << c.text << ": " << why;
    EXPECT_EQ(addresses, c.addresses) << c.text;
  }
}

TEST(AddressListTest, RefusalsNameWhatIsWrong) {
  const struct {
    const char* text;
    const char* why;
  } cases[] = {
      {"248", "\"248\" is not"},
      {"0,0", "the address 0 is listed twice"},
      {"3,3", "the address 3 is listed twice"},
      {"1-4,4", "the address 4 is listed twice"},
      {"5-2", "\"5-2\" is not a range"},
      {"x", "\"x\" is not"},
      {"", "\"\" is not"},
      {"1,,2", "\"\" is not"},
      {"1,", "\"\" is not"},
      {"1-", "\"\" is not"},
      {"-3", "\"\" is not"},
      {"1-2-3", "\"2-3\" is not"},
      {" 1", "\" 1\" is not"},
  };
  for (const auto& c : cases) {
    std::vector<uint8_t> addresses = {9};
    std::string why;
    EXPECT_FALSE(AddressListValue(c.text, addresses, why)) << c.text;
    EXPECT_NE(why.find(c.why), std::string::npos) << c.text << ": " << why;
    EXPECT_EQ(addresses, std::vector<uint8_t>{9}) << c.text;
  }
}

}  // namespace
