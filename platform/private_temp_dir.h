// A folder private to this process under the system temporary directory (created with
// mode 0700, so no other local user can plant files or links in it). The owner holds it
// by value; the folder and all it contains are removed when the owner is destroyed.
// While it exists the process holds a lock on "<folder>/.zt_lock", so a later process can
// tell the folder of one that died (removeLeftoversOfDeadProcesses) from a live one.
// Not thread-safe: one owner thread. Failures are returned as error texts.
#pragma once

#include <filesystem>
#include <string>

#include "platform/file_descriptor.h"

namespace zt::platform {

class PrivateTempDir {
 public:
  PrivateTempDir() = default;  // no folder until ensure() is called
  ~PrivateTempDir();
  PrivateTempDir(PrivateTempDir&& other) noexcept;
  PrivateTempDir& operator=(PrivateTempDir&& other) noexcept;
  PrivateTempDir(const PrivateTempDir&) = delete;
  PrivateTempDir& operator=(const PrivateTempDir&) = delete;

  // Creates the folder on first use ("zt_" + random suffix, mode 0700) and returns its
  // path; returns an empty path and sets `error` when it cannot be created.
  std::filesystem::path ensure(std::string& error);

  // The folder, or an empty path while none exists.
  const std::filesystem::path& path() const { return folder; }

  // Removes the folder and everything in it now; ensure() makes a fresh one afterwards.
  void remove() noexcept;

 private:
  // Makes and locks a new folder, the system's own part of ensure().
  std::filesystem::path create(std::string& error);

  std::filesystem::path folder;
  FileDescriptor lock;  // holds the folder's lock while it exists
};

// The name of the lock file inside every private folder, and its name while it is made.
inline constexpr const char* kPrivateFolderLock = ".zt_lock";
inline constexpr const char* kUnnamedPrivateFolderLock = ".zt_lock_new";
// "zt_" and the six characters mkdtemp picks.
inline constexpr std::size_t kPrivateFolderNameLength = 9;

// The folder the private folders are made in: the system temporary directory ($TMPDIR
// first), else the working folder.
std::filesystem::path temporaryBase();

// Makes `folder` this process's temporary directory (TMPDIR, read by the private folders
// above and by SQLite), so that one removal takes every temporary file of the process.
// Call before other threads start: the environment is not thread-safe. Returns false and
// sets `error` on failure.
bool useTemporaryDirectory(const std::filesystem::path& folder, std::string& error);

}  // namespace zt::platform
