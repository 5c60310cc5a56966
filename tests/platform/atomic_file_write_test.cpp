/*
 * Checks that replaceFileContents and replaceFileWithCopy put new bytes in place whole, and that a
 * failed call leaves the earlier bytes alone. Each test lays out files and links in the fixture's
 * scratch folder and makes the call, then looks at the target, at files a link could lead to, or
 * for a leftover temporary. fileIdentity serves to show that a link and its file are still the
 * same file, and the last test covers it alone.
 */
#include "platform/atomic_file_write.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "tests/support/test_system.h"

namespace zt::platform {
namespace {

namespace fs = std::filesystem;

// Binary mode keeps NUL bytes and line ends as they are on disk. A file that cannot be opened
// reads as an empty string, the same as an empty file.
std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream content;
  content << in.rdbuf();
  return content.str();
}

void writeFile(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

class AtomicFileWrite : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = zt::testing::createScratchFolder("zt_atomic_");
    // A fatal failure in SetUp skips the test body, so no test builds paths on an empty folder and
    // writes into the working directory.
    ASSERT_FALSE(folder.empty());
  }
  void TearDown() override { fs::remove_all(folder); }
  // Looks at the name itself without following a link, so a dangling symlink left there counts as
  // a temporary too.
  bool hasTemporary(const fs::path& target) const {
    return fs::exists(fs::symlink_status(fs::path(target.string() + std::string(kTemporarySuffix))));
  }
  fs::path folder;
};

TEST_F(AtomicFileWrite, WritesNewAndExistingFilesKeepingTheMode) {
  const fs::path target = folder / "data.json";
  ASSERT_TRUE(replaceFileContents(target, "{\"a\":1}").ok());
  EXPECT_EQ(readFile(target), "{\"a\":1}");
  fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  // The length is needed: built from the literal alone, the string would end at the first NUL and
  // be empty.
  ASSERT_TRUE(replaceFileContents(target, std::string("\0x\0", 3)).ok());
  EXPECT_EQ(readFile(target), std::string("\0x\0", 3));
  EXPECT_EQ(fs::status(target).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_FALSE(hasTemporary(target));

  const fs::path nested = folder / "new" / "deeper" / "out.json";
  ASSERT_TRUE(replaceFileContents(nested, "[]").ok());
  EXPECT_EQ(readFile(nested), "[]");
}

TEST_F(AtomicFileWrite, PlantedTemporaryLinkIsReplacedNotWrittenThrough) {
  const fs::path target = folder / "data.json";
  const fs::path victim = folder / "victim.txt";
  writeFile(target, "old");
  writeFile(victim, "precious");
  // Opening this name for writing without removing the link first would overwrite victim.txt. The
  // spelled-out name must stay equal to the target plus kTemporarySuffix, or the call never meets
  // the link.
  fs::create_symlink(victim, folder / "data.json.zt_tmp");
  ASSERT_TRUE(replaceFileContents(target, "new").ok());
  EXPECT_EQ(readFile(target), "new");
  EXPECT_EQ(readFile(victim), "precious");
  EXPECT_FALSE(hasTemporary(target));

  writeFile(folder / "data.json.zt_tmp", "leftover from an interrupted save");
  ASSERT_TRUE(replaceFileContents(target, "newer").ok());
  EXPECT_EQ(readFile(target), "newer");
  EXPECT_FALSE(hasTemporary(target));
}

TEST_F(AtomicFileWrite, TargetLinkKeepsPointingAtTheUpdatedFile) {
  const fs::path real = folder / "real.json";
  const fs::path link = folder / "link.json";
  writeFile(real, "old");
  fs::create_symlink("real.json", link);
  ASSERT_TRUE(replaceFileContents(link, "new").ok());
  // A rename onto the link's own path would turn it into a regular file and leave real.json old,
  // so the link must be resolved first.
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(readFile(real), "new");
  EXPECT_EQ(fileIdentity(link), fileIdentity(real));
}

TEST_F(AtomicFileWrite, FailuresLeaveTheTargetAndNoTemporary) {
  const fs::path plainFile = folder / "plain";
  writeFile(plainFile, "x");
  const fs::path directory = folder / "dir.json";
  fs::create_directories(directory);
  struct Case {
    std::string name;
    fs::path target;
    WriteFailure failure;
  };
  // The cases fail at different steps: no temporary can be created below a plain file, while for
  // the directory only the final rename fails, when a temporary already exists and must be
  // removed.
  const std::vector<Case> cases = {
      {"parent is a file", plainFile / "out.json", WriteFailure::Open},
      {"target is a directory", directory, WriteFailure::Rename},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const WriteOutcome outcome = replaceFileContents(c.target, "content");
    EXPECT_EQ(outcome.failure, c.failure);
    EXPECT_FALSE(outcome.systemMessage.empty());
    EXPECT_FALSE(hasTemporary(c.target));
  }
  EXPECT_TRUE(fs::is_directory(directory));
  EXPECT_EQ(readFile(plainFile), "x");
}

TEST_F(AtomicFileWrite, WriteFailureRemovesTheTemporary) {
  // A file size limit makes the write itself fail (EFBIG), as a full disk would.
  const fs::path target = folder / "data.json";
  writeFile(target, "old");
  // Declared outside the block so that the cap's lifetime ends before the expectations run.
  WriteOutcome outcome;
  {
    zt::testing::FileSizeCap cap(4096);
    if (!cap.active()) GTEST_SKIP() << "no file size limit on this system";
    outcome = replaceFileContents(target, std::string(10000, 'x'));
  }
  EXPECT_EQ(outcome.failure, WriteFailure::Write);
  EXPECT_EQ(readFile(target), "old");
  EXPECT_FALSE(hasTemporary(target));
}

TEST_F(AtomicFileWrite, CopyReplacesALinkAtTheDestination) {
  const fs::path source = folder / "data.json";
  const fs::path backup = folder / "data.json.bak";
  const fs::path victim = folder / "victim.txt";
  writeFile(source, std::string(3 << 20, 'q'));
  writeFile(victim, "precious");
  fs::create_symlink(victim, backup);
  ASSERT_TRUE(replaceFileWithCopy(source, backup).ok());
  // Here the link itself gives way, whereas replaceFileContents keeps it and updates the file
  // behind it.
  EXPECT_FALSE(fs::is_symlink(backup));
  EXPECT_EQ(readFile(backup), readFile(source));
  EXPECT_EQ(readFile(victim), "precious");
  EXPECT_EQ(replaceFileWithCopy(folder / "missing", backup).failure, WriteFailure::Open);
  EXPECT_EQ(readFile(backup), readFile(source));
}

TEST_F(AtomicFileWrite, IdentityFollowsLinksAndSpellings) {
  const fs::path real = folder / "real.json";
  writeFile(real, "x");
  fs::create_symlink(real, folder / "link.json");
  EXPECT_TRUE(fileIdentity(real).has_value());
  EXPECT_EQ(fileIdentity(real), fileIdentity(folder / "link.json"));
  EXPECT_EQ(fileIdentity(real), fileIdentity(folder / "." / "real.json"));
  EXPECT_FALSE(fileIdentity(folder / "missing").has_value());
  // Same content as real.json, so unequal identities show that the bytes are not what is compared.
  writeFile(folder / "other.json", "x");
  EXPECT_NE(fileIdentity(real), fileIdentity(folder / "other.json"));
}

}  // namespace
}  // namespace zt::platform
