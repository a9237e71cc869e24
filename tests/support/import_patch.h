// Stands in for a system function in this executable: every call of a
// function declared dllimport goes through its import slot, whose address
// this swaps for a while (or, kept, for the life of the process). For tests
// that make the system refuse as the documentation says it may.
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

// The import slot of `function`, a stdcall function of `argumentBytes`
// bytes of arguments, as the 32-bit import libraries name it.
#define ZV3_IMPORT_SLOT(function, argumentBytes) \
  extern decltype(&::function) importSlot##function __asm__("__imp__" #function "@" #argumentBytes)

template <typename Function>
class ImportPatch {
 public:
  ImportPatch(Function& slot, Function standIn) : slot(slot), original(slot) { Put(standIn); }
  ~ImportPatch() { Put(original); }
  ImportPatch(const ImportPatch&) = delete;
  ImportPatch& operator=(const ImportPatch&) = delete;

  // The system's own function, for a stand-in that passes a call on.
  Function Original() const { return original; }

 private:
  void Put(Function function) {
    DWORD protection = 0;
    VirtualProtect(&slot, sizeof slot, PAGE_READWRITE, &protection);
    slot = function;
    VirtualProtect(&slot, sizeof slot, protection, &protection);
  }

  Function& slot;
  Function original;
};
