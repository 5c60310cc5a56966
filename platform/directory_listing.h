// Enumerates one folder for the file bridge. Entries come in the order the file system
// delivers them, without "." and "..", each with its attributes read once. Caller's
// thread; a folder that cannot be opened gives an empty list, and a read error part-way
// ends the list where it stopped.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_stat.h"
#include "platform/root_folder.h"

namespace zt::platform {

struct DirectoryEntry {
  std::string name;
  FileStat status;             // links followed; exists == false for a dangling link
  FileStat ownStatus;          // the entry itself (links not followed)
  bool symbolicLink = false;
};

std::vector<DirectoryEntry> listDirectory(const std::filesystem::path& folder);
// The same for the folder `relative` names beneath `root` (see root_folder.h).
std::vector<DirectoryEntry> listDirectoryBeneath(const RootFolder& root, std::string_view relative);

}  // namespace zt::platform
