// The standard controls: styles, list operations, texts, data exchange.
#include "framework/control.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "framework/list_box.h"
#include "framework/tests/test_windows.h"
#include "tests/support/stop_scenario.h"

namespace {

using Strings = std::vector<std::string>;

// Gives each test a real parent window, which child controls need before they can be created. The
// controls are handed to that parent and go with it in TearDown, so the tests hold plain pointers
// and delete no control themselves.
class ControlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ClearJournal();
    parent = new ProbeWindow(nullptr, "parent");
    // A fatal failure here makes the test framework skip the test body but still run TearDown,
    // which is why parent is assigned first.
    ASSERT_TRUE(parent->CreateHandle());
  }
  void TearDown() override { parent->Destroy(); }

  template <typename T>
  T* Create(T* control) {
    // EXPECT rather than ASSERT, because a fatal assertion returns without a value and cannot
    // stand in a function that returns one.
    EXPECT_TRUE(control->CreateHandle());
    return control;
  }

  Strings Items(ListBox* list) {
    Strings items;
    for (int i = 0; i < list->GetCount(); ++i) {
      // GetString is given no size, so the texts used with this helper must stay under 64
      // characters.
      char text[64] = {};
      list->GetString(text, i);
      items.push_back(text);
    }
    return items;
  }

  ProbeWindow* parent = nullptr;
};

TEST_F(ControlTest, ConstructorsSetTheStylesOfTheirClass) {
  // Styles are compared as whole words, so a bit too many fails as well as one missing. The two
  // combo box rows differ in the last constructor argument: with true the box has an edit field.
  const struct {
    Window* control;
    const char* className;
    uint32_t style, exStyle;
  } cases[] = {
      {new GroupBox(parent, "g", 0, 0, 10, 10, 1), "Button", 0x50020007, 0},
      {new Button(parent, "b", 0, 0, 10, 10, 2), "Button", 0x50030000, 0},
      {new CheckBox(parent, "c", 0, 0, 10, 10, 3), "Button", 0x50030003, 0},
      {new StaticText(parent, "s", 0, 0, 10, 10, 4, 0), "Static", 0x50020000, 0},
      {new ListBox(parent, 0, 0, 10, 10, 5), "Listbox", 0x50230003, 0x200},
      {new ComboBox(parent, 0, 0, 10, 10, 6, 0, false), "Combobox", 0x50230103, 0x200},
      {new ComboBox(parent, 0, 0, 10, 10, 7, 0, true), "Combobox", 0x50230142, 0x200},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.style);
    EXPECT_STREQ(c.control->ClassName(), c.className);
    EXPECT_EQ(c.control->Style(), c.style);
    EXPECT_EQ(c.control->ExStyle(), c.exStyle);
    ASSERT_TRUE(c.control->CreateHandle());
    // A list shows its scroll bar (and the style bit) only when it needs it.
    const uint32_t asked = c.style & ~uint32_t(WS_VSCROLL);
    // Masking with the expected bits lets the system add styles of its own. For the list box
    // 0x50230003 loses WS_VSCROLL and 0x50030003 is what must be present.
    EXPECT_EQ(uint32_t(GetWindowLongA(c.control->Handle(), GWL_STYLE)) & asked, asked);
  }
}

TEST_F(ControlTest, SortedListsSortAddedTextsButKeepTheOrderOfInsertion) {
  // A ComboBox is a ListBox here, so one body checks both, although Windows gives the two controls
  // separate sets of messages.
  ListBox* lists[] = {Create(new ListBox(parent, 0, 0, 80, 80, 10)),
                      Create(new ComboBox(parent, 90, 0, 80, 80, 11, 0, false))};
  for (ListBox* list : lists) {
    SCOPED_TRACE(list->ClassName());
    list->AddString("b");
    list->AddString("a");
    EXPECT_EQ(Items(list), (Strings{"a", "b"}));
    list->ClearList();
    // Index -1 appends and passes over the sorting: b then a stays b, a, where AddString gave a,
    // b.
    list->InsertString("b", -1);
    list->InsertString("a", -1);
    EXPECT_EQ(Items(list), (Strings{"b", "a"}));
  }
}

