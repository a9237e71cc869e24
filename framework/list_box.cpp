/*
 * Drives list boxes and combo boxes through one set of operations, each turned into a window
 * message by the virtual ListMessage. ComboBox inherits the operations and swaps the message
 * table, the class name and the exchange format. ExchangeData fills the list before it restores
 * the selection or text, because clearing the list also drops the selection. The part layouts rely
 * on 4-byte pointers, which the static assertions enforce.
 */
#include "framework/list_box.h"

#include <cstring>
#include <new>

namespace {

constexpr char kListBoxClass[] = "Listbox";
constexpr char kComboBoxClass[] = "Combobox";

// WS_CHILD, WS_VISIBLE, WS_VSCROLL, WS_GROUP, WS_TABSTOP and the list's own.
constexpr uint32_t kListStyle = WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_GROUP | WS_TABSTOP;
constexpr uint32_t kListBoxStyle = kListStyle | LBS_NOTIFY | LBS_SORT;         // 0x50230003
constexpr uint32_t kComboBoxStyle = kListStyle | CBS_SORT | CBS_DROPDOWNLIST;  // 0x50230103
constexpr uint32_t kEditableStyle = kListStyle | CBS_SORT | CBS_AUTOHSCROLL | CBS_DROPDOWN;
constexpr uint32_t kListExStyle = WS_EX_CLIENTEDGE;
constexpr uint32_t kListBoxPartSize = 8;
constexpr uint32_t kComboTextOffset = 4;
static_assert(sizeof(ListBoxPart) == kListBoxPartSize, "a list box part is two 32-bit words");
static_assert(offsetof(ComboBoxPart, text) == kComboTextOffset, "the text follows the pointer");

// Indexed by ListOp, so both tables must keep the order of that enum. A forgotten last entry would
// still compile and send message 0.
constexpr UINT kListBoxMessages[kListOpCount] = {LB_ADDSTRING,    LB_INSERTSTRING, LB_DELETESTRING,
                                                 LB_RESETCONTENT, LB_GETCOUNT,     LB_GETTEXT,
                                                 LB_GETTEXTLEN,   LB_SELECTSTRING, LB_GETCURSEL,
                                                 LB_SETCURSEL,    LB_GETITEMDATA,  LB_SETITEMDATA};
constexpr UINT kComboBoxMessages[kListOpCount] = {CB_ADDSTRING,    CB_INSERTSTRING, CB_DELETESTRING,
                                                  CB_RESETCONTENT, CB_GETCOUNT,     CB_GETLBTEXT,
                                                  CB_GETLBTEXTLEN, CB_SELECTSTRING, CB_GETCURSEL,
                                                  CB_SETCURSEL,    CB_GETITEMDATA,  CB_SETITEMDATA};

}  // namespace

ListBox::ListBox(WindowObject* parent, int x, int y, int width, int height, int id)
    : Control(parent, nullptr, x, y, width, height, id) {
  style = kListBoxStyle;
  exStyle = kListExStyle;
}

ListBox::ListBox(WindowObject* parent, int id, FromTemplate) : Control(parent, id, FromTemplate()) {
  SetFlags(ExchangesData);
}

const char* ListBox::ClassName() const { return kListBoxClass; }

UINT ListBox::ListMessage(ListOp op) const { return kListBoxMessages[op]; }

// Returns the number of characters stored without the terminator, or -1 also when the temporary
// buffer cannot be allocated.
int ListBox::GetSelectedString(char* buffer, int maximum) {
  const int index = GetSelIndex();
  if (index < 0) return -1;
  const int length = GetStringLength(index);
  if (maximum >= length) return GetString(buffer, index);
  // The message that fetches an item takes no buffer size, so a text that is too long goes through
  // a temporary copy. With a length of 10 and a maximum of 4, 11 bytes are allocated, 4 are
  // copied, the terminator lands in buffer[4] and 4 is returned.
  char* whole = new (std::nothrow) char[size_t(length) + 1];
  if (whole == nullptr) return -1;
  GetString(whole, index);
  std::memcpy(buffer, whole, size_t(maximum));
  buffer[maximum] = '\0';
  delete[] whole;
  return maximum;
}

