#include "platform/disk.h"

namespace qv {

GroupWritten Disk::WriteFilesAtomically(const std::vector<FileWrite>& files) {
  GroupWritten result;
  for (const FileWrite& file : files) {
    std::string why;
    if (!WriteFileAtomically(file.path, file.contents, &why)) {
      result.failed = true;
      result.failed_index = result.placed;
      result.error = file.path + ": " + why;
      break;
    }
    ++result.placed;
  }
  return result;
}

}  // namespace qv
