#include "framework/instance_proc.h"

#include <cstring>

#include "framework/window_object.h"

using namespace instance_page;

namespace {

constexpr uint8_t kCall = 0xE8;
constexpr uint8_t kJump = 0xE9;
constexpr uint8_t kPopEcx = 0x59;
constexpr size_t kPopOffset = 4;
constexpr size_t kJumpOffset = 5;
constexpr size_t kDataWordOffset = 5;
constexpr size_t kRel32End = 5;  // a call or jump's displacement counts from its end

// Reserved and committed in one call, as VirtualAlloc documents for an
// address of its own choosing. A policy that forbids executable memory
// (Arbitrary Code Guard) refuses it with ERROR_DYNAMIC_CODE_BLOCKED.
void* AllocatePage() {
  return VirtualAlloc(nullptr, kPageSize, MEM_COMMIT | MEM_RESERVE, PAGE_EXECUTE_READWRITE);
}

PageSource pageSource = AllocatePage;
uint8_t* newestPage = nullptr;
uint8_t* freeCells = nullptr;

void PutWord(uint8_t* at, uint32_t value) { std::memcpy(at, &value, sizeof value); }

uint32_t GetWord(const uint8_t* at) {
  uint32_t value;
  std::memcpy(&value, at, sizeof value);
  return value;
}

uint32_t Relative(const void* target, const uint8_t* instruction) {
  return uint32_t(reinterpret_cast<uintptr_t>(target) -
                  reinterpret_cast<uintptr_t>(instruction + kRel32End));
}

uint8_t*& NextFree(uint8_t* cell) { return *reinterpret_cast<uint8_t**>(cell + kDataWordOffset); }

}  // namespace

// Reached from a cell through page + 4 with the cell's data word address in
// ecx. Pushes the object under the return address and goes on to
// InstanceDispatch, a stdcall routine of five arguments that removes them all.
extern "C" void InstanceEntry();
extern "C" LRESULT __stdcall InstanceDispatch(WindowObject* object, HWND window, UINT message,
                                              WPARAM wParam, LPARAM lParam);

asm(".text\n"
    ".globl _InstanceEntry\n"
    "_InstanceEntry:\n"
    "  popl %edx\n"     // Windows' return address
    "  pushl (%ecx)\n"  // the object, from the cell's data word
    "  pushl %edx\n"
    "  jmp _InstanceDispatch@20\n");

extern "C" LRESULT __stdcall InstanceDispatch(WindowObject* object, HWND window, UINT message,
                                              WPARAM wParam, LPARAM lParam) {
  Message record = {window, message, wParam, lParam, kUnhandledResult};
  object->Receive(record);
  return record.result;
}

namespace {

bool AddPage() {
  auto* page = static_cast<uint8_t*>(pageSource());
  if (page == nullptr) return false;
  PutWord(page, uint32_t(reinterpret_cast<uintptr_t>(newestPage)));
  page[kPopOffset] = kPopEcx;
  page[kJumpOffset] = kJump;
  PutWord(page + kJumpOffset + 1,
          Relative(reinterpret_cast<const void*>(&InstanceEntry), page + kJumpOffset));
  for (size_t k = 0; k < kCellsPerPage; ++k) {
    uint8_t* cell = page + kHeaderSize + k * kCellSize;
    cell[0] = kCall;
    PutWord(cell + 1, Relative(page + kPopOffset, cell));
    NextFree(cell) = freeCells;
    freeCells = cell;
  }
  newestPage = page;
  FlushInstructionCache(GetCurrentProcess(), page, kPageSize);
  return true;
}

}  // namespace

WNDPROC AllocInstanceProc(WindowObject* object) {
  if (freeCells == nullptr && !AddPage()) return nullptr;
  uint8_t* cell = freeCells;
  freeCells = NextFree(cell);
  PutWord(cell + kDataWordOffset, uint32_t(reinterpret_cast<uintptr_t>(object)));
  return reinterpret_cast<WNDPROC>(cell);
}

void FreeInstanceProc(WNDPROC procedure) {
  if (procedure == nullptr) return;
  auto* cell = reinterpret_cast<uint8_t*>(procedure);
  NextFree(cell) = freeCells;
  freeCells = cell;
}

PageSource SetPageSource(PageSource source) {
  const PageSource previous = pageSource;
  pageSource = source;
  return previous;
}

WindowObject* InstanceProcObject(WNDPROC procedure) {
  const auto* cell = reinterpret_cast<const uint8_t*>(procedure);
  return reinterpret_cast<WindowObject*>(uintptr_t(GetWord(cell + kDataWordOffset)));
}
