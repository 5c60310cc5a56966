#include "platform/process_leftovers.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/application_folder.h"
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

[[maybe_unused]] const bool kIsTheDyingProcess = [] {
  if (const char* work = std::getenv(kDyingWorkVariable)) leaveWhatADyingProcessLeaves(work);
  return false;
}();

void inADyingProcess(const std::filesystem::path& work) {
  ScopedEnvironment variable(kDyingWorkVariable, work.string());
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

}  // namespace
}  // namespace zt::platform
