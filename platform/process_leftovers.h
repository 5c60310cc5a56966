// What a process killed in the middle of its work leaves behind, and its removal by a later
// process: the private temporary folders (see private_temp_dir.h) and the temporary files
// it was writing beside their targets. A file being written is recorded in a private folder
// of the writing process until it is renamed or removed; so a later start removes exactly
// those files, never one that merely has such a name. So that no moment of the writer's
// life leaves an unrecorded file, the name is recorded before the file is created (then
// the clean-up removes the file there only while it is empty), and the record is completed
// with the file's device and inode before its first byte (then it removes that very file).
// A record appears whole or not at all. Any thread.
#pragma once

#include <filesystem>
#include <utility>

#include "platform/file_descriptor.h"

namespace zt::platform {

// Records a file as this process's until the record dies. Recording is best effort:
// without a private folder nothing is recorded.
class LeftoverRecord {
 public:
  LeftoverRecord() = default;
  // Records the file `path`, already open as `descriptor`; a death just before this leaves
  // the file unrecorded, so files that must never be left behind use ahead() + identify().
  LeftoverRecord(const std::filesystem::path& path, int descriptor);
  // Records `path` before its file is created.
  static LeftoverRecord ahead(const std::filesystem::path& path);
  ~LeftoverRecord() { dismiss(); }
  LeftoverRecord(LeftoverRecord&& other) noexcept
      : recordPath(std::move(other.recordPath)), recordedPath(std::move(other.recordedPath)) {
    other.recordPath.clear();
  }
  LeftoverRecord& operator=(LeftoverRecord&& other) noexcept {
    if (this != &other) {
      dismiss();
      recordPath = std::move(other.recordPath);
      recordedPath = std::move(other.recordedPath);
      other.recordPath.clear();
    }
    return *this;
  }
  LeftoverRecord(const LeftoverRecord&) = delete;
  LeftoverRecord& operator=(const LeftoverRecord&) = delete;

  // Completes a record made ahead with the file now created at its path, open as
  // `descriptor`, before anything is written to it. Without a record, does nothing.
  void identify(int descriptor);
  // The file is no leftover any more (renamed into place or removed).
  void dismiss() noexcept;

 private:
  std::filesystem::path recordPath;
  std::filesystem::path recordedPath;  // absolute, kept from ahead() for identify()
};

// Removes the private folders of this user's processes that no longer run (their lock is
// free) under the temporary base, and first every file they had recorded that is still
// the very file recorded. Called once at start; answers how many folders were removed.
int removeLeftoversOfDeadProcesses();

}  // namespace zt::platform
