#include "platform/path_resolution.h"

#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <system_error>
#include <vector>

namespace zt::platform {

namespace {

// The kernel's own bound on links followed while resolving one path.
constexpr int kMaxLinksFollowed = 40;

// Appends the components of `path` so that the first one is popped first.
void pushComponents(const std::filesystem::path& path, std::vector<std::string>& pending) {
  std::vector<std::string> parts;
  for (const auto& part : path.relative_path()) parts.push_back(part.string());
  pending.insert(pending.end(), parts.rbegin(), parts.rend());
}

std::optional<std::string> readLink(const std::string& linkPath, std::size_t sizeHint) {
  std::string target(sizeHint + 1, '\0');
  for (;;) {
    ssize_t length = ::readlink(linkPath.c_str(), target.data(), target.size());
    if (length < 0) return std::nullopt;
    if (static_cast<std::size_t>(length) < target.size()) {
      target.resize(static_cast<std::size_t>(length));
      return target;
    }
    target.resize(target.size() * 2);  // the link changed size since lstat
  }
}

}  // namespace

std::optional<std::filesystem::path> resolveSymbolicLinks(const std::filesystem::path& path, LinkMode lastComponent) {
  std::filesystem::path absolute = path;
  if (!absolute.is_absolute()) {
    std::error_code error;
    absolute = std::filesystem::current_path(error) / path;
    if (error) return std::nullopt;
  }

  std::vector<std::string> pending;
  pushComponents(absolute, pending);
  std::string resolved;                   // "" stands for "/"; otherwise "/a/b"
  std::vector<std::size_t> parentLengths;  // length of `resolved` before each component
  bool missing = false;                    // once a component is absent, the rest is kept as written
  int linksFollowed = 0;

  while (!pending.empty()) {
    std::string component = std::move(pending.back());
    pending.pop_back();
    if (component.empty() || component == ".") continue;
    if (component == "..") {
      if (!parentLengths.empty()) {
        resolved.resize(parentLengths.back());
        parentLengths.pop_back();
      }
      continue;
    }
    parentLengths.push_back(resolved.size());
    resolved += '/';
    resolved += component;
    if (missing) continue;
    struct stat status {};
    if (::lstat(resolved.c_str(), &status) != 0) {
      missing = true;
      continue;
    }
    if (!S_ISLNK(status.st_mode) || (pending.empty() && lastComponent == LinkMode::NoFollow)) continue;
    if (++linksFollowed > kMaxLinksFollowed) return std::nullopt;
    std::optional<std::string> target = readLink(resolved, static_cast<std::size_t>(status.st_size));
    if (!target || target->empty()) return std::nullopt;
    resolved.resize(parentLengths.back());  // the link's own name gives way to its target
    parentLengths.pop_back();
    std::filesystem::path targetPath(*target);
    if (targetPath.is_absolute()) {
      resolved.clear();
      parentLengths.clear();
    }
    pushComponents(targetPath, pending);
  }
  return std::filesystem::path(resolved.empty() ? "/" : resolved);
}

bool isSameOrInside(const std::filesystem::path& path, const std::filesystem::path& folder) {
  const std::string& pathText = path.native();
  const std::string& folderText = folder.native();
  if (folderText == "/") return pathText.starts_with('/');
  if (!pathText.starts_with(folderText)) return false;
  return pathText.size() == folderText.size() || pathText[folderText.size()] == '/';
}

}  // namespace zt::platform
