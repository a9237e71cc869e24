// Runs a modal dialog and, once it shows, acts on it as a user would
// (WhenWindowShows).
#pragma once

#include <functional>
#include <string>

#include "framework/application.h"
#include "tests/support/window_shows.h"

INT_PTR RunDialogScripted(Application& application, Dialog* dialog, const std::string& caption,
                          std::function<void(HWND dialog)> actions);
