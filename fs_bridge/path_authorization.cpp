#include "fs_bridge/path_authorization.h"

#include <cerrno>
#include <string>

#include "platform/root_folder.h"
#include "protocol/protocol.h"

namespace zt::fs {

namespace {

bool isSeparator(char character) { return character == '/' || character == '\\'; }

bool isAsciiLetter(char character) {
  return (character >= 'A' && character <= 'Z') || (character >= 'a' && character <= 'z');
}

}  // namespace

bool isPlainRelativePath(std::string_view relative) {
  if (relative.empty()) return true;
  if (isSeparator(relative.front())) return false;  // rooted, or a network prefix "\\server"
  if (relative.size() >= 2 && isAsciiLetter(relative[0]) && relative[1] == ':') return false;  // "C:", "D:notes.txt"
  std::size_t start = 0;
  while (start <= relative.size()) {
    std::size_t end = start;
    while (end < relative.size() && !isSeparator(relative[end])) ++end;
    if (relative.substr(start, end - start) == "..") return false;
    start = end + 1;
  }
  return true;
}

std::optional<AuthorizedPath> authorizePath(const std::filesystem::path& root, std::string_view relative,
                                            platform::LinkMode lastComponent) {
  if (root.empty()) return std::nullopt;
  // A NUL would silently cut the path short at the system call.
  if (relative.find('\0') != std::string_view::npos) return std::nullopt;
  if (!isPlainRelativePath(relative)) return std::nullopt;

  AuthorizedPath authorized;
  authorized.root = root;
  authorized.lastComponent = lastComponent;
  if (relative.empty()) {
    // The root itself is what the user launched, reached by its own path.
    authorized.fullPath = root;
    return authorized;
  }

  // Both separators mean the same on the page's side; the file system only knows "/".
  std::string joined = repairUtf8(relative);
  for (char& character : joined)
    if (character == '\\') character = '/';
  authorized.fullPath = root / joined;  // adds a separator only when the root lacks one
  authorized.relative = std::move(joined);

  // A path that leaves the root (a link out, a loop) is refused here; one that does not
  // exist yet, in part or whole, is for the command to create or to fail on.
  int error = 0;
  platform::RootFolder folder = platform::RootFolder::open(root, error);
  if (!folder.isOpen()) return authorized;  // no folder to leave: the command fails on its own
  if (!folder.locate(authorized.relative, lastComponent, false, error) && (error == EXDEV || error == ELOOP))
    return std::nullopt;
  return authorized;
}

}  // namespace zt::fs
