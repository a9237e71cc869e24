// Linked into a test build of the tool (zv3config_refused.exe), never into
// zv3config.exe: before WinMain runs, the system call that the command line
// names is made to refuse with the given error, as a policy or a worn-out
// system would:
//
//   zv3config_refused.exe VirtualAlloc 1655     executable memory (Arbitrary Code Guard)
//   zv3config_refused.exe RegisterClassA 8      the window class
//   zv3config_refused.exe CreateWindowExA 1400  the main window
//
// Only the refused call differs from the tool's own start.
#include <cstdio>
#include <cstring>

#include "tests/support/import_patch.h"
#include "tests/support/refused_calls.h"

ZV3_IMPORT_SLOT(VirtualAlloc, 16);
ZV3_IMPORT_SLOT(RegisterClassA, 4);
ZV3_IMPORT_SLOT(CreateWindowExA, 48);

namespace {

ImportPatch<decltype(&VirtualAlloc)>* virtualAlloc = nullptr;

constexpr DWORD kExecutable =
    PAGE_EXECUTE | PAGE_EXECUTE_READ | PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY;

// Arbitrary Code Guard refuses executable pages only.
LPVOID WINAPI RefusedVirtualAlloc(LPVOID address, SIZE_T size, DWORD type, DWORD protection) {
  if ((protection & kExecutable) == 0) {
    return virtualAlloc->Original()(address, size, type, protection);
  }
  SetLastError(refusedError);
  return nullptr;
}

// The words after the program's name, which is quoted.
const char* Arguments() {
  const char* line = GetCommandLineA();
  if (*line == '"') {
    const char* end = std::strchr(line + 1, '"');
    return end != nullptr ? end + 1 : "";
  }
  const char* space = std::strchr(line, ' ');
  return space != nullptr ? space : "";
}

bool Install() {
  char call[32] = {};
  unsigned long error = 0;
  if (std::sscanf(Arguments(), "%31s %lu", call, &error) != 2) return false;
  refusedError = DWORD(error);
  // Kept for the life of the process.
  if (std::strcmp(call, "VirtualAlloc") == 0) {
    virtualAlloc =
        new ImportPatch<decltype(&VirtualAlloc)>(importSlotVirtualAlloc, RefusedVirtualAlloc);
  } else if (std::strcmp(call, "RegisterClassA") == 0) {
    new ImportPatch<decltype(&RegisterClassA)>(importSlotRegisterClassA, RefusedRegisterClassA);
  } else if (std::strcmp(call, "CreateWindowExA") == 0) {
    new ImportPatch<decltype(&CreateWindowExA)>(importSlotCreateWindowExA, RefusedCreateWindowExA);
  } else {
    return false;
  }
  return true;
}

const bool installed = Install();

}  // namespace
