// PortComboBox: the drop-down list of the machine's COM ports, read from
// the registry when the box is constructed and again on Refresh (the main
// window's: each time the list drops down, and when a device comes or goes).
#pragma once

#include <string>

#include "config/port_names.h"
#include "framework/list_box.h"

class PortComboBox : public ComboBox {
 public:
  PortComboBox(WindowObject* parent, int x, int y, int width, int height, int id);

  // Lists the names in the list's order; nothing is selected.
  void PrepareWindow() override;

  // Reads the registry's ports again and lists them in the same order. The
  // port chosen last stays selected by its name; while it is not registered
  // nothing is selected, and once it is again it is selected again. Only
  // the box changes: its parent is told nothing, so no port is opened or
  // closed.
  void Refresh();

 private:
  void ShowNames();

  PortNameList names;
  // The name last seen selected; empty before any choice.
  std::string chosen;
};
