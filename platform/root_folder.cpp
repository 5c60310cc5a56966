#include "platform/root_folder.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <deque>
#include <vector>

#include "platform/path_resolution.h"

namespace zt::platform {

namespace {

// The kernel's own bound on links followed while resolving one path.
constexpr int kMaxLinksFollowed = 40;

std::atomic<bool> walkForced{false};
std::atomic<bool> kernelLacksOpenat2{false};

bool useKernel() { return !walkForced.load() && !kernelLacksOpenat2.load(); }

// Splits at "/" and drops empty and "." components; ".." is kept for the walk to judge.
std::deque<std::string> componentsOf(std::string_view path) {
  std::deque<std::string> components;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    std::string_view part = path.substr(start, end - start);
    if (!part.empty() && part != ".") components.emplace_back(part);
    start = end + 1;
  }
  return components;
}

std::optional<std::string> readLinkAt(int folder, const char* name) {
  std::string target(256, '\0');
  for (;;) {
    ssize_t length = ::readlinkat(folder, name, target.data(), target.size());
    if (length < 0) return std::nullopt;
    if (static_cast<std::size_t>(length) < target.size()) {
      target.resize(static_cast<std::size_t>(length));
      return target;
    }
    target.resize(target.size() * 2);
  }
}

int openat2Beneath(int root, const std::string& relative, int flags) {
  open_how how{};
  how.flags = static_cast<unsigned long long>(flags | O_CLOEXEC);
  how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
  for (int attempt = 0; attempt < 3; ++attempt) {
    int opened = static_cast<int>(::syscall(SYS_openat2, root, relative.c_str(), &how, sizeof how));
    if (opened >= 0 || errno != EAGAIN) return opened;  // EAGAIN: a rename raced the lookup
  }
  return -1;
}

// The walk from the root to the folder holding the last component. Each folder is opened
// relative to the one before with O_NOFOLLOW, so a component swapped for a link meanwhile
// fails the open instead of being followed; links found are read and followed here, and a
// climb above the root or an absolute target outside it ends the walk with EXDEV.
class Walk {
 public:
  Walk(int root, const std::filesystem::path& real) : root(root), real(real) {}

