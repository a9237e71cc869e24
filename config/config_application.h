// ConfigApplication: the tool's application, whose main window is the
// MainWindow.
#pragma once

#include "framework/application.h"

class ConfigApplication : public Application {
 public:
  explicit ConfigApplication(const char* name);
  void MakeMainWindow() override;
};
