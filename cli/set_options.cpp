/*
 * Walks the settings table for a requested change; a bare restart counts too, except as a
 * communication change.
 */
#include "cli/set_options.h"

bool SetOptions::ChangesComm() const {
  for (const SetSetting& setting : SetSettings()) {
    if (setting.IsComm() && ChangeOf(setting)) return true;
  }
  return false;
}

bool SetOptions::ChangesAnything() const {
  for (const SetSetting& setting : SetSettings()) {
    // Tests that a value is present, not that it is nonzero: wiring 0, two wires, is a change.
    if (ChangeOf(setting)) return true;
  }
  return restart;
}
