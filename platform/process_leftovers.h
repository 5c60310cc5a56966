// What a process killed in the middle of its work leaves behind, and its removal by a later
// process: the private temporary folders (see private_temp_dir.h) and the temporary files
// it was writing beside their targets. A file being written is recorded, with its device
// and inode, in a private folder of the writing process until it is renamed or removed;
// so a later start removes exactly those files, never one that merely has such a name.
// Any thread.
#pragma once

#include <filesystem>
#include <utility>

#include "platform/file_descriptor.h"

namespace zt::platform {

// Records the file `path`, open as `descriptor`, as this process's until the record dies.
// Recording is best effort: without a private folder nothing is recorded.
class LeftoverRecord {
 public:
  LeftoverRecord() = default;
  LeftoverRecord(const std::filesystem::path& path, int descriptor);
  ~LeftoverRecord() { dismiss(); }
  LeftoverRecord(LeftoverRecord&& other) noexcept : recordPath(std::move(other.recordPath)) { other.recordPath.clear(); }
  LeftoverRecord& operator=(LeftoverRecord&& other) noexcept {
    if (this != &other) {
      dismiss();
      recordPath = std::move(other.recordPath);
      other.recordPath.clear();
    }
    return *this;
  }
  LeftoverRecord(const LeftoverRecord&) = delete;
  LeftoverRecord& operator=(const LeftoverRecord&) = delete;

  // The file is no leftover any more (renamed into place or removed).
  void dismiss() noexcept;

 private:
  std::filesystem::path recordPath;
};

// Removes the private folders of this user's processes that no longer run (their lock is
// free) under the temporary base, and first every file they had recorded that is still
// the very file recorded. Called once at start; answers how many folders were removed.
int removeLeftoversOfDeadProcesses();

}  // namespace zt::platform
