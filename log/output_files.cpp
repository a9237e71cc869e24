#include "log/output_files.h"

#include "platform/file_identity.h"

namespace {

const char* KindText(FileKind kind) {
  switch (kind) {
    case FileKind::kAbsent: break;
    case FileKind::kRegular: return "a regular file";
    case FileKind::kFolder: return "a folder";
    case FileKind::kFifo: return "a FIFO";
    case FileKind::kCharDevice: return "a device";
    case FileKind::kOther: return "a block device or a socket";
  }
  return "not there";
}

// Appending to a FIFO or a device is a use of it; replacing one never is.
bool Takes(OutputUse use, FileKind kind) {
  switch (kind) {
    case FileKind::kAbsent:
    case FileKind::kRegular: return true;
    case FileKind::kFifo:
    case FileKind::kCharDevice: return use == OutputUse::kAppended;
    case FileKind::kFolder:
    case FileKind::kOther: break;
  }
  return false;
}

const char* RotationUnit(LogRotation rotation) {
  return rotation == LogRotation::kHour ? "hour" : "day";
}

enum class Overlap { kNone, kSame, kRotated };

// An output with the file it writes now (of a rotated log, the current
// hour's or day's).
struct Output {
  const OutputFile& file;
  std::string current;
  FileIdentity identity;
};

// Whether writing `output` writes the file at `path` too: the same file
// now, or for a rotated log a file of another hour or day beside it.
Overlap OverlapOf(const Output& output, const std::string& path, const FileIdentity& identity) {
  const LogRotation rotation = output.file.rotation;
  const bool same = output.identity == identity;
  if (rotation == LogRotation::kNone) return same ? Overlap::kSame : Overlap::kNone;
  if (same) return Overlap::kRotated;
  const PlaceOfFile log = PlaceOf(output.file.path), other = PlaceOf(path);
  return log.folder == other.folder && IsRotatedName(log.name, rotation, other.name)
             ? Overlap::kRotated
             : Overlap::kNone;
}

// "--status ./same.csv", or "--status" alone when the other spells the
// path the same way.
std::string Named(const std::string& label, const std::string& path, const std::string& other) {
  return path == other ? label : label + " " + path;
}

std::string RotatedText(const std::string& what, const OutputFile& log) {
  return what + " is one of the files of " + log.label + " " + log.path + ", a new one each " +
         RotationUnit(log.rotation);
}

}  // namespace

bool CheckFiles(const std::vector<InputFile>& inputs, const std::vector<OutputFile>& outputs,
                std::chrono::system_clock::time_point now, std::string& error) {
  std::vector<Output> files;
  for (const OutputFile& file : outputs) {
    const std::string current = LocalRotatedPath(file.path, file.rotation, now);
    const FileIdentity identity = IdentityOf(current);
    if (!Takes(file.use, identity.kind)) {
      error =
          file.label + " " + current + " is " + KindText(identity.kind) + ", not " +
          (file.use == OutputUse::kAppended ? "a file to append to" : "a regular file to replace") +
          file.advice;
      return false;
    }
    files.push_back({file, current, identity});
  }
  for (const Output& output : files) {
    const OutputFile& file = output.file;
    for (const InputFile& input : inputs) {
      const Overlap overlap = OverlapOf(output, input.path, IdentityOf(input.path));
      if (overlap == Overlap::kNone) continue;
      error = overlap == Overlap::kRotated
                  ? RotatedText(input.label + " " + input.path, file)
                  : Named(file.label, output.current, input.path) + " would " +
                        (file.use == OutputUse::kAppended ? "append to " : "replace ") +
                        input.label + " " + input.path;
      error += file.advice;
      return false;
    }
  }
  for (size_t i = 0; i < files.size(); ++i) {
    for (size_t j = i + 1; j < files.size(); ++j) {
      const Output &first = files[i], &later = files[j];
      Overlap overlap = OverlapOf(first, later.current, later.identity);
      const Output* log = &first;
      if (overlap == Overlap::kNone) {
        overlap = OverlapOf(later, first.current, first.identity);
        log = &later;
      }
      if (overlap == Overlap::kNone) continue;
      const Output& other = log == &first ? later : first;
      error = overlap == Overlap::kRotated
                  ? RotatedText(other.file.label + " " + other.current, log->file)
                  : Named(later.file.label, later.current, first.current) + " and " +
                        Named(first.file.label, first.current, later.current) +
                        " name the same file";
      error += later.file.advice;
      return false;
    }
  }
  return true;
}
