// A folder held open as a root, and the paths opened beneath it, so that nothing reached
// lies outside the root whatever a racing process does to the folders in between. Paths
// are resolved from the root's descriptor by the kernel (openat2 with RESOLVE_BENEATH) or,
// where the kernel lacks it, component by component with O_NOFOLLOW | O_DIRECTORY, this
// code following each link itself only while it stays beneath. Links that stay inside
// work as before; a race gets an error, never an escape. Failures are errno values: EXDEV
// for a path that would leave the root. Move-only; any thread.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/file_descriptor.h"
#include "platform/file_stat.h"

namespace zt::platform {

class RootFolder {
 public:
  // Opens the folder `path` (links followed: the root is what the user chose). Not open
  // on failure, with `error` set.
  static RootFolder open(const std::filesystem::path& path, int& error);

  bool isOpen() const { return descriptor.isOpen(); }

  // Opens `relative` ("/"-separated, without "..": the caller refuses those; "" is invalid)
  // with `flags` (O_RDONLY, O_DIRECTORY, O_PATH...). Links are followed beneath the root,
  // the last component's too unless `last` is NoFollow (O_PATH then opens the link itself).
  FileDescriptor openBeneath(std::string_view relative, int flags, LinkMode last, int& error) const;

  // The folder that holds the entry `relative` names, and the entry's name in it, for
  // creating, replacing, renaming or removing it. Links in the last component are followed
  // beneath the root unless `last` is NoFollow; a missing entry is fine. With
  // `createFolders` the missing folders on the way are made beneath the root.
  struct Entry {
    FileDescriptor folder;  // opened for reading where allowed, else as a path
    std::string name;
  };
  std::optional<Entry> locate(std::string_view relative, LinkMode last, bool createFolders, int& error) const;

  // The attributes of what `relative` names, links followed beneath the root unless `last`
  // is NoFollow; exists == false when nothing is there or the path would leave the root.
  FileStat statBeneath(std::string_view relative, LinkMode last) const;

  // Makes the folder `relative` names and every missing one on the way; an existing folder
  // is success. False with `error` set otherwise.
  bool makeFolders(std::string_view relative, int& error) const;

 private:
  FileDescriptor descriptor;    // O_PATH | O_DIRECTORY
  std::filesystem::path real;   // where the root is now, for links written as absolute paths
};

// Tests only: resolve by walking the components even where the kernel could resolve.
void forceComponentWalk(bool force);

}  // namespace zt::platform
