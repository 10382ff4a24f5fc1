#include "platform/disk.h"

namespace qv {

Replaced Disk::ReplaceFileAtomically(const std::string& path,
                                     std::string_view contents,
                                     const FileStamp& /*replaces*/,
                                     std::string* error) {
  return WriteFileAtomically(path, contents, error) ? Replaced::kPlaced
                                                    : Replaced::kFailed;
}

GroupWritten Disk::WriteFilesAtomically(const std::vector<FileWrite>& files) {
  GroupWritten result;
  for (const FileWrite& file : files) {
    std::string why;
    const Replaced done =
        file.replaces
            ? ReplaceFileAtomically(file.path, file.contents, *file.replaces,
                                    &why)
            : (WriteFileAtomically(file.path, file.contents, &why)
                   ? Replaced::kPlaced
                   : Replaced::kFailed);
    if (done == Replaced::kFailed) {
      result.failed = true;
      result.failed_index = result.placed;
      result.error = file.path + ": " + why;
      break;
    }
    if (done == Replaced::kChanged) result.changed.push_back(result.placed);
    ++result.placed;
  }
  return result;
}

}  // namespace qv
