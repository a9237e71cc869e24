// Whether two paths name one file, whatever their spelling ("./keep.csv",
// an absolute path, a symbolic or a hard link): a file that exists is
// known by its device and inode (on Windows its volume's serial number and
// its file index), one not yet made by the folder it would be made in and
// its name as that folder's file system compares names. Symbolic links are
// followed, as opening the file follows them.
#pragma once

#include <cstdint>
#include <string>

enum class FileKind {
  kAbsent,      // nothing there yet
  kRegular,     // a file
  kFolder,      // a directory
  kFifo,        // a named pipe
  kCharDevice,  // a terminal, /dev/null, a serial port; NUL or CON on Windows
  kOther,       // a block device, a socket
};

struct FileIdentity {
  FileKind kind = FileKind::kAbsent;
  // Of the file; of the nearest folder that exists, for a path not made yet.
  uint64_t volume = 0, index = 0;
  // A path not made yet: the rest of it below that folder, folded as the
  // file system compares names. A device without an index: its full name.
  std::string rest;
  bool operator==(const FileIdentity&) const = default;
};

// What `path` names now. A path the system will not look into (a folder
// without permission) is known by its spelling alone: its use fails later,
// with the system's reason.
FileIdentity IdentityOf(const std::string& path);

// The folder `path` is in, and its name there, folded as above; for the
// names of a rotated log's files.
struct PlaceOfFile {
  FileIdentity folder;
  std::string name;
};
PlaceOfFile PlaceOf(const std::string& path);
