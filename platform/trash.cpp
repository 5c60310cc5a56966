#include "platform/trash.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <string_view>
#include <system_error>

#include "platform/file_descriptor.h"

namespace zt::platform {

namespace {

constexpr std::size_t kNameMax = 255;
constexpr std::string_view kInfoSuffix = ".trashinfo";
constexpr int kMaxNameAttempts = 10000;

// A folder of this user, not a link; created with mode 0700 when missing.
bool ensurePrivateFolder(const std::filesystem::path& folder) {
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return false;
  struct stat status {};
  return ::lstat(folder.c_str(), &status) == 0 && S_ISDIR(status.st_mode) && status.st_uid == ::geteuid();
}

// Device of the path, or of its nearest existing ancestor when it does not exist yet.
std::optional<dev_t> deviceOf(std::filesystem::path path) {
  for (;;) {
    struct stat status {};
    if (::stat(path.c_str(), &status) == 0) return status.st_dev;
    if (!path.has_relative_path()) return std::nullopt;
    path = path.parent_path();
  }
}

// The top folder of the mount that holds `item`: the highest ancestor on the same device.
std::filesystem::path mountTopOf(const std::filesystem::path& item, dev_t device) {
  std::filesystem::path top = item.parent_path();
  while (top.has_relative_path()) {
    struct stat status {};
    std::filesystem::path parent = top.parent_path();
    if (::stat(parent.c_str(), &status) != 0 || status.st_dev != device) break;
    top = parent;
  }
  return top;
}

// Percent-escapes every byte except the unreserved URI characters and "/".
std::string escapePath(std::string_view path) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string escaped;
  for (unsigned char byte : path) {
    bool plain = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9') ||
                 std::string_view("-_.!~*'()/").find(static_cast<char>(byte)) != std::string_view::npos;
    if (plain) {
      escaped += static_cast<char>(byte);
    } else {
      escaped += '%';
      escaped += kHex[byte >> 4];
      escaped += kHex[byte & 0xF];
    }
  }
  return escaped;
}

std::string deletionDate() {
  std::time_t now = std::time(nullptr);
  std::tm local {};
  ::localtime_r(&now, &local);
  char text[32] = {};
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
  return text;
}

// "name", then "name.2.ext", "name.3.ext"...; shortened (on a UTF-8 boundary) so that the
// record name "<name>.trashinfo" still fits the file-name limit.
std::string trashName(const std::string& original, int attempt) {
  std::string stem = original;
  std::string extension;
  std::size_t dot = original.rfind('.');
  if (dot != std::string::npos && dot > 0 && original.size() - dot <= 16) {
    stem = original.substr(0, dot);
    extension = original.substr(dot);
  }
  std::string counter = attempt > 1 ? "." + std::to_string(attempt) : "";
  std::size_t room = kNameMax - kInfoSuffix.size() - counter.size() - extension.size();
  if (stem.size() > room) {
    std::size_t cut = room;
    while (cut > 0 && (static_cast<unsigned char>(stem[cut]) & 0xC0) == 0x80) --cut;
    stem.resize(cut);
  }
  return stem + counter + extension;
}

// Renames the entry `name` of `folder` without ever replacing an existing entry. Falls back
// to a checked rename on file systems that do not know RENAME_NOREPLACE. Sets errno to
// EEXIST when the name is taken.
bool renameWithoutReplacing(int folder, const std::string& name, const std::filesystem::path& to) {
  if (::renameat2(folder, name.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS) return false;
  struct stat status {};
  if (::lstat(to.c_str(), &status) == 0) {
    errno = EEXIST;
    return false;
  }
  return ::renameat(folder, name.c_str(), AT_FDCWD, to.c_str()) == 0;
}

// Moves the entry `name` of `folder`, known to the user as `original`, into the trash.
bool moveEntryIntoTrash(int folder, const std::string& name, const std::filesystem::path& original,
                        const std::filesystem::path& trashDirectory) {
  const std::string originalName = original.filename().string();
  if (name.empty() || name == "." || name == ".." || originalName.empty() || originalName == "." || originalName == "..")
    return false;
  std::error_code error;
  std::filesystem::create_directories(trashDirectory.parent_path(), error);
  if (!ensurePrivateFolder(trashDirectory)) return false;
  std::filesystem::path filesFolder = trashDirectory / "files";
  std::filesystem::path infoFolder = trashDirectory / "info";
  if (!ensurePrivateFolder(filesFolder) || !ensurePrivateFolder(infoFolder)) return false;

  std::string record = "[Trash Info]\nPath=" + escapePath(std::filesystem::absolute(original, error).native()) +
                       "\nDeletionDate=" + deletionDate() + "\n";
  for (int attempt = 1; attempt <= kMaxNameAttempts; ++attempt) {
    std::string trashed = trashName(originalName, attempt);
    std::filesystem::path infoPath = infoFolder / (trashed + std::string(kInfoSuffix));
    // The record is made first and exclusively: it reserves the name among concurrent trashers.
    FileDescriptor info(::open(infoPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!info.isOpen()) {
      if (errno == EEXIST) continue;
      return false;
    }
    if (!writeAll(info.get(), record) || !info.close()) {
      ::unlink(infoPath.c_str());
      return false;
    }
    if (renameWithoutReplacing(folder, name, filesFolder / trashed)) return true;
    int renameError = errno;
    ::unlink(infoPath.c_str());
    if (renameError != EEXIST && renameError != ENOTEMPTY) return false;
  }
  return false;
}

// The trash for an item on `device`: the home trash on its volume, else the volume's own.
std::optional<std::filesystem::path> trashFor(dev_t device, const std::filesystem::path& absoluteItem) {
  std::filesystem::path homeTrash = homeTrashDirectory();
  if (!homeTrash.empty()) {
    std::optional<dev_t> homeDevice = deviceOf(homeTrash);
    if (homeDevice && *homeDevice == device) return homeTrash;
  }
  return topDirectoryTrash(mountTopOf(absoluteItem, device));
}

}  // namespace

std::filesystem::path homeTrashDirectory() {
  if (const char* dataHome = std::getenv("XDG_DATA_HOME"); dataHome && dataHome[0] == '/')
    return std::filesystem::path(dataHome) / "Trash";
  std::string home;
  if (const char* homeVariable = std::getenv("HOME"); homeVariable && homeVariable[0] == '/') {
    home = homeVariable;
  } else {
    passwd record {};
    passwd* found = nullptr;
    std::string buffer(16384, '\0');
    if (::getpwuid_r(::getuid(), &record, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir &&
        found->pw_dir[0] == '/')
      home = found->pw_dir;
  }
  if (home.empty()) return {};
  return std::filesystem::path(home) / ".local" / "share" / "Trash";
}

std::optional<std::filesystem::path> topDirectoryTrash(const std::filesystem::path& topDirectory) {
  std::string user = std::to_string(::geteuid());
  std::filesystem::path shared = topDirectory / ".Trash";
  struct stat status {};
  if (::lstat(shared.c_str(), &status) == 0 && S_ISDIR(status.st_mode) && (status.st_mode & S_ISVTX) != 0) {
    std::filesystem::path own = shared / user;
    if (ensurePrivateFolder(own)) return own;
  }
  std::filesystem::path own = topDirectory / (".Trash-" + user);
  if (ensurePrivateFolder(own)) return own;
  return std::nullopt;
}

bool moveIntoTrashDirectory(const std::filesystem::path& item, const std::filesystem::path& trashDirectory) {
  std::filesystem::path parent = item.parent_path();
  FileDescriptor folder(::open(parent.empty() ? "." : parent.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (!folder.isOpen()) return false;
  return moveEntryIntoTrash(folder.get(), item.filename().string(), item, trashDirectory);
}

bool moveToTrash(const std::filesystem::path& item) {
  std::filesystem::path parent = item.parent_path();
  FileDescriptor folder(::open(parent.empty() ? "." : parent.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (!folder.isOpen()) return false;
  return moveToTrash(folder.get(), item.filename().string(), item);
}

bool moveToTrash(int folder, const std::string& name, const std::filesystem::path& shownPath) {
  struct stat status {};
  if (::fstatat(folder, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) return false;
  std::error_code error;
  std::filesystem::path absoluteItem = std::filesystem::absolute(shownPath, error);
  if (error) return false;
  std::optional<std::filesystem::path> trash = trashFor(status.st_dev, absoluteItem);
  return trash && moveEntryIntoTrash(folder, name, absoluteItem, *trash);
}

}  // namespace zt::platform