  std::optional<RootFolder::Entry> run(std::deque<std::string> pending, bool followLast, bool createFolders,
                                       int& error) {
    int linksFollowed = 0;
    while (!pending.empty()) {
      std::string component = std::move(pending.front());
      pending.pop_front();
      if (component == "..") {
        if (folders.empty()) return fail(EXDEV, error);
        folders.pop_back();
        continue;
      }
      const bool last = pending.empty();
      if (last) {
        struct stat status {};
        if (!followLast || ::fstatat(current(), component.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISLNK(status.st_mode))
          return finish(std::move(component), error);
      } else {
        FileDescriptor next(::openat(current(), component.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!next.isOpen() && errno == ENOENT && createFolders) {
          if (::mkdirat(current(), component.c_str(), 0777) != 0 && errno != EEXIST) return fail(errno, error);
          next = FileDescriptor(::openat(current(), component.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        }
        if (next.isOpen()) {
          folders.push_back(std::move(next));
          continue;
        }
        const int openError = errno;
        struct stat status {};
        if (::fstatat(current(), component.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISLNK(status.st_mode))
          return fail(openError, error);
      }
      // The component is a link: its target takes its place.
      if (++linksFollowed > kMaxLinksFollowed) return fail(ELOOP, error);
      std::optional<std::string> target = readLinkAt(current(), component.c_str());
      if (!target || target->empty()) return fail(ENOENT, error);
      std::deque<std::string> replacement;
      if ((*target)[0] == '/') {
        // Only a target spelled from the root's own place leads inside; what follows it is
        // walked from the root like any other path, ".." included.
        if (!isSameOrInside(std::filesystem::path(*target), real)) return fail(EXDEV, error);
        replacement = componentsOf(std::string_view(*target).substr(real.native() == "/" ? 1 : real.native().size()));
        folders.clear();
      } else {
        replacement = componentsOf(*target);
      }
      pending.insert(pending.begin(), replacement.begin(), replacement.end());
    }
    // The path ended on a folder reached through a link (to "." or the root, say): the
    // entry is that folder itself.
    return finish(".", error);
  }

 private:
  int current() const { return folders.empty() ? root : folders.back().get(); }

  std::optional<RootFolder::Entry> fail(int code, int& error) {
    error = code;
    return std::nullopt;
  }

  std::optional<RootFolder::Entry> finish(std::string name, int& error) {
    // Reopened for reading, so the folder can be listed and synced; a folder that may only
    // be searched keeps its path descriptor.
    FileDescriptor folder(::openat(current(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder.isOpen()) folder = FileDescriptor(::fcntl(current(), F_DUPFD_CLOEXEC, 0));
    if (!folder.isOpen()) return fail(errno, error);
    return RootFolder::Entry{std::move(folder), std::move(name)};
  }

  int root;
  const std::filesystem::path& real;
  std::vector<FileDescriptor> folders;  // the folders below the root walked into so far
};

}  // namespace

void forceComponentWalk(bool force) { walkForced = force; }

RootFolder RootFolder::open(const std::filesystem::path& path, int& error) {
  RootFolder root;
  root.descriptor = FileDescriptor(::open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (!root.descriptor.isOpen()) {
    error = errno;
    return root;
  }
  // Where the descriptor really is, for absolute link targets; the path's own resolution
  // where /proc is not mounted.
  std::string procPath = "/proc/self/fd/" + std::to_string(root.descriptor.get());
  if (std::optional<std::string> real = readLinkAt(AT_FDCWD, procPath.c_str()); real && !real->empty() && (*real)[0] == '/') {
    root.real = *real;
  } else if (std::optional<std::filesystem::path> resolved = resolveSymbolicLinks(path)) {
    root.real = *resolved;
  } else {
    root.real = path;
  }
  return root;
}

FileDescriptor RootFolder::openBeneath(std::string_view relative, int flags, LinkMode last, int& error) const {
  std::deque<std::string> components = componentsOf(relative);
  if (components.empty()) {
    error = EINVAL;
    return FileDescriptor();
  }
  const int finalFlags = flags | O_CLOEXEC | (last == LinkMode::NoFollow ? O_NOFOLLOW : 0);
  if (useKernel()) {
    std::string joined;
    for (const std::string& component : components) joined += (joined.empty() ? "" : "/") + component;
    FileDescriptor opened(openat2Beneath(descriptor.get(), joined, finalFlags));
    if (opened.isOpen()) return opened;
    if (errno == ENOSYS) {
      kernelLacksOpenat2 = true;
    } else if (errno != EXDEV) {
      // EXDEV may be an absolute link that stays inside, which the walk tells apart.
      error = errno;
      return FileDescriptor();
    }
  }
  Walk walk(descriptor.get(), real);
  std::optional<Entry> entry = walk.run(std::move(components), last == LinkMode::Follow, false, error);
  if (!entry) return FileDescriptor();
  FileDescriptor opened(::openat(entry->folder.get(), entry->name.c_str(), flags | O_CLOEXEC | O_NOFOLLOW));
  if (!opened.isOpen()) error = errno;
  return opened;
}

std::optional<RootFolder::Entry> RootFolder::locate(std::string_view relative, LinkMode last, bool createFolders,
                                                    int& error) const {
  std::deque<std::string> components = componentsOf(relative);
  if (components.empty()) {
    error = EINVAL;
    return std::nullopt;
  }
  if (useKernel() && components.size() > 1) {
    // The kernel finds the folder; the last component is judged here, since a link there
    // must be followed by its text (it may lead to an entry that does not exist yet).
    std::string folderPath;
    for (std::size_t index = 0; index + 1 < components.size(); ++index)
      folderPath += (folderPath.empty() ? "" : "/") + components[index];
    FileDescriptor folder(openat2Beneath(descriptor.get(), folderPath, O_RDONLY | O_DIRECTORY));
    if (!folder.isOpen() && errno == ENOSYS) kernelLacksOpenat2 = true;
    if (folder.isOpen()) {
      struct stat status {};
      const bool isLink = ::fstatat(folder.get(), components.back().c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 &&
                          S_ISLNK(status.st_mode);
      if (!isLink || last == LinkMode::NoFollow) return Entry{std::move(folder), components.back()};
    }
  }
  Walk walk(descriptor.get(), real);
  return walk.run(std::move(components), last == LinkMode::Follow, createFolders, error);
}

FileStat RootFolder::statBeneath(std::string_view relative, LinkMode last) const {
  int error = 0;
  FileDescriptor opened = openBeneath(relative, O_PATH, last, error);
  struct stat status {};
  if (!opened.isOpen() || ::fstat(opened.get(), &status) != 0) return FileStat{};
  return fromStat(status);
}

bool RootFolder::makeFolders(std::string_view relative, int& error) const {
  std::optional<Entry> entry = locate(relative, LinkMode::Follow, true, error);
  if (!entry) return false;
  if (::mkdirat(entry->folder.get(), entry->name.c_str(), 0777) == 0) return true;
  error = errno;
  if (error != EEXIST) return false;
  if (statBeneath(relative, LinkMode::Follow).directory) return true;
  error = ENOTDIR;
  return false;
}

}  // namespace zt::platform
