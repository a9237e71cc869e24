// Files on Win32 are known by the serial number of their volume and their
// file index (GetFileInformationByHandle), through every reparse point;
// names are compared as NTFS and FAT compare them, without case. Paths are
// UTF-8 in the program and UTF-16 at the system's calls.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <cwchar>
#include <vector>

#include "platform/file_identity.h"
#include "platform/file_text_win32.h"

namespace {

constexpr wchar_t kSeparators[] = L"\\/";

// `path` with the case of its letters folded, as UTF-8.
std::string Folded(std::wstring path) {
  if (!path.empty()) CharUpperBuffW(&path[0], DWORD(path.size()));
  return Utf8OfWide(path);
}

// The full path, with ".\", "..", "/" and trailing dots resolved as the
// system resolves them when it opens the file.
std::wstring FullPath(const std::wstring& path) {
  const DWORD size = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  if (size == 0) return path;
  std::vector<wchar_t> full(size);
  const DWORD length = GetFullPathNameW(path.c_str(), size, full.data(), nullptr);
  if (length == 0 || length >= size) return path;
  return std::wstring(full.data(), length);
}

FileIdentity Spelled(const std::wstring& path) {
  return {FileKind::kAbsent, 0, 0, Folded(FullPath(path))};
}

// The folder part of a full path and its last name; the root keeps its
// separator ("C:\"), and has no folder of its own.
void Split(const std::wstring& full, std::wstring& folder, std::wstring& name) {
  std::wstring trimmed = full;
  while (!trimmed.empty() && std::wcschr(kSeparators, trimmed.back()) != nullptr)
    trimmed.pop_back();
  const size_t separator = trimmed.find_last_of(kSeparators);
  if (separator == std::wstring::npos) {
    folder.clear();
    name.clear();
    return;
  }
  folder = trimmed.substr(0, separator);
  if (folder.find_first_of(kSeparators) == std::wstring::npos) folder += L'\\';
  name = trimmed.substr(separator + 1);
}

// What an open handle is; false when the system does not say.
bool Look(HANDLE handle, const std::wstring& path, FileIdentity& identity) {
  switch (GetFileType(handle)) {
    case FILE_TYPE_CHAR:
      identity = {FileKind::kCharDevice, 0, 0, Folded(FullPath(path))};
      return true;
    case FILE_TYPE_PIPE: identity = {FileKind::kFifo, 0, 0, Folded(FullPath(path))}; return true;
    case FILE_TYPE_DISK: break;
    default: identity = {FileKind::kOther, 0, 0, Folded(FullPath(path))}; return true;
  }
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(handle, &info)) return false;
  identity.kind =
      (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? FileKind::kFolder : FileKind::kRegular;
  identity.volume = info.dwVolumeSerialNumber;
  identity.index = (uint64_t(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  identity.rest.clear();
  return true;
}

bool IsMissing(DWORD code) { return code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND; }

FileIdentity IdentityOfWide(const std::wstring& path) {
  // No access asked for: enough to query a file, a folder (with backup
  // semantics) or a device, whoever holds it open.
  const HANDLE handle =
      CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle != INVALID_HANDLE_VALUE) {
    FileIdentity identity;
    const bool looked = Look(handle, path, identity);
    CloseHandle(handle);
    return looked ? identity : Spelled(path);
  }
  if (!IsMissing(GetLastError())) return Spelled(path);
  std::wstring folder, name;
  Split(FullPath(path), folder, name);
  if (name.empty()) return Spelled(path);
  FileIdentity identity = IdentityOfWide(folder);
  if (identity.kind != FileKind::kFolder && identity.kind != FileKind::kAbsent)
    return Spelled(path);
  identity.kind = FileKind::kAbsent;
  identity.rest = identity.rest.empty() ? Folded(name) : identity.rest + "\\" + Folded(name);
  return identity;
}

}  // namespace

FileIdentity IdentityOf(const std::string& path) { return IdentityOfWide(WideText(path)); }

PlaceOfFile PlaceOf(const std::string& path) {
  std::wstring folder, name;
  Split(FullPath(WideText(path)), folder, name);
  return {IdentityOfWide(folder), Folded(name)};
}
