/*
 * Carries out the fs.* operations on paths that were authorized beforehand and returns a result
 * object or one built by failure(). The operations split on path.relative: when empty, the side's
 * root itself is meant and is reached by its path; otherwise the root folder is opened and the
 * entry is reached through it. Reading, comparing and hashing share openForReading, while writing
 * below a root fills a pending replacement and commits it last. No state is kept between calls;
 * the root is opened anew when needed.
 */
#include "fs_bridge/fs_commands.h"

#include <cerrno>
#include <limits>
#include <new>
#include <string>
#include <system_error>
#include <vector>

#include "fs_bridge/base64.h"
#include "fs_bridge/file_compare.h"
#include "fs_bridge/file_hash.h"
#include "platform/atomic_replace.h"
#include "platform/directory_creation.h"
#include "platform/directory_listing.h"
#include "platform/file_stat.h"
#include "platform/readable_file.h"
#include "platform/root_folder.h"
#include "platform/trash.h"

namespace zt::fs {

namespace {

// Marks a size that is not known, which 0 could not do, since empty files and folders report 0.
constexpr std::uint64_t kUnknownSize = std::numeric_limits<std::uint64_t>::max();

// Existence is tested first, so an entry that could not be examined reports the unknown size and
// not the 0 of a folder.
Json entryObject(const std::string& name, const platform::FileStat& status) {
  std::uint64_t size = !status.exists ? kUnknownSize : status.directory ? 0 : status.size;
  return Json{{"name", name}, {"dir", status.directory}, {"size", size}, {"mtime", status.mtimeMilliseconds}};
}

// An empty folder means the root, where a leading "/" would be wrong: "" and "x" give "x", "a/b"
// and "x" give "a/b/x".
std::string joinedPath(const std::string& folder, const std::string& name) {
  return folder.empty() ? name : folder + "/" + name;
}

// A link in the listing is described by what it points to only while that stays inside the
// root; otherwise the page learns nothing about the outside: no size, the link's own time.
platform::FileStat listedStatus(const platform::DirectoryEntry& entry, const platform::RootFolder& root,
                                const AuthorizedPath& folder) {
  if (!entry.symbolicLink) return entry.status;
  // listFolder can list the root itself by path even when opening it as a RootFolder failed. Links
  // cannot be checked then and are reported as hidden.
  if (root.isOpen()) {
    platform::FileStat inside = root.statBeneath(joinedPath(folder.relative, entry.name), platform::LinkMode::Follow);
    if (inside.exists) return inside;
  }
  // Its `exists` is left unset, which is what makes entryObject report kUnknownSize.
  platform::FileStat hidden;
  hidden.mtimeMilliseconds = entry.ownStatus.mtimeMilliseconds;
  return hidden;
}

// Every access below a root goes through the root's descriptor (see root_folder.h); the
// root itself ("" as the path) is reached by the path the user launched.
platform::RootFolder openRoot(const AuthorizedPath& path) {
  // The error code is dropped here; callers learn of a failure only through isOpen().
  int error = 0;
  return platform::RootFolder::open(path.root, error);
}

platform::ReadableFile openForReading(const AuthorizedPath& path) {
  if (path.relative.empty()) return platform::ReadableFile::open(path.root);
  platform::RootFolder root = openRoot(path);
  // A default-constructed file is one that is not open, so callers need a single isOpen() test
  // whichever step failed.
  if (!root.isOpen()) return platform::ReadableFile();
  int error = 0;
  return platform::ReadableFile::openBeneath(root, path.relative, error);
}

}  // namespace

// Without a code the member is left out altogether, so the page finds either a meaningful code or
// none.
Json failure(std::string_view message, std::string_view code) {
  Json result{{"error", message}};
  if (!code.empty()) result["code"] = code;
  return result;
}

// Returns a string only on success, and that string is the whole reply. Every failure is a Json
// object, still to be wrapped by the caller.
std::variant<std::string, Json> readFile(const Json& id, const AuthorizedPath& path) {
  std::string cannotRead = "Cannot read file: " + path.fullPath.string();
  platform::ReadableFile file = openForReading(path);
  if (!file.isOpen()) return failure(cannotRead);
  // Declared outside the try block because the bad_alloc handler at the end uses it too.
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
    // The 16 counts the 15 characters of the opening text and the closing quote. With the Base64
    // length and the tail this is the exact size, so the reply is allocated once.
    reply.reserve(16 + (bytes.size() + 2) / 3 * 4 + tail.size());
    reply += "{\"dataBase64\":\"";
    appendBase64(reply, bytes);
    reply += '"';
    reply += tail;
    return reply;
  } catch (const std::bad_alloc&) {
    // A file within kMaxReadBytes can still exceed the memory at hand, either for its bytes or for
    // the reply; both are reported as too large.
    return failure(tooLarge);
  }
}

