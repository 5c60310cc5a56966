/*
 * Turns a side and a relative path into an authorized path and passes it to the matching function
 * of fs_commands. The methods that take a path go through resolvePath first and answer with
 * refused() when it yields nothing, so no file operation starts on an unauthorized path. The two
 * roots are the only state; just resetRoots changes them.
 */
#include "fs_bridge/fs_bridge.h"

#include <utility>

#include "fs_bridge/fs_commands.h"
#include "fs_bridge/fs_session.h"

namespace zt::fs {

namespace {

// One answer for every refusal: it does not say which rule the path broke, nor repeat the path.
Json refused() { return failure("Invalid or unauthorized path.", "PATH_REFUSED"); }

}  // namespace

FsBridge::FsBridge(std::filesystem::path left, std::filesystem::path right)
    : fsSessionLeft(std::move(left)), fsSessionRight(std::move(right)) {}

void FsBridge::resetRoots(std::filesystem::path left, std::filesystem::path right) {
  fsSessionLeft = std::move(left);
  fsSessionRight = std::move(right);
}

std::optional<AuthorizedPath> FsBridge::resolvePath(std::string_view side, std::string_view relativePath,
                                                    platform::LinkMode lastComponent) const {
  // Only the exact text "right" selects the right root; "Right" or an empty side gives the left
  // one.
  const std::filesystem::path& root = side == "right" ? fsSessionRight : fsSessionLeft;
  return authorizePath(root, relativePath, lastComponent);
}

Json FsBridge::session() const { return Json{{"session", sessionObject(fsSessionLeft, fsSessionRight)}}; }

// The id is used only on success, where readFile writes it into the finished reply.
std::variant<std::string, Json> FsBridge::read(const Json& id, std::string_view side, std::string_view path) const {
  std::optional<AuthorizedPath> resolved = resolvePath(side, path);
  if (!resolved) return refused();
  return readFile(id, *resolved);
}

Json FsBridge::write(std::string_view side, std::string_view path, std::string_view dataBase64) const {
  std::optional<AuthorizedPath> resolved = resolvePath(side, path);
  return resolved ? writeFile(*resolved, dataBase64) : refused();
}

Json FsBridge::list(std::string_view side, std::string_view path) const {
  std::optional<AuthorizedPath> resolved = resolvePath(side, path);
  return resolved ? listFolder(*resolved) : refused();
}

Json FsBridge::stat(std::string_view side, std::string_view path) const {
  std::optional<AuthorizedPath> resolved = resolvePath(side, path);
  return resolved ? statEntry(*resolved) : refused();
}

Json FsBridge::makeFolder(std::string_view side, std::string_view path) const {
  std::optional<AuthorizedPath> resolved = resolvePath(side, path);
  // The fs:: prefix is needed: inside the class the plain name means this method, which hides the
  // free function.
  return resolved ? fs::makeFolder(*resolved) : refused();
}

Json FsBridge::remove(std::string_view side, std::string_view path) const {
  // NoFollow must match the mode deleteEntry uses to locate the entry, so both steps concern the
  // link itself.
  std::optional<AuthorizedPath> resolved = resolvePath(side, path, platform::LinkMode::NoFollow);
  return resolved ? deleteEntry(*resolved) : refused();
}

Json FsBridge::compare(std::string_view path) const {
  std::optional<AuthorizedPath> left = resolvePath("left", path);
  std::optional<AuthorizedPath> right = resolvePath("right", path);
  // Both sides must be authorized; one refusal refuses the whole comparison.
  return left && right ? compareSides(*left, *right) : refused();
}

Json FsBridge::hash(std::string_view side, std::string_view path) const {
  std::optional<AuthorizedPath> resolved = resolvePath(side, path);
  return resolved ? hashEntry(*resolved) : refused();
}

}  // namespace zt::fs
