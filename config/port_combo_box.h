// PortComboBox: the drop-down list of the lines the tool connects through:
// the machine's COM ports, read from the registry when the box is
// constructed and again on Refresh (the main window's: each time the list
// drops down, and when a device comes or goes), then the named lines of
// the settings file's [lines], in the file's order.
#pragma once

#include <string>
#include <vector>

#include "config/port_names.h"
#include "firmware/line_entries.h"
#include "framework/list_box.h"

class PortComboBox : public ComboBox {
 public:
  PortComboBox(WindowObject* parent, int x, int y, int width, int height, int id,
               std::vector<LineEntry> lines = {});

  // Lists the names in the list's order; nothing is selected.
  void PrepareWindow() override;
  // Drops the list down wide enough for the longest name in the box's font.
  void FitListWidth();

  // Reads the registry's ports again and lists them in the same order,
  // before the named lines. The row chosen last stays selected by its name
  // (a named line by its place in the file); while a chosen port is not
  // registered nothing is selected, and once it is again it is selected
  // again. Only the box changes: its parent is told nothing, so no line is
  // opened or closed.
  void Refresh();

  // The line of the selected row, and its name for messages (UTF-8); false
  // when nothing is selected.
  bool SelectedLine(LineAddress& address, std::string& name);

 private:
  // What a row stands for: a COM port by its name, or a named line.
  struct Choice {
    bool made = false;
    bool named = false;  // a line of [lines]
    size_t line = 0;     // its index, when named
    std::string port;    // the COM port's name, when not
  };

  void ShowNames();
  Choice ChoiceAt(int row) const;
  int RowOf(const Choice& choice) const;

  PortNameList names;
  const std::vector<LineEntry> lines;
  // The row last seen selected; none before any choice.
  Choice chosen;
};
