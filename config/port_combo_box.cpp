#include "config/port_combo_box.h"

PortComboBox::PortComboBox(WindowObject* parent, int x, int y, int width, int height, int id)
    : ComboBox(parent, x, y, width, height, id, kNoExchangeText, false) {
  names.FillFromRegistry();
}

void PortComboBox::PrepareWindow() {
  for (size_t i = 0; i < names.Count(); ++i)
    InsertString(names.At(i), kAtTheEnd);
}
