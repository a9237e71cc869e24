// Instance procedures: a window procedure of its own for every window
// object, so that Windows' call of it arrives with the object.
//
// On 32-bit x86 each procedure is a 9-byte InstanceCell of generated code in
// a 4096-byte executable InstancePage:
//
//   page + 0      link to the previously obtained page (never walked)
//   page + 4      59               pop ecx: the cell's data word address
//   page + 5      E9 <rel32>       jmp InstanceEntry
//   page + 10+9k  cell k, k = 0 ... 453:
//     cell + 0    E8 <rel32>       call page + 4
//     cell + 5    <data word>      the object; the next free cell when free
//
// InstanceEntry then finds the stack as Windows' call left it (return
// address, window, message, wParam, lParam) and the object behind ecx.
#pragma once

#include <cstddef>
#include <cstdint>

#include "framework/win32.h"

class WindowObject;

namespace instance_page {
constexpr size_t kPageSize = 4096;
constexpr size_t kHeaderSize = 10;
constexpr size_t kCellSize = 9;
constexpr size_t kCellsPerPage = (kPageSize - kHeaderSize) / kCellSize;  // 454
static_assert(kHeaderSize + kCellsPerPage * kCellSize == kPageSize, "cells fill the page");
}  // namespace instance_page

// A window procedure that belongs to `object` alone. Pages are obtained as
// needed and never returned; null only when no executable page can be had
// (the last error says why), and then the object's window is never made.
WNDPROC AllocInstanceProc(WindowObject* object);
// Returns the procedure to the pool; the next object constructed reuses it.
void FreeInstanceProc(WNDPROC procedure);

// The object a cell currently belongs to (for tests and diagnostics).
WindowObject* InstanceProcObject(WNDPROC procedure);

// Where new pages come from: VirtualAlloc of one reserved and committed
// page with PAGE_EXECUTE_READWRITE; null with the thread's last error set. Tests put in a source
// that fails; the previous source is returned.
using PageSource = void* (*)();
PageSource SetPageSource(PageSource source);
