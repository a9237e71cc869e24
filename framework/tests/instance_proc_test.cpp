// Instance procedures: the generated cells, their pages and their reuse.
#include "framework/instance_proc.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <set>
#include <vector>

#include "framework/dialog.h"
#include "framework/framework.h"
#include "framework/tests/test_dialog_ids.h"
#include "framework/window.h"
#include "framework/window_object.h"
#include "tests/support/import_patch.h"

extern "C" void InstanceEntry();

ZV3_IMPORT_SLOT(VirtualAlloc, 16);

namespace {

using namespace instance_page;

// A window object that answers every message it does not route with 42.
class Answerer : public WindowObject {
 public:
  using WindowObject::WindowObject;
  void HandleDefault(Message& message) override {
    last = message;
    if (answer) message.result = 42;
  }
  Message last = {};
  bool answer = true;
};

const uint8_t* Bytes(WNDPROC procedure) { return reinterpret_cast<const uint8_t*>(procedure); }

uintptr_t PageOf(WNDPROC procedure) {
  return reinterpret_cast<uintptr_t>(procedure) & ~uintptr_t(kPageSize - 1);
}

int32_t Displacement(const uint8_t* at) {
  int32_t value;
  std::memcpy(&value, at, sizeof value);
  return value;
}

TEST(InstanceProcTest, CellCallsThePageHeaderWhichJumpsToTheEntry) {
  Answerer* object = new Answerer(nullptr);
  const uint8_t* cell = Bytes(object->InstanceProc());
  const uint8_t* page = reinterpret_cast<const uint8_t*>(PageOf(object->InstanceProc()));

  EXPECT_EQ((cell - page - kHeaderSize) % kCellSize, 0u);
  EXPECT_EQ(cell[0], 0xE8);  // call page + 4
  EXPECT_EQ(cell + 5 + Displacement(cell + 1), page + 4);
  uint32_t dataWord;
  std::memcpy(&dataWord, cell + 5, 4);
  EXPECT_EQ(dataWord, uint32_t(reinterpret_cast<uintptr_t>(object)));
  EXPECT_EQ(InstanceProcObject(object->InstanceProc()), object);

  EXPECT_EQ(page[4], 0x59);  // pop ecx
  EXPECT_EQ(page[5], 0xE9);  // jmp InstanceEntry
  EXPECT_EQ(page + 10 + Displacement(page + 6), reinterpret_cast<const uint8_t*>(&InstanceEntry));
  object->Destroy();
}

TEST(InstanceProcTest, CallingTheCellReachesTheObjectWithTheMessage) {
  Answerer* object = new Answerer(nullptr);
  const HWND someWindow = reinterpret_cast<HWND>(0x1234);
  EXPECT_EQ(CallWindowProcA(object->InstanceProc(), someWindow, WM_USER + 5, 7, 8), 42);
  EXPECT_EQ(object->last.window, someWindow);
  EXPECT_EQ(object->last.message, UINT(WM_USER + 5));
  EXPECT_EQ(object->last.wParam, WPARAM(7));
  EXPECT_EQ(object->last.lParam, LPARAM(8));
  // The registered query is answered with the object itself.
  EXPECT_EQ(CallWindowProcA(object->InstanceProc(), someWindow, objectPtrMessage, 0, 0),
            reinterpret_cast<LRESULT>(object));
  // A handler that sets nothing makes the procedure return 1.
  object->answer = false;
  EXPECT_EQ(CallWindowProcA(object->InstanceProc(), someWindow, WM_USER, 0, 0), 1);
  object->Destroy();
}

TEST(InstanceProcTest, FreedCellServesTheNextObject) {
  Answerer* first = new Answerer(nullptr);
  const WNDPROC procedure = first->InstanceProc();
  first->Destroy();
  Answerer* second = new Answerer(nullptr);
  EXPECT_EQ(second->InstanceProc(), procedure);
  EXPECT_EQ(InstanceProcObject(procedure), second);
  second->Destroy();
}

TEST(InstanceProcTest, NewPageHandsOutItsLastCellFirstAndHolds454) {
  // Take cells until one comes from a page not seen before.
  std::vector<Answerer*> objects;
  std::set<uintptr_t> pages;
  Answerer* fresh = nullptr;
  for (size_t i = 0; i < 2 * kCellsPerPage + 2 && fresh == nullptr; ++i) {
    Answerer* object = new Answerer(nullptr);
    const uintptr_t page = PageOf(object->InstanceProc());
    if (!pages.empty() && pages.count(page) == 0) {
      // The pool had run dry only if every earlier page is exhausted: a page
      // first seen now was just obtained.
      fresh = object;
    }
    pages.insert(page);
    objects.push_back(object);
  }
  ASSERT_NE(fresh, nullptr);
  const uintptr_t page = PageOf(fresh->InstanceProc());
  EXPECT_EQ(reinterpret_cast<uintptr_t>(fresh->InstanceProc()),
            page + kHeaderSize + (kCellsPerPage - 1) * kCellSize);

  // The rest of the new page, from its end down, then another page.
  for (size_t k = kCellsPerPage - 1; k-- > 0;) {
    Answerer* object = new Answerer(nullptr);
    objects.push_back(object);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(object->InstanceProc()),
              page + kHeaderSize + k * kCellSize);
  }
  Answerer* beyond = new Answerer(nullptr);
  objects.push_back(beyond);
  EXPECT_NE(PageOf(beyond->InstanceProc()), page);

