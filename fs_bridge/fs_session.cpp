/*
 * Describes the two launch roots as JSON, settling one folders-or-files verdict for the pair
 * first, since that verdict also decides how both sides are reported.
 */
#include "fs_bridge/fs_session.h"

#include "platform/file_stat.h"

namespace zt::fs {

namespace {

Json sideObject(const std::filesystem::path& root, bool folders) {
  platform::FileStat status = platform::statPath(root);
  // Only a regular file in a "files" session has a size; a folder paired with a file reports 0.
  std::uint64_t size = folders || !status.regular ? 0 : status.size;
  return Json{{"name", root.filename().string()}, {"path", root.string()}, {"size", size}};
}

}  // namespace

Json sessionObject(const std::filesystem::path& left, const std::filesystem::path& right) {
  if (left.empty() || right.empty()) return nullptr;
  bool folders = platform::statPath(left).directory && platform::statPath(right).directory;
  return Json{{"version", "1.0.0"},
              {"kind", folders ? "folders" : "files"},
              {"tool", "code"},
              {"left", sideObject(left, folders)},
              {"right", sideObject(right, folders)}};
}

}  // namespace zt::fs
