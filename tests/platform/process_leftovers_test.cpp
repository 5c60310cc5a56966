#include "platform/process_leftovers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/application_folder.h"
#include "platform/atomic_replace.h"
#include "platform/file_descriptor.h"
#include "platform/output_file.h"
#include "platform/private_temp_dir.h"
#include "tests/platform/scratch_folder.h"

namespace zt::platform {
namespace {

using testing::readText;
using testing::ScopedEnvironment;
using testing::ScratchFolder;
using testing::writeText;

constexpr const char* kDyingWorkVariable = "ZT_TEST_DYING_PROCESS_WORK";

// The dying process is this executable started again with the variable naming the work
// folder (no fork on every system): before any test runs it leaves a private folder and
// temporary files recorded as it writes them, and ends without any clean-up of its own.
void leaveWhatADyingProcessLeaves(const std::filesystem::path& work) {
  auto* folder = new PrivateTempDir;  // never destroyed: the process dies with it
  std::string error;
  writeText(folder->ensure(error) / "scratch.sql", "x");
  for (const char* name : {".abc.zt_tmp", "replaced-since.zt_tmp", "finished.zt_tmp"}) {
    auto* file = new OutputFile(OutputFile::createNew(work / name, 0600));
    auto* record = new LeftoverRecord(file->recordAsLeftover(work / name));
    if (std::string(name) == "finished.zt_tmp") record->dismiss();  // renamed into place, say
  }
  std::_Exit(0);  // no destructors: as if killed
}

// Never destroyed: what the writer holds dies with its process, as if killed.
template <class Held>
Held& keep(Held&& held) {
  return *new Held(std::move(held));
}

// The moments a writer can be killed at, each on files of its own in the work folder: what
// is there before it starts, its steps up to its death, and what the next start must leave.
struct Moment {
  const char* what;
  const char* file;
  std::optional<std::string> before;
  void (*steps)(const std::filesystem::path& work);
  std::optional<std::string> after;  // none: removed
};

const std::vector<Moment>& moments() {
  using Path = std::filesystem::path;
  static const std::vector<Moment> all = {
      {"before its record", "unborn.zt_tmp", std::nullopt, [](const Path&) {}, std::nullopt},
      {"recorded ahead of a name an earlier file holds", "earlier.zt_tmp", "earlier bytes",
       [](const Path& work) { keep(LeftoverRecord::ahead(work / "earlier.zt_tmp")); }, "earlier bytes"},
      {"recorded ahead, created, before its numbers (a backup's reservation)", "db.bak_1", std::nullopt,
       [](const Path& work) {
         keep(LeftoverRecord::ahead(work / "db.bak_1"));
         keep(OutputFile::createNew(work / "db.bak_1", 0600)).close();
       },
       std::nullopt},
      {"a reservation the complete copy replaced, before its record went", "db.bak_2", std::nullopt,
       [](const Path& work) {
         keep(LeftoverRecord::ahead(work / "db.bak_2"));
         keep(OutputFile::createNew(work / "db.bak_2", 0600)).close();
         writeText(work / "copy", "the copy");
         std::filesystem::rename(work / "copy", work / "db.bak_2");
       },
       "the copy"},
      {"a replacement begun, before its data", "begun.db", "old",
       [](const Path& work) {
         ReplaceOutcome outcome;
         keep(PendingReplacement::begin(work / "begun.db", ReplaceOptions{}, outcome));
       },
       "old"},
      {"a replacement in the middle of its data", "half.db", "old",
       [](const Path& work) {
         ReplaceOutcome outcome;
         PendingReplacement& pending = keep(PendingReplacement::begin(work / "half.db", ReplaceOptions{}, outcome));
         writeAll(pending.descriptor(), "ne");
       },
       "old"},
      {"a replacement committed", "committed.db", "old",
       [](const Path& work) {
         ReplaceOutcome outcome;
         PendingReplacement& pending = keep(PendingReplacement::begin(work / "committed.db", ReplaceOptions{}, outcome));
         writeAll(pending.descriptor(), "new");
         pending.commit();
       },
       "new"},
      {"renamed into place, before its record went", "placed.db", std::nullopt,
       [](const Path& work) {
         OutputFile& file = keep(OutputFile::createNew(work / "placed.zt_tmp", 0600));
         keep(file.recordAsLeftover(work / "placed.zt_tmp"));
         file.write("new");
         file.close();
         std::filesystem::rename(work / "placed.zt_tmp", work / "placed.db");
       },
       "new"},
      {"recorded with its numbers (as older builds record), in the middle of its data", "numbered.zt_tmp",
       std::nullopt,
       [](const Path& work) {
         OutputFile& file = keep(OutputFile::createNew(work / "numbered.zt_tmp", 0600));
         keep(file.recordAsLeftover(work / "numbered.zt_tmp"));
         file.write("half");
         file.flush();
       },
       std::nullopt},
  };
  return all;
}

constexpr const char* kDyingWriterVariable = "ZT_TEST_DYING_WRITER_WORK";

[[maybe_unused]] const bool kIsTheDyingProcess = [] {
  if (const char* work = std::getenv(kDyingWorkVariable)) leaveWhatADyingProcessLeaves(work);
  if (const char* work = std::getenv(kDyingWriterVariable)) {
    for (const Moment& moment : moments()) moment.steps(work);
    std::_Exit(0);
  }
  return false;
}();

void inADyingProcess(const std::filesystem::path& work, const char* variableName = kDyingWorkVariable) {
  ScopedEnvironment variable(variableName, work.string());
  const zt::testing::CommandResult run = zt::testing::runCommand("\"" + applicationFile().string() + "\"");
  ASSERT_EQ(run.exitCode, 0) << run.output;
}

TEST(ProcessLeftovers, OnlyTheFoldersAndFilesOfDeadProcessesGo) {
  ScratchFolder scratch;
  const std::filesystem::path base = scratch / "tmp";
  const std::filesystem::path work = scratch / "work";
  std::filesystem::create_directories(base);
  std::filesystem::create_directories(work);
  ScopedEnvironment temporaryBase(zt::testing::kTemporaryFolderVariable, base.string());

  // A dead process: its private folder, and the temporary files it was writing beside targets.
  inADyingProcess(work);
  // The second file was replaced by another one of the same name since: not the one recorded.
  // (Made before the old one goes, so it cannot get the old inode number back.)
  writeText(work / "someone-else", "someone else's");
  std::filesystem::rename(work / "someone-else", work / "replaced-since.zt_tmp");
  // A live folder (this process holds its lock) and folders of others that carry no lock.
  PrivateTempDir live;
  std::string error;
  const std::filesystem::path liveFolder = live.ensure(error);
  std::filesystem::create_directories(base / "zt_test_unlocked");
  std::filesystem::create_directories(base / "other_folder");

  EXPECT_EQ(removeLeftoversOfDeadProcesses(), 2);  // the dead process's folder and its records' folder
  EXPECT_FALSE(std::filesystem::exists(work / ".abc.zt_tmp"));
  EXPECT_TRUE(std::filesystem::exists(work / "finished.zt_tmp"));
  EXPECT_EQ(readText(work / "replaced-since.zt_tmp"), "someone else's");
  EXPECT_TRUE(std::filesystem::is_directory(liveFolder));
  EXPECT_TRUE(std::filesystem::is_directory(base / "zt_test_unlocked"));
  EXPECT_TRUE(std::filesystem::is_directory(base / "other_folder"));
  std::size_t remaining = 0;
  for (const auto& entry : std::filesystem::directory_iterator(base)) remaining += entry.path().filename().string().starts_with("zt_") ? 1 : 0;
  EXPECT_EQ(remaining, 2u);  // the live one and the unlocked one
}

TEST(ProcessLeftovers, AWriterKilledAtAnyStepLeavesOnlyWholeFiles) {
  ScratchFolder scratch;
  const std::filesystem::path work = scratch / "work";
  std::filesystem::create_directories(work);
  ScopedEnvironment temporaryBase(zt::testing::kTemporaryFolderVariable, (scratch / "tmp").string());
  std::filesystem::create_directories(scratch / "tmp");
  for (const Moment& moment : moments())
    if (moment.before) writeText(work / moment.file, *moment.before);

  inADyingProcess(work, kDyingWriterVariable);
  EXPECT_EQ(removeLeftoversOfDeadProcesses(), 1);  // the folder that held the writer's records

  std::map<std::string, std::string> expected;
  for (const Moment& moment : moments())
    if (moment.after) expected[moment.file] = *moment.after;
  std::map<std::string, std::string> left;
  for (const auto& entry : std::filesystem::directory_iterator(work))
    left[entry.path().filename().string()] = readText(entry.path()).value_or("(unreadable)");
  for (const Moment& moment : moments()) {
    auto found = left.find(moment.file);
    EXPECT_EQ(found == left.end() ? std::nullopt : std::optional<std::string>(found->second), moment.after)
        << "killed " << moment.what;
  }
  EXPECT_EQ(left, expected);  // and no temporary file of any moment
}

}  // namespace
}  // namespace zt::platform
