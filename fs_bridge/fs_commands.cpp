#include "fs_bridge/fs_commands.h"

#include <limits>
#include <new>
#include <string>

#include "fs_bridge/base64.h"
#include "fs_bridge/file_compare.h"
#include "platform/atomic_replace.h"
#include "platform/directory_creation.h"
#include "platform/directory_listing.h"
#include "platform/file_stat.h"
#include "platform/path_resolution.h"
#include "platform/readable_file.h"
#include "platform/trash.h"

namespace zt::fs {

namespace {

constexpr std::uint64_t kUnknownSize = std::numeric_limits<std::uint64_t>::max();

Json entryObject(const std::string& name, const platform::FileStat& status) {
  std::uint64_t size = !status.exists ? kUnknownSize : status.directory ? 0 : status.size;
  return Json{{"name", name}, {"dir", status.directory}, {"size", size}, {"mtime", status.mtimeMilliseconds}};
}

// A link in the listing is described by what it points to only while that stays inside the
// root; otherwise the page learns nothing about the outside: no size, the link's own time.
platform::FileStat listedStatus(const platform::DirectoryEntry& entry, const AuthorizedPath& folder) {
  if (!entry.symbolicLink) return entry.status;
  std::optional<std::filesystem::path> target = platform::resolveSymbolicLinks(folder.target / entry.name);
  if (entry.status.exists && target && platform::isSameOrInside(*target, folder.resolvedRoot)) return entry.status;
  platform::FileStat hidden;
  hidden.mtimeMilliseconds = entry.ownStatus.mtimeMilliseconds;
  return hidden;
}

}  // namespace

Json failure(std::string_view message, std::string_view code) {
  Json result{{"error", message}};
  if (!code.empty()) result["code"] = code;
  return result;
}

std::variant<std::string, Json> readFile(const Json& id, const AuthorizedPath& path) {
  std::string cannotRead = "Cannot read file: " + path.fullPath.string();
  platform::ReadableFile file = platform::ReadableFile::open(path.target);
  if (!file.isOpen()) return failure(cannotRead);
  std::string tooLarge = "File too large to read: " + path.fullPath.string();
  try {
    std::string bytes;
    switch (file.readAll(bytes, kMaxReadBytes)) {
      case platform::ReadableFile::ReadAllResult::TooLarge:
        return failure(tooLarge);
      case platform::ReadableFile::ReadAllResult::Failed:
        return failure(cannotRead);
      case platform::ReadableFile::ReadAllResult::Complete:
        break;
    }
    // The same text toReplyText would give (members in key order, compact), built by hand:
    // Base64 needs no escaping, and the general serializer would spend seconds on a large
    // payload and hold a second copy of it.
    std::string idText = toReplyText(id);
    std::string tail = ",\"id\":" + idText + ",\"mtime\":" + std::to_string(file.status().mtimeMilliseconds) +
                       ",\"size\":" + std::to_string(bytes.size()) + ",\"type\":\"fsRead\"}";
    std::string reply;
    reply.reserve(16 + (bytes.size() + 2) / 3 * 4 + tail.size());
    reply += "{\"dataBase64\":\"";
    appendBase64(reply, bytes);
    reply += '"';
    reply += tail;
    return reply;
  } catch (const std::bad_alloc&) {
    return failure(tooLarge);
  }
}

Json writeFile(const AuthorizedPath& path, std::string_view dataBase64) {
  // A parent that cannot be made shows up as the write failing just below.
  platform::createDirectories(path.target.parent_path());
  std::string bytes = decodeBase64(dataBase64);
  if (platform::replaceFileAtomically(path.target, bytes)) return failure("Cannot write file.");
  std::uint64_t size = bytes.size();
  return Json{{"size", size}, {"mtime", platform::statPath(path.target).mtimeMilliseconds}};
}

Json listFolder(const AuthorizedPath& path) {
  Json entries = Json::array();
  for (const platform::DirectoryEntry& entry : platform::listDirectory(path.target))
    entries.push_back(entryObject(entry.name, listedStatus(entry, path)));
  return Json{{"entries", std::move(entries)}};
}

Json statEntry(const AuthorizedPath& path) {
  platform::FileStat status = platform::statPath(path.target);
  if (!status.exists) return failure("Not found", "NOT_FOUND");
  return Json{{"entry", entryObject(path.fullPath.filename().string(), status)}};
}

Json makeFolder(const AuthorizedPath& path) {
  if (std::optional<std::string> error = platform::createDirectories(path.target)) return failure(*error);
  return Json::object();
}

Json deleteEntry(const AuthorizedPath& path) {
  if (!platform::moveToTrash(path.target)) return failure("Delete failed.");
  return Json::object();
}

Json compareSides(const AuthorizedPath& left, const AuthorizedPath& right) {
  platform::ReadableFile leftFile = platform::ReadableFile::open(left.target);
  if (!leftFile.isOpen()) return failure("Cannot read file: " + left.fullPath.string());
  platform::ReadableFile rightFile = platform::ReadableFile::open(right.target);
  if (!rightFile.isOpen()) return failure("Cannot read file: " + right.fullPath.string());
  FileComparison comparison = compareFiles(leftFile, rightFile);
  if (comparison.readFailure != FileComparison::ReadFailure::None) {
    const AuthorizedPath& failed = comparison.readFailure == FileComparison::ReadFailure::Left ? left : right;
    return failure("Cannot read file: " + failed.fullPath.string());
  }
  return Json{{"same", comparison.same}, {"binary", comparison.binary}};
}

}  // namespace zt::fs
