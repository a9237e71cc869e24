// Natural order of port names, without duplicates.
#include "config/port_names.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Copies into std::string, so that a list compares by its text and not by pointers.
std::vector<std::string> Listed(const PortNameList& list) {
  std::vector<std::string> names;
  for (size_t i = 0; i < list.Count(); ++i)
    names.push_back(list.At(i));
  return names;
}

TEST(PortNamesTest, ShorterNamesFirstThenByUnsignedBytes) {
  // At equal length the first differing byte decides: CNCB0 precedes COM10 by N before O, and 0xE9
  // follows 'a' only if read as 233, not as a negative char.
  const struct {
    const char* a;
    const char* b;
    int sign;
  } cases[] = {{"COM2", "COM10", -1}, {"COM10", "COM2", 1},   {"COM3", "COM3", 0},
               {"COM5", "com5", -1},  {"CNCB0", "COM10", -1}, {"COM\xE9", "COMa", 1},
               {"", "C", -1}};
  for (const auto& c : cases) {
    const int order = ComparePortNames(c.a, c.b);
    // Reduced to -1, 0 or 1, since only the sign of the result matters here.
    EXPECT_EQ((order > 0) - (order < 0), c.sign) << c.a << " / " << c.b;
  }
}

TEST(PortNamesTest, ListKeepsNaturalOrderAndDropsDuplicates) {
  PortNameList list;
  for (const char* name : {"COM10", "COM3", "CNCB0", "COM1", "COM4", "COM4", "com5", "COM5"}) {
    list.Insert(name);
  }
  EXPECT_EQ(Listed(list),
            (std::vector<std::string>{"COM1", "COM3", "COM4", "COM5", "com5", "CNCB0", "COM10"}));
}

TEST(PortNamesTest, FullListTakesNoMore) {
  PortNameList list;
  char name[8];
  // One insert more than fits; zero padding keeps the names equally long, so they arrive in order
  // and the surplus one sorts last.
  for (size_t i = 0; i <= PortNameList::kMaxNames; ++i) {
    std::snprintf(name, sizeof name, "P%05zu", i);
    list.Insert(name);
  }
  EXPECT_EQ(list.Count(), PortNameList::kMaxNames);
  // Counting from P00000, P16379 is name number 16380, so P16380 was refused.
  EXPECT_STREQ(list.At(list.Count() - 1), "P16379");
}

TEST(PortNamesTest, FindGivesTheIndexOfExactlyThatName) {
  PortNameList list;
  for (const char* name : {"COM10", "com5", "COM5", "COM2"})
    list.Insert(name);
  // Com5 would sort between COM5 and com5, so a near match must not count.
  const struct {
    const char* name;
    size_t index;
  } cases[] = {{"COM2", 0},
               {"COM5", 1},
               {"com5", 2},
               {"COM10", 3},
               {"Com5", PortNameList::kNotListed},
               {"COM1", PortNameList::kNotListed},
               {"", PortNameList::kNotListed}};
  for (const auto& c : cases)
    EXPECT_EQ(list.Find(c.name), c.index) << c.name;
}

}  // namespace