TEST_F(ControlTest, SelectedStringIsCutToTheMaximumWithATerminator) {
  ListBox* lists[] = {Create(new ListBox(parent, 0, 0, 80, 80, 10)),
                      Create(new ComboBox(parent, 90, 0, 80, 80, 11, 0, false))};
  for (ListBox* list : lists) {
    SCOPED_TRACE(list->ClassName());
    list->AddString("abcdefghij");
    char buffer[16];
    // The filler shows which bytes a call wrote: none without a selection, and none beyond the
    // terminator later on.
    std::memset(buffer, 'x', sizeof buffer);
    EXPECT_EQ(list->GetSelectedString(buffer, 4), -1);  // nothing selected
    EXPECT_EQ(buffer[0], 'x');

    list->SetSelIndex(0);
    // The maximum counts characters without the terminator: 4 writes "abcd" and a zero into bytes
    // 0 to 4 and leaves byte 5 alone. A buffer therefore needs one byte more than the maximum it
    // is passed with.
    EXPECT_EQ(list->GetSelectedString(buffer, 4), 4);
    EXPECT_STREQ(buffer, "abcd");
    EXPECT_EQ(buffer[5], 'x');
    EXPECT_EQ(list->GetSelectedString(buffer, 10), 10);
    EXPECT_STREQ(buffer, "abcdefghij");
  }
}

TEST_F(ControlTest, IndexOutsideTheListLeavesNothingSelected) {
  ListBox* lists[] = {Create(new ListBox(parent, 0, 0, 80, 80, 15)),
                      Create(new ComboBox(parent, 90, 0, 80, 80, 16, 0, false))};
  for (ListBox* list : lists) {
    SCOPED_TRACE(list->ClassName());
    for (const char* text : {"a", "b", "c"})
      list->InsertString(text, kAtTheEnd);
    // From a selection, which Windows clears and Wine would keep.
    for (int outside : {3, 4, 1000, kNoSelection, -7}) {
      list->SetSelIndex(1);
      // Makes sure the round starts with a selection; otherwise the one cleared in the round
      // before would satisfy the check below.
      ASSERT_EQ(list->GetSelIndex(), 1);
      list->SetSelIndex(outside);
      EXPECT_EQ(list->GetSelIndex(), kNoSelection) << outside;
    }
    for (int inside : {0, 2}) {
      list->SetSelIndex(inside);
      EXPECT_EQ(list->GetSelIndex(), inside);
    }
  }
}

TEST_F(ControlTest, ComboTextSelectsByPrefixInAnyCaseOrBecomesTheText) {
  ComboBox* box = Create(new ComboBox(parent, 0, 0, 120, 120, 12, 0, true));
  for (const char* name : {"Pt 100 (3850)", "Ni 100 (5000)", "Ni 1000 (5000)"}) {
    box->InsertString(name, -1);
  }
  // A prefix of both "Ni 100 (5000)" and "Ni 1000 (5000)"; the first match, index 1, wins. "NI
  // 1000" fits index 2 alone, and "Cu 50" fits no item and so stays as typed text.
  box->SetText("ni 100");
  EXPECT_EQ(box->GetSelIndex(), 1);
  box->SetText("NI 1000");
  EXPECT_EQ(box->GetSelIndex(), 2);
  box->SetText("Cu 50");
  char text[32] = {};
  box->GetText(text, sizeof text);
  EXPECT_STREQ(text, "Cu 50");
}

HWND EditOf(ComboBox* box) {
  COMBOBOXINFO info = {};
  // GetComboBoxInfo fails unless the size is filled in first. On failure the zeroed structure
  // yields a null handle, which the caller asserts against.
  info.cbSize = sizeof info;
  GetComboBoxInfo(box->Handle(), &info);
  return info.hwndItem;
}

