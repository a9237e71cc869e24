// ListBox and ComboBox: the list controls. Every list operation is written
// once and sends the message that ListMessage gives for its number, so each
// works on both classes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "framework/control.h"

// The list operations, by number.
enum ListOp {
  kAddString,
  kInsertString,
  kDeleteString,
  kResetContent,
  kGetCount,
  kGetString,
  kGetStringLength,
  kSelectString,
  kGetSelIndex,
  kSetSelIndex,
  kGetItemData,
  kSetItemData,
  kListOpCount
};

// InsertString at this position adds at the end, without sorting.
constexpr int kAtTheEnd = -1;
// The selection index that selects nothing.
constexpr int kNoSelection = -1;
// What a list answers for an index it has no item at (LB_ERR, CB_ERR).
constexpr int kListError = -1;
// The text length of a box that exchanges no text and limits nothing.
constexpr int32_t kNoExchangeText = 0;

// The ordered texts that a list's exchange part points to.
using StringList = std::vector<std::string>;

// The exchange part of a ListBox (8 bytes): the texts, and the selected
// index or, for a multiple-selection list, a counted index array (null for
// none), which the part owns.
struct ListBoxPart {
  StringList* strings;
  union {
    int32_t selection;
    int32_t* selections;  // counted: the count, then that many item indices
  };
};

// The exchange part of a ComboBox: the texts, then the text of the box.
struct ComboBoxPart {
  StringList* strings;
  char text[1];  // textLength bytes
};

class ListBox : public Control {
 public:
  ListBox(WindowObject* parent, int x, int y, int width, int height, int id);
  ListBox(WindowObject* parent, int id, FromTemplate);

  const char* ClassName() const override;
  uint32_t ExchangeData(void* part, int direction) override;

  // The message of list operation `op` for this class.
  virtual UINT ListMessage(ListOp op) const;

  int AddString(const char* text) { return Send(kAddString, 0, Pointer(text)); }
  int InsertString(const char* text, int index) {
    return Send(kInsertString, WPARAM(index), Pointer(text));
  }
  void ClearList() { Send(kResetContent, 0, 0); }
  int GetString(char* buffer, int index) {
    return Send(kGetString, WPARAM(index), Pointer(buffer));
  }
  int GetStringLength(int index) { return Send(kGetStringLength, WPARAM(index), 0); }
  // The first item, after `start`, that begins with `text` in any case;
  // negative when none.
  int SelectString(const char* text, int start) {
    return Send(kSelectString, WPARAM(start), Pointer(text));
  }
  // Negative when nothing is selected.
  int GetSelIndex() { return Send(kGetSelIndex, 0, 0); }
  // An index outside the list selects nothing. Windows clears the selection
  // itself; Wine answers CB_ERR (LB_ERR) and keeps the old one, so the
  // "no selection" index follows.
  void SetSelIndex(int index) {
    if (Send(kSetSelIndex, WPARAM(index), 0) == kListError && index != kNoSelection) {
      Send(kSetSelIndex, WPARAM(kNoSelection), 0);
    }
  }
  int GetCount() { return Send(kGetCount, 0, 0); }

  // The selected item's text, at most `maximum` characters and a terminator
  // (the buffer holds maximum + 1); -1 when nothing is selected.
  int GetSelectedString(char* buffer, int maximum);

 protected:
  int Send(ListOp op, WPARAM wParam, LPARAM lParam) {
    return int(SendMessageA(handle, ListMessage(op), wParam, lParam));
  }
  static LPARAM Pointer(const void* text) { return reinterpret_cast<LPARAM>(text); }
  void LoadStrings(const StringList* strings);

 private:
  bool HasMultipleSelection() const;
};

class ComboBox : public ListBox {
 public:
  ComboBox(WindowObject* parent, int x, int y, int width, int height, int id, int32_t textLength,
           bool editable);
  ComboBox(WindowObject* parent, int id, int32_t textLength, FromTemplate);

  const char* ClassName() const override;
  UINT ListMessage(ListOp op) const override;
  uint32_t ExchangeData(void* part, int direction) override;
  // Limits the edit field to what the exchange part can take.
  void PrepareWindow() override;

  // The text of the edit field or of the selection.
  int GetText(char* buffer, int size) const { return GetWindowTextA(handle, buffer, size); }
  // Selects the first item that begins with `text` (in any case); only when
  // there is none, `text` becomes the window text.
  void SetText(const char* text);

 protected:
  int32_t textLength;
};