bool ListBox::HasMultipleSelection() const {
  // Asks the window and not the style field, since a list found in a dialog has the style its
  // template gave it.
  return (uint32_t(GetWindowLongA(handle, GWL_STYLE)) & LBS_MULTIPLESEL) != 0;
}

void ListBox::LoadStrings(const StringList* strings) {
  // Cleared before the null test, so a null list of strings leaves the control empty.
  ClearList();
  if (strings == nullptr) return;
  for (const std::string& text : *strings)
    AddString(text.c_str());
}

uint32_t ListBox::ExchangeData(void* data, int direction) {
  auto* part = static_cast<ListBoxPart*>(data);
  // The window is queried only when data moves; asking for the size alone sends it nothing.
  const bool multiple =
      (direction == ExchangeCollect || direction == ExchangeLoad) && HasMultipleSelection();
  if (direction == ExchangeCollect && !multiple) {
    part->selection = GetSelIndex();
  } else if (direction == ExchangeCollect) {
    // The previous array is freed here, so before collecting the pointer must be null or come from
    // new[].
    delete[] part->selections;
    part->selections = nullptr;
    const int count = int(SendMessageA(handle, LB_GETSELCOUNT, 0, 0));
    if (count > 0) {
      // One extra slot holds the count: with items 2 and 5 selected the array is {2, 2, 5}. If
      // allocation fails the pointer stays null, which reads as no selection.
      part->selections = new (std::nothrow) int32_t[size_t(count) + 1];
      if (part->selections != nullptr) {
        part->selections[0] = count;
        SendMessageA(handle, LB_GETSELITEMS, WPARAM(count),
                     reinterpret_cast<LPARAM>(part->selections + 1));
      }
    }
  } else if (direction == ExchangeLoad) {
    LoadStrings(part->strings);
    if (!multiple) {
      // The index counts positions in the filled control. In a sorted list loaded with "b" and
      // "a", index 0 selects "a".
      SetSelIndex(part->selection);
    } else {
      // Index -1 addresses every item, so all are deselected before the stored ones are set.
      SendMessageA(handle, LB_SETSEL, FALSE, -1);
      if (part->selections != nullptr) {
        for (int32_t i = 1; i <= part->selections[0]; ++i) {
          SendMessageA(handle, LB_SETSEL, TRUE, part->selections[i]);
        }
      }
    }
  }
  return kListBoxPartSize;
}

ComboBox::ComboBox(WindowObject* parent, int x, int y, int width, int height, int id,
                   int32_t textLength, bool editable)
    : ListBox(parent, x, y, width, height, id), textLength(textLength) {
  style = editable ? kEditableStyle : kComboBoxStyle;
}

ComboBox::ComboBox(WindowObject* parent, int id, int32_t textLength, FromTemplate)
    : ListBox(parent, id, FromTemplate()), textLength(textLength) {}

const char* ComboBox::ClassName() const { return kComboBoxClass; }

UINT ComboBox::ListMessage(ListOp op) const { return kComboBoxMessages[op]; }

void ComboBox::PrepareWindow() {
  ListBox::PrepareWindow();
  // Leaves room for the terminator: a textLength of 80 limits typing to 79 characters. Zero means
  // no limit is set.
  if (textLength != 0) SendMessageA(handle, CB_LIMITTEXT, WPARAM(textLength - 1), 0);
}

void ComboBox::SetText(const char* text) {
  // Starting at -1 makes the search begin with the first item.
  if (SelectString(text, -1) < 0) SetWindowTextA(handle, text);
}

uint32_t ComboBox::ExchangeData(void* data, int direction) {
  auto* part = static_cast<ComboBoxPart*>(data);
  if (direction == ExchangeCollect) GetText(part->text, textLength);
  if (direction == ExchangeLoad) {
    LoadStrings(part->strings);
    SetText(part->text);
  }
  // The text follows the 4-byte pointer, so a textLength of 80 makes a part of 84 bytes.
  return uint32_t(textLength) + kComboTextOffset;
}
