// Framework-wide state: the registered message that asks a window for its
// object, the module instance, and the one application.
#pragma once

#include "framework/win32.h"

class Application;

// "FrameworkObjectPtr": a window bound to an object answers it with the
// object's address. 0 until registered.
extern UINT objectPtrMessage;
extern Application* theApplication;

// Registers "FrameworkObjectPtr" once; done before the first window object.
void InitFramework();

HINSTANCE ModuleInstance();