TEST_F(ControlTest, EditFieldIsLimitedToTheExchangeText) {
  ComboBox* limited = Create(new ComboBox(parent, 0, 0, 120, 120, 13, 20, true));
  ComboBox* unlimited = Create(new ComboBox(parent, 0, 30, 120, 120, 14, 0, true));
  ASSERT_NE(EditOf(limited), nullptr);
  // The size of 20 includes the terminator, which leaves 19 characters to type. A size of 0 does
  // not impose such a limit.
  EXPECT_EQ(SendMessageA(EditOf(limited), EM_GETLIMITTEXT, 0, 0), 19);
  EXPECT_GT(SendMessageA(EditOf(unlimited), EM_GETLIMITTEXT, 0, 0), 19);
}

TEST_F(ControlTest, AutoCheckBoxTogglesOnAClickAndItsParentHearsOfIt) {
  CheckBox* box = Create(new CheckBox(parent, "Read", 0, 0, 80, 20, 112));
  EXPECT_EQ(box->GetCheck(), 0);
  // Sent, not posted, so the toggle and the notice to the parent are complete when the call
  // returns.
  SendMessageA(box->Handle(), BM_CLICK, 0, 0);
  EXPECT_EQ(box->GetCheck(), 1);
  ASSERT_EQ(parent->notices.size(), 1u);
  EXPECT_EQ(parent->notices[0].id, 112);
  EXPECT_EQ(HIWORD(parent->notices[0].wParam), BN_CLICKED);
  SendMessageA(box->Handle(), BM_CLICK, 0, 0);
  EXPECT_EQ(box->GetCheck(), 0);
}

TEST_F(ControlTest, ExchangeOfOtherDirectionsOnlyTellsThePartSize) {
  CheckBox* check = Create(new CheckBox(parent, "c", 0, 0, 80, 20, 20));
  StaticText* text = Create(new StaticText(parent, "keep", 0, 30, 80, 20, 21, 12));
  ListBox* list = Create(new ListBox(parent, 0, 60, 80, 60, 22));
  ComboBox* combo = Create(new ComboBox(parent, 0, 130, 80, 80, 23, 16, true));
  list->AddString("one");
  list->SetSelIndex(0);
  check->SetCheck(1);
  uint8_t part[64];
  std::memset(part, 0xAB, sizeof part);
  for (int direction : {0, 3, -1}) {
    // The size is returned whatever the direction, since it tells how far the next child's part
    // lies: 4 for the check, 12 for the text, 8 for a pointer and a selection, 20 for a pointer
    // and 16 characters.
    EXPECT_EQ(check->ExchangeData(part, direction), 4u);
    EXPECT_EQ(text->ExchangeData(part, direction), 12u);
    EXPECT_EQ(list->ExchangeData(part, direction), 8u);
    EXPECT_EQ(combo->ExchangeData(part, direction), 20u);
  }
  for (uint8_t byte : part)
    EXPECT_EQ(byte, 0xAB);
  EXPECT_EQ(check->GetCheck(), 1);
  EXPECT_EQ(list->GetSelIndex(), 0);
  char shown[16] = {};
  text->GetText(shown, sizeof shown);
  EXPECT_STREQ(shown, "keep");
}

// The parts of a record laid out in child order, as data exchange walks it.
#pragma pack(push, 1)
struct Record {
  // The fields must follow the order in which the children are constructed. With 4-byte pointers
  // the parts begin at 0, 4, 16, 24 and 28, and the record is 44 bytes long.
  int32_t checked;
  char text[12];
  ListBoxPart list;
  StringList* comboStrings;
  char comboText[16];
};
#pragma pack(pop)

