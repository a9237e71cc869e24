/*
 * Registers the actions before starting the dialog, because RunDialog returns after the dialog
 * ends.
 */
#include "config/tests/dialog_script.h"

INT_PTR RunDialogScripted(Application& application, Dialog* dialog, const std::string& caption,
                          std::function<void(HWND)> actions) {
  WhenWindowShows(caption, std::move(actions));
  return application.RunDialog(dialog);
}
