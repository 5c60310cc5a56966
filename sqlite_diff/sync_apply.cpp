#include "sqlite_diff/sync_apply.h"

#include <filesystem>
#include <system_error>

#include "platform/local_time.h"
#include "platform/atomic_replace.h"
#include "platform/output_file.h"
#include "platform/process_leftovers.h"
#include "sqlite_diff/database_overview.h"
#include "sqlite_diff/migration_script.h"
#include "sqlite_diff/script_output.h"

namespace zt::sqlite {

namespace {

// Enough for many runs within one second; past it the name space is plainly hostile.
constexpr int kMaxNameSuffix = 1000;
constexpr int kBusyTimeoutMs = 5000;

std::string withSuffix(const std::string& base, int suffix) {
  return suffix == 0 ? base : base + "_" + std::to_string(suffix);
}

// Creates the first free name of base, base_1, base_2, ... as a new file; an existing
// file is never reused, so no earlier backup or planted link can be written through. With
// `reservation`, each name is recorded as a leftover before its file is created, so a death
// at any moment leaves no file the next start does not remove while it is still empty.
platform::OutputFile createFreshFile(const std::string& base, unsigned mode, std::string& path, std::string& error,
                                     platform::LeftoverRecord* reservation = nullptr) {
  for (int suffix = 0; suffix <= kMaxNameSuffix; ++suffix) {
    path = withSuffix(base, suffix);
    if (reservation != nullptr) *reservation = platform::LeftoverRecord::ahead(path);
    platform::OutputFile file = platform::OutputFile::createNew(path, mode);
    if (file.isOpen()) return file;
    if (!file.alreadyExisted()) {
      error = file.error();
      return file;
    }
  }
  error = "no free file name";
  return platform::OutputFile();
}

// The permission bits of the target, so its backup is no more readable than it.
unsigned permissionBitsOf(const std::string& path) {
  std::error_code statusError;
  auto permissions = std::filesystem::status(path, statusError).permissions();
  if (statusError) return 0600;
  return (static_cast<unsigned>(permissions) & 0777u) | 0600u;  // the owner must be able to write it
}

// Writes the script into a new file of the process's private folder and reads the very
// bytes back through the same descriptor; the file is gone when this returns.
bool writeScript(SqliteSession& session, bool rightToLeft, bool includeDrops, std::string& script,
                 std::uint64_t& statementCount, std::string& error) {
  std::string folderError;
  std::filesystem::path folder = session.scratchFolder(folderError);
  std::string base = (folder / ("zt_apply_" + timestampText() + ".sql")).string();
  if (folder.empty()) {
    error = "Cannot open output SQL file for writing: " + base + " (" + folderError + ")";
    return false;
  }
  std::string path;
  std::string createError;
  platform::OutputFile file = createFreshFile(base, 0600, path, createError);
  if (!file.isOpen()) {
    error = "Cannot open output SQL file for writing: " + path + " (" + createError + ")";
    return false;
  }
  ScriptOutput output(file);
  bool ok = writeMigrationScript(session, rightToLeft, includeDrops, output, statementCount, error);
  if (ok && !file.readBack(script)) {
    error = "Cannot write output SQL file " + path + ": " + file.error();
    ok = false;
  }
  file.close();
  platform::removeFile(path);
  return ok;
}

}  // namespace

std::string timestampText() { return platform::formatLocalTime("%Y%m%d_%H%M%S"); }

bool backupDatabase(const std::string& sourcePath, const std::string& backupPath, std::string& error) {
  SqliteConnection source =
      SqliteConnection::open(sourcePath, SQLITE_OPEN_READONLY, error, "Cannot open target DB for backup");
  if (!source) return false;
  // The copy is made under a temporary name beside the backup and renamed over it only
  // once complete and on disk, so a process killed meanwhile never leaves a cut backup
  // under the backup's name (and the next start removes the temporary file).
  platform::ReplaceOutcome outcome;
  platform::PendingReplacement pending = platform::PendingReplacement::begin(backupPath, platform::ReplaceOptions{}, outcome);
  if (!pending.isOpen()) {
    error = outcome.message;
    return false;
  }
  {
    SqliteConnection backup = SqliteConnection::open(pending.temporaryPath().string(), SQLITE_OPEN_READWRITE, error,
                                                     "Cannot create backup DB file");
    if (!backup) return false;
    // A fresh file that only the rename makes visible needs no rollback journal of its own.
    backup.exec("PRAGMA journal_mode = OFF;");
    sqlite3_backup* copy = sqlite3_backup_init(backup.get(), "main", source.get(), "main");
    if (copy == nullptr) {
      error = backup.errorMessage();
      return false;
    }
    int stepResult = sqlite3_backup_step(copy, -1);
    int finishResult = sqlite3_backup_finish(copy);
    if (stepResult != SQLITE_DONE || finishResult != SQLITE_OK) {
      error = "SQLite backup failed (rc=" + std::to_string(finishResult) + ")";
      return false;
    }
  }
  platform::ReplaceOutcome committed = pending.commit();
  if (!committed.ok()) {
    error = committed.message;
    return false;
  }
  return true;
}

bool backUpTarget(const std::string& targetPath, std::string& backupPath, std::string& error) {
  // The name is reserved first (an empty file, recorded so that the next start removes it
  // should this process die before the copy replaces it), so no two backups share it. The
  // reservation stays empty, and the copy is renamed over it only when complete, so the
  // next start tells a reservation from a backup by its size.
  std::string reserveError;
  platform::LeftoverRecord reservation;
  platform::OutputFile reserved = createFreshFile(targetPath + ".bak_" + timestampText(), permissionBitsOf(targetPath),
                                                  backupPath, reserveError, &reservation);
  if (!reserved.isOpen()) {
    error = "Cannot create backup DB file (" + reserveError + ")";
    return false;
  }
  reserved.close();
  if (!backupDatabase(targetPath, backupPath, error)) {
    // The partial copy is this run's own file and no backup of anything.
    platform::removeFile(backupPath);
    return false;
  }
  return true;
}

Json applySync(SqliteSession& session, const std::string& direction, bool includeDrops) {
  if (!session.isOpen()) return Json{{"error", "No databases currently opened."}};
  std::string leftPath = session.leftPath;
  std::string rightPath = session.rightPath;
  bool rightToLeft = direction == "rightToLeft";
  std::string targetPath = rightToLeft ? leftPath : rightPath;

  std::string script;
  std::uint64_t statementCount = 0;
  std::string error;
  if (!writeScript(session, rightToLeft, includeDrops, script, statementCount, error)) return Json{{"error", error}};
  if (script.find('\0') != std::string::npos) {
    // sqlite3_exec would stop at the NUL and skip the rest of the script, COMMIT included.
    return Json{{"error", "The migration script holds a NUL byte and cannot be applied."}};
  }

  session.resetSession();
  auto reopen = [&] { openSqlite(session, leftPath, rightPath); };

  std::string backupPath;
  std::string backupError;
  if (!backUpTarget(targetPath, backupPath, backupError)) {
    reopen();
    return Json{{"error", "Backup failed (target untouched): " + backupError}};
  }

  std::string openError;
  SqliteConnection targetDb = SqliteConnection::open(targetPath, SQLITE_OPEN_READWRITE, openError,
                                                     "Cannot open target DB RW");
  if (!targetDb) {
    reopen();
    return Json{{"error", openError}, {"backupPath", backupPath}};
  }
  sqlite3_busy_timeout(targetDb.get(), kBusyTimeoutMs);
  std::string execError;
  bool applied = targetDb.exec(script, &execError);
  // The script ends with COMMIT; a connection still inside a transaction means the
  // script did not run to its end, whatever exec said.
  if (applied && sqlite3_get_autocommit(targetDb.get()) == 0) {
    applied = false;
    execError = "the script ended inside its transaction";
  }
  if (!applied) {
    targetDb.exec("ROLLBACK;");
    targetDb.close();
    reopen();
    return Json{{"error", "Sync rolled back: " + execError}, {"backupPath", backupPath}};
  }
  targetDb.close();
  Json overview = openSqlite(session, leftPath, rightPath);
  return Json{{"ok", true},
              {"direction", rightToLeft ? "rightToLeft" : "leftToRight"},
              {"targetPath", targetPath},
              {"backupPath", backupPath},
              {"statementCount", statementCount},
              {"overview", overview}};
}

}  // namespace zt::sqlite
