#include "config/port_combo_box.h"

PortComboBox::PortComboBox(WindowObject* parent, int x, int y, int width, int height, int id)
    : ComboBox(parent, x, y, width, height, id, kNoExchangeText, false) {
  names.FillFromRegistry();
}

void PortComboBox::PrepareWindow() { ShowNames(); }

void PortComboBox::ShowNames() {
  for (size_t i = 0; i < names.Count(); ++i)
    InsertString(names.At(i), kAtTheEnd);
}

void PortComboBox::Refresh() {
  // A drop-down list cannot be emptied by the user: no selection means that
  // nothing was chosen yet or that the chosen port has gone.
  char selected[PortNameList::kMaxNameLength + 1] = "";
  if (GetSelectedString(selected, int(PortNameList::kMaxNameLength)) > 0) chosen = selected;
  PortNameList fresh;
  fresh.FillFromRegistry();
  if (fresh == names) return;
  names = fresh;
  // Neither emptying nor filling nor selecting tells the parent (no
  // CBN_SELCHANGE), on Windows and Wine alike.
  ClearList();
  ShowNames();
  const size_t index = chosen.empty() ? PortNameList::kNotListed : names.Find(chosen.c_str());
  SetSelIndex(index == PortNameList::kNotListed ? kNoSelection : int(index));
}