TEST_F(ControlTest, DataExchangeLoadsAndCollectsEachChildsPart) {
  ProbeWindow* form = new ProbeWindow(parent, "form");
  ASSERT_TRUE(form->CreateHandle());
  CheckBox* check = new CheckBox(form, "c", 0, 0, 80, 20, 30);
  StaticText* text = new StaticText(form, "", 0, 30, 80, 20, 31, 12);
  ListBox* list = new ListBox(form, 0, 60, 80, 60, 32);
  ComboBox* combo = new ComboBox(form, 0, 130, 80, 80, 33, 16, true);
  for (Window* child : std::initializer_list<Window*>{check, text, list, combo}) {
    child->SetFlags(ExchangesData);
  }
  // The form already had its window when the children were constructed, so theirs have to be asked
  // for explicitly.
  ASSERT_TRUE(form->CreateChildren());

  StringList listTexts = {"zeta", "alpha"}, comboTexts = {"Odd", "Even"};
  Record record = {1, "Tlak", {&listTexts, {1}}, &comboTexts, "Ev"};
  form->SetDataBuffer(&record);
  form->ExchangeChildData(ExchangeLoad);
  EXPECT_EQ(check->GetCheck(), 1);
  EXPECT_EQ(Items(list), (Strings{"alpha", "zeta"}));  // sorted on the way in
  // The index applies to the sorted list: 1 is now "zeta", although the second string supplied was
  // "alpha".
  EXPECT_EQ(list->GetSelIndex(), 1);
  EXPECT_EQ(combo->GetSelIndex(), 0);  // "Ev" selects "Even", sorted first

  check->SetCheck(0);
  SetWindowTextA(text->Handle(), "Teplota");
  list->SetSelIndex(0);
  // Index 1 is "Odd" after sorting. Collecting stores the shown text for a combo box, but the
  // index for a list box.
  combo->SetSelIndex(1);
  form->ExchangeChildData(ExchangeCollect);
  EXPECT_EQ(record.checked, 0);
  EXPECT_STREQ(record.text, "Teplota");
  EXPECT_EQ(record.list.selection, 0);
  EXPECT_STREQ(record.comboText, "Odd");
}

class MultipleSelectionList : public ListBox {
 public:
  MultipleSelectionList(WindowObject* parent) : ListBox(parent, 0, 0, 80, 80, 40) {
    // Has to be set before the window is created, because Windows does not let a list box change
    // its selection mode afterwards.
    style |= LBS_MULTIPLESEL;
  }
};

TEST_F(ControlTest, MultipleSelectionWithNothingSelectedIsANullArray) {
  ListBox* list = Create(new MultipleSelectionList(parent));
  StringList texts = {"a", "b", "c"};
  int32_t two[] = {2, 0, 2};  // count 2: items 0 and 2
  ListBoxPart part = {&texts, {0}};
  // The selection index and the array pointer share the word after the strings, so this replaces
  // the 0 above. A local array will do, as loading leaves ownership with the caller.
  part.selections = two;
  list->ExchangeData(&part, ExchangeLoad);
  EXPECT_EQ(SendMessageA(list->Handle(), LB_GETSELCOUNT, 0, 0), 2);

  part.selections = nullptr;
  list->ExchangeData(&part, ExchangeLoad);  // a null array: nothing selected
  EXPECT_EQ(SendMessageA(list->Handle(), LB_GETSELCOUNT, 0, 0), 0);
  list->ExchangeData(&part, ExchangeCollect);
  EXPECT_EQ(part.selections, nullptr);

  SendMessageA(list->Handle(), LB_SETSEL, TRUE, 1);
  list->ExchangeData(&part, ExchangeCollect);
  ASSERT_NE(part.selections, nullptr);
  // One selected item gives the array {1, 1}: first the count, then the index of the item.
  EXPECT_EQ(part.selections[0], 1);
  EXPECT_EQ(part.selections[1], 1);
  // Collecting allocated this array, and it belongs to the caller from then on.
  delete[] part.selections;
}

class Nameless : public Control {
 public:
  Nameless() : Control(nullptr, "x", 0, 0, 10, 10, 1) {}
};

// The run-time error ends the process with its number as the exit code, so the call is made in a
// scenario run apart from the tests.
ZV3_STOP_SCENARIO(ControlClassNameMissing) { (new Nameless)->ClassName(); }

TEST(ControlStopTest, ControlWithoutAClassIsRunTimeError211) {
  const StopResult result = RunStopScenario("ControlClassNameMissing");
  ASSERT_TRUE(result.started);
  EXPECT_EQ(result.exitCode, 211);
  EXPECT_TRUE(IsRunTimeErrorText(result.text, 211)) << result.text;
}

}  // namespace
