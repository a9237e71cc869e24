// PortComboBox: the drop-down list of the machine's COM ports, read from
// the registry once, when the box is constructed.
#pragma once

#include "config/port_names.h"
#include "framework/list_box.h"

class PortComboBox : public ComboBox {
 public:
  PortComboBox(WindowObject* parent, int x, int y, int width, int height, int id);

  // Lists the names in the list's order; nothing is selected.
  void PrepareWindow() override;

 private:
  PortNameList names;
};