  for (Answerer* object : objects)
    object->Destroy();
}

constexpr size_t kFreeCellsAtMost = 64 * kCellsPerPage;

// What VirtualAlloc answers for executable memory under a policy that
// forbids it (ERROR_DYNAMIC_CODE_BLOCKED).
constexpr DWORD kDynamicCodeBlocked = 1655;

void* NoPage() {
  SetLastError(kDynamicCodeBlocked);
  return nullptr;
}

struct PageRequest {
  LPVOID address = nullptr;
  SIZE_T size = 0;
  DWORD type = 0;
  DWORD protection = 0;
  LPVOID page = nullptr;
};
std::vector<PageRequest> pageRequests;
ImportPatch<decltype(&VirtualAlloc)>* virtualAlloc = nullptr;

LPVOID WINAPI RecordingVirtualAlloc(LPVOID address, SIZE_T size, DWORD type, DWORD protection) {
  const LPVOID page = virtualAlloc->Original()(address, size, type, protection);
  pageRequests.push_back({address, size, type, protection, page});
  return page;
}

TEST(InstanceProcTest, PagesAreReservedAndCommittedInOneCallAsExecutable) {
  ImportPatch<decltype(&VirtualAlloc)> patch(importSlotVirtualAlloc, RecordingVirtualAlloc);
  virtualAlloc = &patch;
  pageRequests.clear();
  // Objects until the pool runs dry and a page is obtained.
  std::vector<Answerer*> objects;
  for (size_t i = 0; i <= kFreeCellsAtMost && pageRequests.empty(); ++i)
    objects.push_back(new Answerer(nullptr));
  virtualAlloc = nullptr;
  ASSERT_EQ(pageRequests.size(), 1u);
  const PageRequest& request = pageRequests[0];
  EXPECT_EQ(request.address, nullptr);
  EXPECT_EQ(request.size, kPageSize);
  EXPECT_EQ(request.type, DWORD(MEM_COMMIT | MEM_RESERVE));
  EXPECT_EQ(request.protection, DWORD(PAGE_EXECUTE_READWRITE));
  // The object that asked for it got a cell of that page.
  EXPECT_EQ(PageOf(objects.back()->InstanceProc()), reinterpret_cast<uintptr_t>(request.page));
  for (Answerer* object : objects)
    object->Destroy();
}

// The next object that needs a new page while none can be had; every object
// taken on the way (the free cells, from all the pages earlier tests left)
// goes into `taken`.
template <typename T>
T* FirstWithoutACell(std::vector<WindowObject*>& taken, std::function<T*()> make) {
  const PageSource previous = SetPageSource(NoPage);
  T* without = nullptr;
  for (size_t i = 0; i <= kFreeCellsAtMost && without == nullptr; ++i) {
    T* object = make();
    taken.push_back(object);
    if (object->InstanceProc() == nullptr) without = object;
  }
  SetPageSource(previous);
  return without;
}

TEST(InstanceProcTest, WithoutAnExecutablePageNoWindowIsMadeAndNoNullProcedureInstalled) {
  std::vector<WindowObject*> taken;
  Window* parent = new Window(nullptr, "parent");
  ASSERT_TRUE(parent->CreateHandle());
  const HWND control =
      CreateWindowExA(0, "Button", "bound", WS_CHILD, 5, 5, 50, 20, parent->Handle(),
                      reinterpret_cast<HMENU>(308), ModuleInstance(), nullptr);
  const WNDPROC buttonProcedure = reinterpret_cast<WNDPROC>(GetWindowLongA(control, GWL_WNDPROC));

  Window* topLevel =
      FirstWithoutACell<Window>(taken, [] { return new Window(nullptr, "no cell"); });
  ASSERT_NE(topLevel, nullptr);
  // Why, as the system said when the page was asked for.
  EXPECT_EQ(topLevel->Failure().step, CreateStep::kInstanceProc);
  EXPECT_EQ(topLevel->Failure().error, kDynamicCodeBlocked);
  EXPECT_FALSE(topLevel->CreateHandle());
  EXPECT_EQ(topLevel->Failure().step, CreateStep::kInstanceProc);
  EXPECT_EQ(topLevel->Handle(), nullptr);
  EXPECT_EQ(FindWindowA(nullptr, "no cell"), nullptr);

  Window* bound = FirstWithoutACell<Window>(
      taken, [parent] { return new Window(parent, 308, FromTemplate()); });
  ASSERT_NE(bound, nullptr);
  EXPECT_FALSE(bound->CreateHandle());
  EXPECT_EQ(reinterpret_cast<WNDPROC>(GetWindowLongA(control, GWL_WNDPROC)), buttonProcedure);

  // A dialog without a procedure of its own could never be ended.
  Dialog* dialog = FirstWithoutACell<Dialog>(
      taken, [parent] { return new Dialog(parent, MAKEINTRESOURCEA(TEST_DIALOG_FULL)); });
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->RunModal(), kNotShown);
  EXPECT_FALSE(dialog->CreateHandle());

  for (WindowObject* object : taken)
    object->Destroy();
  parent->Destroy();
}

}  // namespace
