// ConfigApplication: the tool's application, whose main window is the
// MainWindow.
#pragma once

#include <vector>

#include "firmware/line_entries.h"
#include "framework/application.h"

class ConfigApplication : public Application {
 public:
  // The main window's port box lists `lines` after the COM ports.
  explicit ConfigApplication(const char* name, std::vector<LineEntry> lines = {});
  void MakeMainWindow() override;

 private:
  std::vector<LineEntry> lines;
};
