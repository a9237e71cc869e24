// OwningList: an ordered list of owned objects with a fixed capacity, as the
// run time's collections are. A position outside the list and an item added
// to a full list are programming errors (run-time errors 213 and 214).
#pragma once

#include <cstddef>

#include "runtime/run_time_error.h"

template <typename T, size_t kCapacity>
class OwningList {
 public:
  OwningList() = default;
  // Destroys the items in position order.
  ~OwningList() {
    for (size_t i = 0; i < count; ++i)
      delete items[i];
  }
  OwningList(const OwningList&) = delete;
  OwningList& operator=(const OwningList&) = delete;

  size_t Count() const { return count; }

  [[gnu::noinline]] void Append(T* item) {
    if (count == kCapacity) RUN_TIME_ERROR(run_time_error::kListFull);
    items[count++] = item;
  }

  [[gnu::noinline]] T* At(ptrdiff_t position) const {
    if (position < 0 || size_t(position) >= count) RUN_TIME_ERROR(run_time_error::kListIndex);
    return items[position];
  }

  template <typename Action>
  void ForEach(Action action) const {
    for (size_t i = 0; i < count; ++i)
      action(items[i]);
  }

 private:
  T* items[kCapacity] = {};
  size_t count = 0;
};
