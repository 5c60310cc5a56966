/*
 * Exercises replaceFileAtomically, which returns nullopt on success and an error otherwise, and
 * replaceFile, whose caller fills the temporary through a callback and gets a structured outcome.
 * Failures are provoked by unsuitable targets, a read-only file, a file size cap and a callback
 * that gives up. After them the old bytes must still be there, and most of these tests also list
 * the folder, where a leftover temporary would show as an extra entry.
 */
#include "platform/atomic_replace.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <system_error>
#include <vector>

#include "platform/file_descriptor.h"
#include "tests/platform/scratch_folder.h"

namespace zt::platform {
namespace {

using zt::testing::readText;
using zt::testing::ScratchFolder;
using zt::testing::writeText;

// Lists the folder's direct entries, dot files included, so a temporary shows up whatever its
// name. Sorting is needed because directory_iterator promises no order.
std::vector<std::string> namesIn(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(ReplaceFileAtomically, CreatesAndReplacesKeepingPermissionBits) {
  ScratchFolder scratch;
  struct Case {
    std::string name;
    std::optional<std::string> oldContent;
    // Applied and checked only when oldContent is set; a new file has no earlier mode to keep.
    std::filesystem::perms oldMode;
    std::string newContent;
  };
  using std::filesystem::perms;
  const std::vector<Case> cases = {
      {"new.txt", std::nullopt, perms::none, "fresh"},
      {"kept-mode.sh", "old", perms::owner_all | perms::group_read, "#!/bin/sh\n"},
      {"emptied.txt", "something", perms::owner_read | perms::owner_write | perms::others_read, ""},
      {"binary.bin", "x", perms::owner_read | perms::owner_write, std::string("a\0b\xff", 4)},
  };
  for (const Case& c : cases) {
    std::filesystem::path target = scratch / c.name;
    if (c.oldContent) {
      writeText(target, *c.oldContent);
      std::filesystem::permissions(target, c.oldMode);
    }
    EXPECT_EQ(replaceFileAtomically(target, c.newContent), std::nullopt) << c.name;
    EXPECT_EQ(readText(target), c.newContent) << c.name;
    if (c.oldContent) {
      EXPECT_EQ(std::filesystem::status(target).permissions(), c.oldMode) << c.name;
    }
  }
  // No temporary file is left behind.
  EXPECT_EQ(namesIn(scratch.path()), (std::vector<std::string>{"binary.bin", "emptied.txt", "kept-mode.sh", "new.txt"}));
}

TEST(ReplaceFileAtomically, ReadersOfTheOldFileKeepTheOldContent) {
  ScratchFolder scratch;
  writeText(scratch / "file.txt", "old content");
  // Opened before the replacement but read only after it. The stream holds on to the file it
  // opened, so an in-place rewrite would make it read "new".
  std::ifstream reader(scratch / "file.txt", std::ios::binary);
  ASSERT_EQ(replaceFileAtomically(scratch / "file.txt", "new"), std::nullopt);
  // The extra parentheses keep this from being parsed as a function declaration.
  std::string seen((std::istreambuf_iterator<char>(reader)), std::istreambuf_iterator<char>());
  EXPECT_EQ(seen, "old content");  // the rename swapped files; nothing was truncated in place
  EXPECT_EQ(readText(scratch / "file.txt"), "new");
}

TEST(ReplaceFileAtomically, FailuresLeaveTheOldFileAndNoTemporaryFile) {
  ScratchFolder scratch;
  writeText(scratch / "folder/inside.txt", "keep");
  writeText(scratch / "file.txt", "precious");
  struct Case {
    std::string target;
  };
  const std::vector<Case> cases = {
      {"folder"},              // a folder is never replaced by a file
      {"missing/child.txt"},   // no folder to write in
      {"file.txt/child.txt"},  // a file where a folder should be
  };
  for (const Case& c : cases) EXPECT_NE(replaceFileAtomically(scratch / c.target, "new"), std::nullopt) << c.target;
  EXPECT_EQ(readText(scratch / "folder/inside.txt"), "keep");
  EXPECT_EQ(readText(scratch / "file.txt"), "precious");
  // No "missing" entry either: the call does not create parent folders, unlike
  // replaceFileContents.
  EXPECT_EQ(namesIn(scratch.path()), (std::vector<std::string>{"file.txt", "folder"}));
}

TEST(ReplaceFileAtomically, AReadOnlyFileIsNotReplaced) {
  if (!zt::testing::filePermissionsApply()) GTEST_SKIP() << "permissions do not stop this process";
  ScratchFolder scratch;
  writeText(scratch / "read-only.txt", "protected");
  using std::filesystem::perms;
  std::filesystem::permissions(scratch / "read-only.txt", perms::owner_read | perms::group_read | perms::others_read);
  // On POSIX a rename needs write permission on the folder, not on the file it replaces, so the
  // refusal has to come from a separate check of the target.
  EXPECT_NE(replaceFileAtomically(scratch / "read-only.txt", "new"), std::nullopt);
  EXPECT_EQ(readText(scratch / "read-only.txt"), "protected");
}

// A file-size limit makes the write fail part-way, as a full disk would.
TEST(ReplaceFileAtomically, AWriteThatFailsPartWayKeepsTheOldContent) {
  ScratchFolder scratch;
  writeText(scratch / "file.txt", "precious");
  std::optional<std::string> error;
  {
    zt::testing::FileSizeCap cap(4096);
    if (!cap.active()) GTEST_SKIP() << "no file size limit on this system";
    // 100000 bytes against a cap of 4096: at most the first 4096 can reach the temporary before
    // the write fails.
    error = replaceFileAtomically(scratch / "file.txt", std::string(100000, 'x'));
  }
  EXPECT_NE(error, std::nullopt);
  EXPECT_EQ(readText(scratch / "file.txt"), "precious");
  EXPECT_EQ(namesIn(scratch.path()), (std::vector<std::string>{"file.txt"}));
}

TEST(ReplaceFile, AFailedFillLeavesTheTargetAndNoTemporaryWhateverTheNaming) {
  struct Case {
    std::string name;
    ReplaceOptions::TemporaryName naming;
  };
  const std::vector<Case> cases = {
      {"hidden random name", ReplaceOptions::TemporaryName::HiddenRandom},
      {"target with suffix", ReplaceOptions::TemporaryName::TargetWithSuffix},
  };
  for (const Case& c : cases) {
    // A fresh folder for each naming, so that a temporary left by one case cannot appear in the
    // listing of the next.
    ScratchFolder scratch;
    writeText(scratch / "file.txt", "precious");
    ReplaceOptions options;
    options.temporaryName = c.naming;
    // The callback reports failure by returning false with an errno value in error. It writes 7
    // bytes first, so the temporary to be discarded is not empty.
    ReplaceOutcome outcome = replaceFile(scratch / "file.txt", options, [](int descriptor, int& error) {
      EXPECT_TRUE(writeAll(descriptor, "partial"));
      error = ENOSPC;
      return false;
    });
    EXPECT_EQ(outcome.failure, ReplaceFailure::Write) << c.name;
    // The code set by the callback must survive the cleanup, rather than be overwritten by the
    // errno of a later call.
    EXPECT_EQ(outcome.systemMessage, std::generic_category().message(ENOSPC)) << c.name;
    // Only the folder part is looked for, so the check does not depend on which file name the
    // message gives.
    EXPECT_NE(outcome.message.find((scratch / "").string()), std::string::npos) << c.name << ": " << outcome.message;
    EXPECT_EQ(readText(scratch / "file.txt"), "precious") << c.name;
    EXPECT_EQ(namesIn(scratch.path()), (std::vector<std::string>{"file.txt"})) << c.name;
  }
}

}  // namespace
}  // namespace zt::platform
