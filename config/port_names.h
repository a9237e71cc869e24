// PortNameList: the COM port names Windows has registered, in natural
// order (COM2 before COM10) and without duplicates.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// Shorter names first; names of one length by their bytes, unsigned, from
// the first (case matters). Negative, 0 or positive, as strcmp.
int ComparePortNames(const char* a, const char* b);

class PortNameList {
 public:
  // The longest port name the tool takes, and how many names the list holds.
  static constexpr size_t kMaxNameLength = 7;
  static constexpr size_t kMaxNames = 16380;

  PortNameList() = default;

  // Inserts a copy of `name` in its place; an equal name already listed, or
  // a full list, drops it.
  void Insert(const char* name);
  // The serial ports registered under HKEY_LOCAL_MACHINE
  // "hardware\devicemap\serialcomm" (Win32 only).
  void FillFromRegistry();

  size_t Count() const { return names.size(); }
  const char* At(size_t index) const { return names[index].c_str(); }
  // The index of `name` (exactly, case and all); kNotListed when it is not.
  static constexpr size_t kNotListed = size_t(-1);
  size_t Find(const char* name) const;

  bool operator==(const PortNameList& other) const { return names == other.names; }
  bool operator!=(const PortNameList& other) const { return names != other.names; }

 private:
  // Where `name` is, or would go; `found` says which.
  size_t Place(const char* name, bool& found) const;

  std::vector<std::string> names;
};
