/*
 * Keeps the on-disk records of files being written, and clears up after processes that died. The
 * writing side picks a random name in a lazily made private folder, reads a file's identity from
 * its descriptor and puts the record in place by rename. The cleaning side walks the temporary
 * base and takes a folder's lock to learn that its owner is gone. It then removes the recorded
 * files, and last the folder that holds the records. Both sides rely on the same subfolder name
 * and on a leading dot marking an unfinished record.
 */
#include "platform/process_leftovers.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>

#include "platform/leftover_record_system.h"
#include "platform/leftover_record_text.h"
#include "platform/private_temp_dir.h"

namespace zt::platform {

namespace {

constexpr const char* kRecordsFolder = "pending";

// The private folder that holds this process's records, made on first use and removed at
// exit. Guarded by its own mutex: records are made from any thread.
struct RecordFolder {
  std::mutex mutex;
  PrivateTempDir folder;  // guarded by mutex

  // Returns an empty path when either folder cannot be made. The mutex covers ensure() as well as
  // mkdir, so two threads making their first records share one folder; from the second call on,
  // EEXIST is the normal result.
  std::filesystem::path records() {
    std::lock_guard<std::mutex> lock(mutex);
    std::string error;
    std::filesystem::path made = folder.ensure(error);
    if (made.empty()) return {};
    std::filesystem::path records = made / kRecordsFolder;
    if (::mkdir(records.c_str(), 0700) != 0 && errno != EEXIST) return {};
    return records;
  }
};

// Built on the first record; its destruction at normal exit removes the private folder with it.
RecordFolder& recordFolder() {
  static RecordFolder folder;
  return folder;
}

// Eight bytes become 16 hex digits, a byte 0x3f giving "3f", so a name never starts with the dot
// that marks an unfinished record. If the system gives too few random bytes, a counter mixed with
// the process id overwrites the first ones, which keeps successive names apart.
std::string randomName() {
  unsigned char random[8] = {};
  if (::getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) {
    static std::atomic<unsigned> counter{0};
    unsigned value = counter++ ^ static_cast<unsigned>(::getpid());
    std::memcpy(random, &value, sizeof value);
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string name;
  for (unsigned char byte : random) {
    name += kHex[byte >> 4];
    name += kHex[byte & 0xF];
  }
  return name;
}

// A read error ends the loop like the end of the file does, so the caller may get a partial text.
std::string readAllFrom(int descriptor) {
  std::string text;
  char buffer[4096];
  for (;;) {
    ssize_t count = ::read(descriptor, buffer, sizeof buffer);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) return text;
    text.append(buffer, static_cast<std::size_t>(count));
  }
}

// Deletes the recorded file only if the record parses and the entry now at that path is a regular
// file of this user that still matches it. lstat does not follow a link put there since, so such
// an entry fails the regular-file test.
void removeRecordedFile(int recordsDescriptor, const char* recordName) {
  FileDescriptor record(::openat(recordsDescriptor, recordName, O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  if (!record.isOpen()) return;
  const std::optional<LeftoverRecordText> recorded = parseLeftoverRecord(readAllFrom(record.get()));
  if (!recorded) return;
  struct stat status {};
  if (::lstat(recorded->path.c_str(), &status) != 0 || !S_ISREG(status.st_mode) || status.st_uid != ::geteuid()) return;
  const FoundLeftover found{static_cast<unsigned long long>(status.st_dev), static_cast<unsigned long long>(status.st_ino),
                            static_cast<unsigned long long>(status.st_size)};
  if (isRecordedLeftover(*recorded, found)) ::unlink(recorded->path.c_str());
}

void removeRecordedFiles(int folderDescriptor) {
  int recordsDescriptor = ::openat(folderDescriptor, kRecordsFolder, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (recordsDescriptor < 0) return;
  // On success the stream owns the descriptor and closes it; until then it stays valid for the
  // openat calls in the loop.
  std::unique_ptr<DIR, int (*)(DIR*)> records(::fdopendir(recordsDescriptor), &::closedir);
  if (!records) {
    ::close(recordsDescriptor);
    return;
  }
  while (const dirent* entry = ::readdir(records.get())) {
    if (entry->d_name[0] == '.') continue;  // a record still being written, or . and ..
    removeRecordedFile(recordsDescriptor, entry->d_name);
  }
}

}  // namespace

namespace leftovers {

// Only chooses the name; placeRecord() creates the file. Empty when there is no private folder.
std::filesystem::path newRecordPath() {
  std::filesystem::path records = recordFolder().records();
  return records.empty() ? records : records / randomName();
}

// Device and inode name the file itself, whatever its path; removeRecordedFile() gathers the same
// pair for its comparison.
bool identityOf(int descriptor, unsigned long long& volume, unsigned long long& index) {
  struct stat status {};
  if (::fstat(descriptor, &status) != 0) return false;
  volume = static_cast<unsigned long long>(status.st_dev);
  index = static_cast<unsigned long long>(status.st_ino);
  return true;
}

// Writes under a dotted name in the same folder, then renames, so a cleaner sees the whole record
// or skips it. Renaming over an existing record replaces it in one step.
bool placeRecord(const std::filesystem::path& record, const std::string& text) {
  const std::filesystem::path written = record.parent_path() / ("." + randomName());
  FileDescriptor file(::open(written.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (!file.isOpen()) return false;
  if (!writeAll(file.get(), text) || !file.close() || ::rename(written.c_str(), record.c_str()) != 0) {
    ::unlink(written.c_str());
    return false;
  }
  return true;
}

void removeRecord(const std::filesystem::path& record) noexcept { ::unlink(record.c_str()); }

}  // namespace leftovers

int removeLeftoversOfDeadProcesses() {
  const std::filesystem::path base = temporaryBase();
  int baseDescriptor = ::open(base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (baseDescriptor < 0) return 0;
  std::unique_ptr<DIR, int (*)(DIR*)> entries(::fdopendir(baseDescriptor), &::closedir);
  if (!entries) {
    ::close(baseDescriptor);
    return 0;
  }
  int removed = 0;
  while (const dirent* entry = ::readdir(entries.get())) {
    if (std::strncmp(entry->d_name, "zt_", 3) != 0) continue;
    // Later checks go through this descriptor, so they concern the folder opened here even if its
    // name changes hands. Plain files and links with the prefix fail to open.
    FileDescriptor folder(::openat(baseDescriptor, entry->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!folder.isOpen()) continue;
    struct stat status {};
    if (::fstat(folder.get(), &status) != 0 || status.st_uid != ::geteuid()) continue;
    // Only a folder that carries our lock file is ours; the lock is free once its process died.
    FileDescriptor lock(::openat(folder.get(), kPrivateFolderLock, O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (!lock.isOpen()) {
      // A process killed while making its folder leaves it empty or with the lock not yet
      // named; a folder of exactly our name's shape in that state holds nothing to lose.
      if (std::strlen(entry->d_name) != kPrivateFolderNameLength) continue;
      FileDescriptor unnamed(::openat(folder.get(), kUnnamedPrivateFolderLock, O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
      if (!unnamed.isOpen()) {
        // Removes it only while it is empty; a live maker then makes another (ensure()).
        if (::unlinkat(baseDescriptor, entry->d_name, AT_REMOVEDIR) == 0) ++removed;
        continue;
      }
      // LOCK_NB makes a lock held by a live process an immediate skip instead of a wait.
      if (::flock(unnamed.get(), LOCK_EX | LOCK_NB) != 0) continue;
    } else if (::flock(lock.get(), LOCK_EX | LOCK_NB) != 0) {
      continue;
    }
    // Must come before remove_all, which deletes the records too; a cleaner killed in between
    // leaves them for the next start.
    removeRecordedFiles(folder.get());
    std::error_code ignored;
    std::filesystem::remove_all(base / entry->d_name, ignored);
    ++removed;
  }
  return removed;
}

}  // namespace zt::platform
