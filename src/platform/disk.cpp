/*
 * Fallbacks for a disk that offers only the basic operations. Replacing and removing go ahead
 * without a look at the stamp, so kChanged never comes from these versions. The group write goes
 * through the virtual single-file calls, so a disk that overrides those gets its own behaviour
 * here too.
 */
#include "platform/disk.h"

namespace qv {

Replaced Disk::ReplaceFileAtomically(const std::string& path,
                                     std::string_view contents,
                                     const FileStamp& /*replaces*/,
                                     std::string* error) {
  return WriteFileAtomically(path, contents, error) ? Replaced::kPlaced
                                                    : Replaced::kFailed;
}

Replaced Disk::RemoveUnchangedFile(const std::string& path,
                                   const FileStamp& /*removes*/,
                                   std::string* error) {
  return RemoveFile(path, error) ? Replaced::kPlaced : Replaced::kFailed;
}

GroupWritten Disk::WriteFilesAtomically(const std::vector<FileWrite>& files) {
  GroupWritten result;
  for (const FileWrite& file : files) {
    std::string why;
    const Replaced done =
        file.replaces ? ReplaceFileAtomically(file.path, file.contents,
                                              *file.replaces, &why)
                      : (WriteFileAtomically(file.path, file.contents, &why)
                             ? Replaced::kPlaced
                             : Replaced::kFailed);
    if (done == Replaced::kFailed) {
      result.failed = true;
      // The count of files done is also this file's index: when the third of five fails, placed
      // and failed_index are both 2, and the last two are not tried.
      result.failed_index = result.placed;
      result.error = file.path + ": " + why;
      break;
    }
    // A changed file counts as done too, so its index is noted before the count goes up.
    if (done == Replaced::kChanged) result.changed.push_back(result.placed);
    ++result.placed;
  }
  return result;
}

// A disk that cannot tell a file's stamp or keep folders of its own has no
// place for files the tool keeps for itself.
bool Disk::StampOfFile(const std::string& /*path*/, FileStamp* /*stamp*/,
                       std::string* error) {
  *error = "not supported on this disk";
  return false;
}

bool Disk::SameFolder(const std::string& a, const std::string& b) {
  if (!FolderExists(a) || !FolderExists(b)) return false;
  if (a == b) return true;
  FileStamp first;
  FileStamp second;
  std::string error;
  if (!StampOfFile(a, &first, &error) || !StampOfFile(b, &second, &error)) {
    return false;
  }
  // An id of 0 is taken as unknown, so two folders without one are not held to be the same.
  return first.id != 0 && first.volume == second.volume &&
         first.id == second.id;
}

bool Disk::MakeOwnFolder(const std::string& /*path*/, std::string* error) {
  *error = "not supported on this disk";
  return false;
}

std::vector<std::pair<std::string, FileStamp>> Disk::FilesIn(
    const std::string& /*folder*/) {
  return {};
}

}  // namespace qv
