/*
 * Turns an open folder descriptor into a list of entries, so a plain path and a path beneath a
 * root differ only in how the folder is opened. Attributes are looked up relative to that
 * descriptor, so they come from the folder being read even if its path is renamed meanwhile.
 */
#include "platform/directory_listing.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cstring>
#include <memory>

#include "platform/file_descriptor.h"

namespace zt::platform {

namespace {

struct DirectoryCloser {
  void operator()(DIR* directory) const { ::closedir(directory); }
};

std::vector<DirectoryEntry> listOpenFolder(FileDescriptor descriptor) {
  std::vector<DirectoryEntry> entries;
  if (!descriptor.isOpen()) return entries;
  std::unique_ptr<DIR, DirectoryCloser> directory(::fdopendir(descriptor.get()));
  if (!directory) return entries;
  // Given up only once fdopendir has succeeded; on the early return above, the descriptor still
  // has its owner.
  int folderDescriptor = descriptor.release();  // closedir closes it from here on

  while (const dirent* record = ::readdir(directory.get())) {
    if (std::strcmp(record->d_name, ".") == 0 || std::strcmp(record->d_name, "..") == 0) continue;
    DirectoryEntry entry;
    entry.name = record->d_name;
    struct stat status {};
    // An entry removed since readdir returned it fails here and stays listed with default
    // attributes.
    if (::fstatat(folderDescriptor, record->d_name, &status, AT_SYMLINK_NOFOLLOW) == 0) entry.ownStatus = fromStat(status);
    entry.symbolicLink = entry.ownStatus.symbolicLink;
    if (!entry.symbolicLink) {
      entry.status = entry.ownStatus;
    } else if (::fstatat(folderDescriptor, record->d_name, &status, 0) == 0) {
      entry.status = fromStat(status);
    }
    entries.push_back(std::move(entry));
  }
  return entries;
}

}  // namespace

std::vector<DirectoryEntry> listDirectory(const std::filesystem::path& folder) {
  return listOpenFolder(FileDescriptor(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)));
}

std::vector<DirectoryEntry> listDirectoryBeneath(const RootFolder& root, std::string_view relative) {
  int error = 0;
  return listOpenFolder(root.openBeneath(relative, O_RDONLY | O_DIRECTORY, LinkMode::Follow, error));
}

}  // namespace zt::platform