Json writeFile(const AuthorizedPath& path, std::string_view dataBase64) {
  std::string bytes = decodeBase64(dataBase64);
  // The size reported is that of the decoded bytes, not of the Base64 text.
  std::uint64_t size = bytes.size();
  if (path.relative.empty()) {
    // A parent that cannot be made shows up as the write failing just below.
    platform::createDirectories(path.root.parent_path());
    // A returned value is the error; an empty result means the file was replaced.
    if (platform::replaceFileAtomically(path.root, bytes)) return failure("Cannot write file.");
    return Json{{"size", size}, {"mtime", platform::statPath(path.root).mtimeMilliseconds}};
  }
  platform::RootFolder root = openRoot(path);
  int error = 0;
  std::optional<platform::RootFolder::Entry> entry =
      root.isOpen() ? root.locate(path.relative, platform::LinkMode::Follow, true, error) : std::nullopt;
  if (!entry) return failure("Cannot write file.");
  platform::ReplaceOutcome outcome;
  // The located folder is moved into the pending replacement, so entry->folder must not be used
  // after this call.
  platform::PendingReplacement pending = platform::PendingReplacement::beginIn(
      std::move(entry->folder), path.fullPath.parent_path(), entry->name, platform::ReplaceOptions{}, outcome);
  // Nothing has been put in place yet, so giving up here leaves the target with its earlier
  // contents.
  if (!pending.isOpen() || !platform::writeAll(pending.descriptor(), bytes)) return failure("Cannot write file.");
  // The time the bytes got; the rename that puts them in place keeps it.
  const std::int64_t mtime = platform::statDescriptor(pending.descriptor()).mtimeMilliseconds;
  // The success reply waits for the commit, because only then does the target hold the new bytes.
  if (!pending.commit().ok()) return failure("Cannot write file.");
  return Json{{"size", size}, {"mtime", mtime}};
}

Json listFolder(const AuthorizedPath& path) {
  // Opened even when the root itself is listed by path, because listedStatus needs it to check
  // where links lead. If it does not open for a path below the root, the list stays empty and the
  // reply carries an empty "entries" array.
  platform::RootFolder root = openRoot(path);
  std::vector<platform::DirectoryEntry> listed;
  if (path.relative.empty()) {
    listed = platform::listDirectory(path.root);
  } else if (root.isOpen()) {
    listed = platform::listDirectoryBeneath(root, path.relative);
  }
  Json entries = Json::array();
  for (const platform::DirectoryEntry& entry : listed) entries.push_back(entryObject(entry.name, listedStatus(entry, root, path)));
  return Json{{"entries", std::move(entries)}};
}

Json statEntry(const AuthorizedPath& path) {
  platform::FileStat status;
  if (path.relative.empty()) {
    status = platform::statPath(path.root);
  } else if (platform::RootFolder root = openRoot(path); root.isOpen()) {
    status = root.statBeneath(path.relative, platform::LinkMode::Follow);
  }
  // Also reached when the root did not open: status is then as constructed and counts as not
  // existing.
  if (!status.exists) return failure("Not found", "NOT_FOUND");
  return Json{{"entry", entryObject(path.fullPath.filename().string(), status)}};
}

Json makeFolder(const AuthorizedPath& path) {
  if (path.relative.empty()) {
    // createDirectories returns the error text, so a value means failure and is passed on as the
    // message.
    if (std::optional<std::string> error = platform::createDirectories(path.root)) return failure(*error);
    return Json::object();
  }
  platform::RootFolder root = openRoot(path);
  // Preset because makeFolders is skipped when the root did not open, and openRoot keeps its own
  // error code to itself. The message is then the one for ENOTDIR.
  int error = ENOTDIR;
  if (!root.isOpen() || !root.makeFolders(path.relative, error))
    return failure(std::error_code(error, std::generic_category()).message());
  return Json::object();
}

Json deleteEntry(const AuthorizedPath& path) {
  // Stays false on every path that does not reach a successful move, so one test below covers a
  // root that did not open, an entry not found and a failed move.
  bool moved = false;
  if (path.relative.empty()) {
    moved = platform::moveToTrash(path.root);
  } else if (platform::RootFolder root = openRoot(path); root.isOpen()) {
    int error = 0;
    // NoFollow locates the link and not its target, so deleting a link leaves what it points to
    // alone.
    std::optional<platform::RootFolder::Entry> entry = root.locate(path.relative, platform::LinkMode::NoFollow, false, error);
    moved = entry && platform::moveToTrash(entry->folder.get(), entry->name, path.fullPath);
  }
  if (!moved) return failure("Delete failed.");
  return Json::object();
}

Json compareSides(const AuthorizedPath& left, const AuthorizedPath& right) {
  // The left file is opened and checked first, so when neither can be read the message names the
  // left one.
  platform::ReadableFile leftFile = openForReading(left);
  if (!leftFile.isOpen()) return failure("Cannot read file: " + left.fullPath.string());
  platform::ReadableFile rightFile = openForReading(right);
  if (!rightFile.isOpen()) return failure("Cannot read file: " + right.fullPath.string());
  FileComparison comparison = compareFiles(leftFile, rightFile);
  // Has to be tested before `same` is used: a read error also sets `same` to false, and the page
  // would take it for a real difference.
  if (comparison.readFailure != FileComparison::ReadFailure::None) {
    const AuthorizedPath& failed = comparison.readFailure == FileComparison::ReadFailure::Left ? left : right;
    return failure("Cannot read file: " + failed.fullPath.string());
  }
  return Json{{"same", comparison.same}, {"binary", comparison.binary}};
}

Json hashEntry(const AuthorizedPath& path) {
  platform::ReadableFile file = openForReading(path);
  const std::string cannotRead = "Cannot read file: " + path.fullPath.string();
  if (!file.isOpen()) return failure(cannotRead);
  // hashFile starts at the current position, so it is given the file just opened, before anything
  // else has read from it.
  std::optional<std::string> hash = hashFile(file);
  if (!hash) return failure(cannotRead);
  return Json{{"hash", *hash}, {"size", file.status().size}};
}

}  // namespace zt::fs
