/*
 * Defers the base's start until `lines` is set, because MakeMainWindow hands a copy of them to the
 * window.
 */
#include "config/config_application.h"

#include "config/main_window.h"

ConfigApplication::ConfigApplication(const char* name, std::vector<LineEntry> lines)
    : Application(name, DeferStart()), lines(std::move(lines)) {
  StartInstance();
}

// The class, not Application::MainWindow().
void ConfigApplication::MakeMainWindow() { mainWindow = new ::MainWindow(name, lines); }
