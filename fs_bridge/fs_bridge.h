// The file-system bridge: the fs.* commands, confined to the two launch roots. Owned by the
// host's request road and called only on its worker thread, one request at a time; no
// request changes the roots. Each command takes its typed arguments and returns its result
// object or a failure (fs_commands.h); a path that is not authorized is refused with the
// code "PATH_REFUSED". Nothing is thrown for an expected failure.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "fs_bridge/path_authorization.h"
#include "platform/file_stat.h"
#include "protocol/protocol.h"

namespace zt::fs {

class FsBridge {
 public:
  FsBridge(std::filesystem::path left, std::filesystem::path right);

  // A side is "left" or "right" ("right" exactly selects the right root, anything else the
  // left); a path is relative to that side's root.
  Json session() const;                                                        // fs.session
  std::variant<std::string, Json> read(const Json& id, std::string_view side,
                                       std::string_view path) const;           // fs.read
  Json write(std::string_view side, std::string_view path, std::string_view dataBase64) const;  // fs.write
  Json list(std::string_view side, std::string_view path) const;               // fs.list
  Json stat(std::string_view side, std::string_view path) const;               // fs.stat
  Json makeFolder(std::string_view side, std::string_view path) const;         // fs.mkdir
  // A link named last is itself moved to the trash, not what it points to.
  Json remove(std::string_view side, std::string_view path) const;             // fs.delete
  Json compare(std::string_view path) const;                                   // fs.compare: the path on both sides
  // A digest of the file's bytes, so that files under other names can be matched.
  Json hash(std::string_view side, std::string_view path) const;               // fs.hash

  // The root of `side` joined with `relativePath`, or nothing when the path is not
  // authorized.
  std::optional<AuthorizedPath> resolvePath(std::string_view side, std::string_view relativePath,
                                            platform::LinkMode lastComponent = platform::LinkMode::Follow) const;

  // Replaces both roots. Worker thread only, between requests. No page request reaches
  // this: the host calls it for paths the user picked in its own native dialogs.
  void resetRoots(std::filesystem::path left, std::filesystem::path right);

 private:
  std::filesystem::path fsSessionLeft;
  std::filesystem::path fsSessionRight;
};

}  // namespace zt::fs
