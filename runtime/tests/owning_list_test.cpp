/*
 * Checks that a list destroys the items it owns, in position order, and that a bad position or a
 * full list ends the process. The stops run as named scenarios whose exit code and message are
 * then examined.
 */
#include "runtime/owning_list.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/support/stop_scenario.h"

namespace {

// ~Item writes through this pointer without a test, so it must be set before an Item is destroyed.
std::vector<int>* destroyed = nullptr;

struct Item {
  explicit Item(int id) : id(id) {}
  ~Item() { destroyed->push_back(id); }
  int id;
};

TEST(OwningListTest, KeepsOrderAndDestroysItemsInPositionOrder) {
  std::vector<int> order;
  // Declared outside the block, so it outlives the list whose destruction it records.
  destroyed = &order;
  {
    OwningList<Item, 4> list;
    for (int id : {7, 3, 9})
      list.Append(new Item(id));
    EXPECT_EQ(list.Count(), 3u);
    EXPECT_EQ(list.At(0)->id, 7);
    EXPECT_EQ(list.At(2)->id, 9);
    std::vector<int> seen;
    list.ForEach([&](Item* item) { seen.push_back(item->id); });
    EXPECT_EQ(seen, (std::vector<int>{7, 3, 9}));
  }
  EXPECT_EQ(order, (std::vector<int>{7, 3, 9}));
}

ZV3_STOP_SCENARIO(PositionPastTheEnd) {
  OwningList<int, 4> list;
  list.Append(new int(1));
  list.At(1);
}

ZV3_STOP_SCENARIO(NegativePosition) {
  OwningList<int, 4> list;
  list.Append(new int(1));
  list.At(-1);
}

ZV3_STOP_SCENARIO(AppendToFullList) {
  OwningList<int, 2> list;
  // The third item, with i = 2, finds both places taken.
  for (int i = 0; i < 3; ++i)
    list.Append(new int(i));
}

TEST(OwningListTest, PositionOutsideTheListAndFullListStopTheProgram) {
  const struct {
    const char* scenario;
    int code;
  } cases[] = {{"PositionPastTheEnd", 213}, {"NegativePosition", 213}, {"AppendToFullList", 214}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.scenario);
    const StopResult result = RunStopScenario(c.scenario);
    ASSERT_TRUE(result.started);
    EXPECT_EQ(result.exitCode, c.code);
    EXPECT_TRUE(IsRunTimeErrorText(result.text, c.code)) << result.text;
  }
}

}  // namespace
