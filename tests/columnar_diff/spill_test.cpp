// DuckDB's temporary files: a CSV file larger than the memory limit is read by spilling
// into the session's private folder, which goes at close; running out of memory or of
// temporary disk space is told as such.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "columnar_diff/columnar_session.h"
#include "columnar_diff/columnar_table_diff.h"
#include "columnar_diff/space_shortage.h"
#include "columnar_fixture.h"
#include "platform/private_temp_dir.h"
#include "platform/process_leftovers.h"
#include "tests/support/test_system.h"

namespace zt::columnar {
namespace {

using testing::FixtureWriter;
using testing::TempFolder;

// About 76 MB of CSV, which the CSV reader cannot hold within 80 MB besides its buffers.
std::string writeLargeCsv(FixtureWriter& writer, const TempFolder& folder) {
  const std::string path = folder.file("large.csv");
  writer.csv(path, "SELECT i, hash(i) AS h, 'label ' || i AS name, i * 0.25 AS v FROM range(1500000) t(i)");
  return path;
}

// The files DuckDB holds blocks in, as it lists them.
std::vector<std::filesystem::path> temporaryFiles(const ColumnarSession& session) {
  DuckDbResult result(session.binding);
  std::string error;
  EXPECT_TRUE(session.run("SELECT path FROM duckdb_temporary_files()", &result, error)) << error;
  std::vector<std::filesystem::path> files;
  for (DuckDbIndex row = 0; row < result.rowCount(); ++row) files.emplace_back(session.binding.cellText(result, 0, row));
  return files;
}

bool isEmptyFolder(const std::filesystem::path& folder) {
  return std::filesystem::is_directory(folder) && std::filesystem::is_empty(folder);
}

TEST(ColumnarSpill, ALargeCsvSpillsIntoThePrivateFolderGoneAtClose) {
  TempFolder folder;
  FixtureWriter writer;
  const std::string csv = writeLargeCsv(writer, folder);
  // DuckDB's own default would put ".tmp" here.
  const std::filesystem::path working = folder.path / "working";
  std::filesystem::create_directories(working);
  const std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(working);

  ColumnarSession session(testing::runtimeBinding());
  session.threads = 2;
  session.memoryLimit = "80MB";
  const Json opened = openColumnar(session, csv, csv);
  ASSERT_EQ(opened["kind"], "ok") << opened.dump();
  EXPECT_EQ(opened["items"][0]["records"], Json::array({1500000, 1500000}));
  const std::filesystem::path spill = session.spillFolder.path();
  ASSERT_FALSE(spill.empty());

  std::vector<std::filesystem::path> spilled = temporaryFiles(session);
  ASSERT_FALSE(spilled.empty()) << "the copy fitted in memory: nothing was spilled";
  for (const std::filesystem::path& file : spilled) {
    EXPECT_TRUE(std::filesystem::is_regular_file(file)) << file;
    EXPECT_TRUE(std::filesystem::equivalent(file.parent_path(), spill)) << file;
  }
  // The folder is a live one of this process: a start-up clean-up passes it by, and takes it
  // once the process is killed (the lock it holds then is free).
  EXPECT_TRUE(std::filesystem::exists(spill / platform::kPrivateFolderLock));
  platform::removeLeftoversOfDeadProcesses();
  EXPECT_TRUE(std::filesystem::exists(spilled.front()));

  // The comparison's scratch tables spill there as well.
  const Json compared = compareTables(session, "data", "data");
  ASSERT_FALSE(compared.contains("error")) << compared.dump();
  EXPECT_EQ(compared["counts"]["same"], 1500000);
  for (const std::filesystem::path& file : temporaryFiles(session))
    EXPECT_TRUE(std::filesystem::equivalent(file.parent_path(), spill)) << file;

  // A new open takes a fresh folder; closing removes it.
  ASSERT_EQ(openColumnar(session, csv, csv)["kind"], "ok");
  EXPECT_FALSE(std::filesystem::exists(spill));
  const std::filesystem::path reopened = session.spillFolder.path();
  EXPECT_TRUE(std::filesystem::is_directory(reopened));
  closeSession(session);
  EXPECT_FALSE(std::filesystem::exists(reopened));

  std::filesystem::current_path(previous);
  EXPECT_TRUE(isEmptyFolder(working));
}

// Apart from the spilling itself: Wine cannot show a folder's access list.
TEST(ColumnarSpill, TheSpillFolderIsPrivateUnderTheTemporaryBase) {
  TempFolder folder;
  FixtureWriter writer;
  const std::string csv = folder.file("small.csv");
  writer.csv(csv, "SELECT i FROM range(10) t(i)");
  ColumnarSession session(testing::runtimeBinding());
  ASSERT_EQ(openColumnar(session, csv, csv)["kind"], "ok");
  const std::filesystem::path spill = session.spillFolder.path();
  ASSERT_FALSE(spill.empty());
  // Made from the base, so compared as written: equivalent() cannot open folders under Wine.
  EXPECT_EQ(spill.parent_path() / "", platform::temporaryBase() / "");
  EXPECT_TRUE(zt::testing::onlyThisUserMayEnter(spill));
  closeSession(session);
}

struct ShortageCase {
  std::string name;
  std::string memoryLimit;
  std::uint64_t fileSizeCap;  // 0: none
  std::string detailStart;
};

TEST(ColumnarSpill, RunningOutOfMemoryOrTemporarySpaceIsSaidSo) {
  TempFolder folder;
  FixtureWriter writer;
  const std::string csv = writeLargeCsv(writer, folder);
  const std::string small = folder.write("small.csv", "n\n1\n");
  const std::vector<ShortageCase> cases = {
      // Below what the reader's buffers take, even with every block written out.
      {"memory limit too low", "40MB", 0, "could not allocate block"},
      // The spilled blocks meet the file-size limit, as on a disk that is full.
      {"temporary files cannot grow", "80MB", 1 << 20, "Could not write file"},
  };
  for (const ShortageCase& c : cases) {
    SCOPED_TRACE(c.name);
    ColumnarSession session(testing::runtimeBinding());
    session.threads = 2;
    session.memoryLimit = c.memoryLimit;
    Json opened;
    {
      std::optional<zt::testing::FileSizeCap> cap;
      if (c.fileSizeCap != 0) {
        cap.emplace(c.fileSizeCap);
        // The last case: the skip passes by no other.
        if (!cap->active()) GTEST_SKIP() << "no file-size limit on this system";
      }
      opened = openColumnar(session, small, csv);
    }
    EXPECT_EQ(opened["kind"], "error");
    EXPECT_EQ(opened["code"], "INSPECT_FAILED");
    const std::string expected = "Right: Not enough memory or temporary disk space to read " + csv + ": " + c.detailStart;
    EXPECT_EQ(opened["message"].get<std::string>().substr(0, expected.size()), expected) << opened["message"];
    EXPECT_EQ(opened["message"].get<std::string>().find('\n'), std::string::npos) << opened["message"];
    EXPECT_FALSE(session.isOpen());
    EXPECT_TRUE(session.spillFolder.path().empty());
  }
}

TEST(ColumnarSpill, ShortageMessagesAreRewordedOthersKept) {
  struct Case {
    std::string duckDb;
    std::string shown;  // empty: unchanged
  };
  const std::vector<Case> cases = {
      {"Out of Memory Error: could not allocate block of size 30.5 MiB (33.1 MiB/61.0 MiB used)\n\nPossible "
       "solutions:\n* Reducing the number of threads (SET threads=X)",
       "could not allocate block of size 30.5 MiB (33.1 MiB/61.0 MiB used)"},
      {"Out of Memory Error: failed to offload data block of size 256.0 KiB (17.8 MiB/18.0 MiB used).\nThis limit was "
       "set by the 'max_temp_directory_size' setting.",
       "failed to offload data block of size 256.0 KiB (17.8 MiB/18.0 MiB used)"},
      {"IO Error: Could not write file \"/tmp/zt_a1/duckdb_temp_storage_S96K-0.tmp\": No space left on device",
       "Could not write file \"/tmp/zt_a1/duckdb_temp_storage_S96K-0.tmp\": No space left on device"},
      {"IO Error: Could not write file \"/tmp/zt_a1/x.tmp\": Disk quota exceeded",
       "Could not write file \"/tmp/zt_a1/x.tmp\": Disk quota exceeded"},
      {"IO Error: Could not write file \"C:\\Temp\\zt_a1\\x.tmp\": There is not enough space on the disk.",
       "Could not write file \"C:\\Temp\\zt_a1\\x.tmp\": There is not enough space on the disk"},
      // A failure of the file itself keeps DuckDB's words.
      {"Invalid Input Error: Error when sniffing file \"/data/a.csv\".", ""},
      {"IO Error: No files found that match the pattern \"/data/a.csv\"", ""},
      {"DuckDB query failed", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.duckDb);
    const std::string shown = explainSpaceShortage("read /data/a.csv", c.duckDb);
    if (c.shown.empty()) EXPECT_EQ(shown, c.duckDb);
    else EXPECT_EQ(shown, "Not enough memory or temporary disk space to read /data/a.csv: " + c.shown);
  }
}

}  // namespace
}  // namespace zt::columnar
