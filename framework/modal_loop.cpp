/*
 * Keeps nested modal loops in a linked stack, so that a window can learn whether a running loop
 * depends on it.
 */
#include "framework/modal_loop.h"

#include "framework/window_object.h"

namespace {
ModalLoop* innermost = nullptr;
}

ModalLoop::ModalLoop(const WindowObject* owner) : owner(owner), outer(innermost) {
  innermost = this;
}

// Loops must end in reverse order of their construction.
ModalLoop::~ModalLoop() { innermost = outer; }

bool ModalLoop::RunsUnder(const WindowObject* object) {
  for (const ModalLoop* loop = innermost; loop != nullptr; loop = loop->outer) {
    for (const WindowObject* at = loop->owner; at != nullptr; at = at->Parent()) {
      if (at == object) return true;
    }
  }
  return false;
}
