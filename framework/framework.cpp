/*
 * Holds the program-wide application pointer and message number, and finds the module handle of
 * the running executable.
 */
#include "framework/framework.h"

namespace {
constexpr char kObjectPtrMessageName[] = "FrameworkObjectPtr";
}

UINT objectPtrMessage = 0;
Application* theApplication = nullptr;

void InitFramework() {
  if (objectPtrMessage == 0) objectPtrMessage = RegisterWindowMessageA(kObjectPtrMessageName);
}

HINSTANCE ModuleInstance() { return GetModuleHandleA(nullptr); }
