#include "fs_bridge/path_authorization.h"

#include <string>

#include "protocol/protocol.h"
#include "platform/path_resolution.h"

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

  std::optional<std::filesystem::path> resolvedRoot = platform::resolveSymbolicLinks(root);
  if (!resolvedRoot) return std::nullopt;

  AuthorizedPath authorized;
  authorized.root = root;
  authorized.resolvedRoot = *resolvedRoot;
  if (relative.empty()) {
    // The root itself is what the user launched; only a delete keeps a launched link as is.
    authorized.fullPath = root;
    std::optional<std::filesystem::path> target = platform::resolveSymbolicLinks(root, lastComponent);
    if (!target) return std::nullopt;
    authorized.target = *target;
    return authorized;
  }

  // Both separators mean the same on the page's side; the file system only knows "/".
  std::string joined = repairUtf8(relative);
  for (char& character : joined)
    if (character == '\\') character = '/';
  authorized.fullPath = root / joined;  // adds a separator only when the root lacks one

  std::optional<std::filesystem::path> target = platform::resolveSymbolicLinks(authorized.fullPath, lastComponent);
  if (!target || !platform::isSameOrInside(*target, authorized.resolvedRoot)) return std::nullopt;
  authorized.target = *target;
  return authorized;
}

}  // namespace zt::fs
