#include "config/port_combo_box.h"

#include <algorithm>

namespace {

constexpr char kDevicePrefix[] = "\\\\.\\";
// Beside the text in the dropped-down list: its margins and a scroll bar.
constexpr int kListMargin = 8;

}  // namespace

PortComboBox::PortComboBox(WindowObject* parent, int x, int y, int width, int height, int id,
                           std::vector<LineEntry> lines)
    : ComboBox(parent, x, y, width, height, id, kNoExchangeText, false), lines(std::move(lines)) {
  names.FillFromRegistry();
}

void PortComboBox::PrepareWindow() { ShowNames(); }

void PortComboBox::ShowNames() {
  for (size_t i = 0; i < names.Count(); ++i)
    InsertString(names.At(i), kAtTheEnd);
  for (const LineEntry& line : lines)
    InsertString(line.shown.c_str(), kAtTheEnd);
}

void PortComboBox::FitListWidth() {
  const HDC context = GetDC(handle);
  const auto font = reinterpret_cast<HFONT>(SendMessageA(handle, WM_GETFONT, 0, 0));
  const HGDIOBJ before =
      SelectObject(context, font != nullptr ? font : GetStockObject(SYSTEM_FONT));
  int widest = 0;
  for (const LineEntry& line : lines) {
    SIZE extent = {};
    GetTextExtentPoint32A(context, line.shown.c_str(), int(line.shown.size()), &extent);
    widest = std::max(widest, int(extent.cx));
  }
  SelectObject(context, before);
  ReleaseDC(handle, context);
  const int needed = widest + kListMargin + GetSystemMetrics(SM_CXVSCROLL);
  // The list is never narrower than the box.
  SendMessageA(handle, CB_SETDROPPEDWIDTH, WPARAM(needed), 0);
}

PortComboBox::Choice PortComboBox::ChoiceAt(int row) const {
  Choice choice;
  if (row < 0) return choice;
  choice.made = true;
  if (size_t(row) < names.Count()) {
    choice.port = names.At(size_t(row));
  } else {
    choice.named = true;
    choice.line = size_t(row) - names.Count();
  }
  return choice;
}

int PortComboBox::RowOf(const Choice& choice) const {
  if (!choice.made) return kNoSelection;
  if (choice.named) return int(names.Count() + choice.line);
  const size_t index = names.Find(choice.port.c_str());
  return index == PortNameList::kNotListed ? kNoSelection : int(index);
}

void PortComboBox::Refresh() {
  // A drop-down list cannot be emptied by the user: no selection means that
  // nothing was chosen yet or that the chosen port has gone.
  if (GetSelIndex() >= 0) chosen = ChoiceAt(GetSelIndex());
  PortNameList fresh;
  fresh.FillFromRegistry();
  if (fresh == names) return;
  names = fresh;
  // Neither emptying nor filling nor selecting tells the parent (no
  // CBN_SELCHANGE), on Windows and Wine alike.
  ClearList();
  ShowNames();
  SetSelIndex(RowOf(chosen));
}

bool PortComboBox::SelectedLine(LineAddress& address, std::string& name) {
  const Choice choice = ChoiceAt(GetSelIndex());
  if (!choice.made || (choice.named && choice.line >= lines.size())) return false;
  if (choice.named) {
    address = lines[choice.line].address;
    name = lines[choice.line].name;
  } else {
    // As the registry names it, case and all, as the port was always
    // opened.
    address = SerialLineAddress((kDevicePrefix + choice.port).c_str());
    name = choice.port;
  }
  return true;
}
