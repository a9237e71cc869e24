// What the window tool says when it cannot make its main window: a policy
// that forbids executable memory (no instance procedure), a window class
// the system would not register, or a window it would not create.
#pragma once

#include <string>

#include "framework/window_object.h"

// The message, in Czech: the step that failed, then the system's text for
// its error (in the user's language, when the system has one) and the
// error's number.
std::wstring StartFailureMessage(const CreateFailure& failure);

// Shows the message in a message box, which the user dismisses.
void ShowStartFailure(const CreateFailure& failure);
