// Runs a modal dialog and, once it shows, acts on it as a user would: a
// thread timer, dispatched by the dialog manager's own loop, finds the
// dialog by its caption and runs the actions.
#pragma once

#include <functional>
#include <string>

#include "framework/application.h"

INT_PTR RunDialogScripted(Application& application, Dialog* dialog, const std::string& caption,
                          std::function<void(HWND dialog)> actions);

// Calls `actions` with the first window of this thread captioned `caption`
// once one shows, from within whatever modal loop is running.
void WhenWindowShows(const std::string& caption, std::function<void(HWND window)> actions);
