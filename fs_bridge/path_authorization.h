// The boundary between the pages and the user's disk: turns a root and a page-supplied
// relative path into the path an fs.* command may touch, or refuses it. A path is
// refused when it is not plainly relative (rooted, drive or network prefix), climbs with
// "..", holds a NUL byte, or - with every symbolic link followed - would land outside the
// root. The commands then reach the path again from a descriptor of the root
// (platform/root_folder.h), so a folder swapped for a link after this check gets them an
// error, never an entry outside. Caller's thread; no exception.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/file_stat.h"

namespace zt::fs {

struct AuthorizedPath {
  std::filesystem::path root;      // the launch root as given
  std::string relative;            // "/"-separated below the root; "" for the root itself
  std::filesystem::path fullPath;  // root joined with the relative path, as the page named it
  platform::LinkMode lastComponent = platform::LinkMode::Follow;
};

// True when `relative` has no root name, no root directory and no ".." component, with
// "/" and the backslash both counting as separators. The empty path qualifies.
bool isPlainRelativePath(std::string_view relative);

// With LinkMode::NoFollow a link named by the last component is the target itself (it is
// inside the root even when it points elsewhere), as a delete needs.
std::optional<AuthorizedPath> authorizePath(const std::filesystem::path& root, std::string_view relative,
                                            platform::LinkMode lastComponent = platform::LinkMode::Follow);

}  // namespace zt::fs
