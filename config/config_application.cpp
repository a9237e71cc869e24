/*
 * Starts the application and supplies its main window.
 */
#include "config/config_application.h"

#include "config/main_window.h"

// Start is deferred to this body because a virtual call made in the base constructor would not
// reach MakeMainWindow here.
ConfigApplication::ConfigApplication(const char* name) : Application(name, DeferStart()) {
  StartInstance();
}

// The class, not Application::MainWindow().
void ConfigApplication::MakeMainWindow() { mainWindow = new ::MainWindow(name); }
