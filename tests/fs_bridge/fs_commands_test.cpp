/*
 * Runs each file command against real files in scratch roots and checks both the reply and what is
 * left on disk. A test lays out files, sends requests through ask, then compares whole JSON
 * replies, so an extra or missing field fails too. Many tests are tables run against one bridge
 * and one folder, so a later case can depend on what an earlier one created or removed. Times are
 * set after the writes, because writing a file or adding an entry to a folder changes its
 * last-write time.
 */
#include "fs_bridge/fs_commands.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <limits>
#include <string>
#include <vector>

#include "tests/fs_bridge/bridge_test_support.h"

namespace zt::fs {
namespace {

using zt::testing::readText;
using zt::testing::ScopedEnvironment;
using zt::testing::writeText;

// Sets a file's last-write time to `seconds` since 1970 (negative: before 1970).
void setMtime(const std::filesystem::path& path, long seconds, long nanoseconds = 0) {
  // An ASSERT macro returns only from the function it stands in, which must return void. If the
  // time cannot be set the failure is recorded, but the calling test goes on.
  ASSERT_TRUE(zt::testing::setLastWriteTime(path, seconds, nanoseconds)) << path;
}

// Last-write time in milliseconds; of a link itself when `ofLink` is set.
std::int64_t mtimeOf(const std::filesystem::path& path, bool ofLink = false) {
  return zt::testing::lastWriteMilliseconds(path, ofLink);
}

class FsCommands : public ::testing::Test, public BridgeFixture {};

TEST_F(FsCommands, ReadAnswersBytesSizeAndTime) {
  struct Case {
    std::string name;
    std::string content;
    long seconds;
    std::string base64;
    std::int64_t mtime;
  };
  // Lengths 1, 2 and 3 cover the Base64 endings "==", "=" and none; the three bytes 00 FF 0A give
  // "AP8K" and show that zero and non-text bytes survive.
  const std::vector<Case> cases = {
      {"empty.txt", "", 1600000000, "", 1600000000000},
      {"one.txt", "f", 1600000000, "Zg==", 1600000000000},
      {"two.txt", "fo", 1600000000, "Zm8=", 1600000000000},
      {"three.bin", std::string("\0\xff\n", 3), 1, "AP8K", 1000},
      {"old.txt", "1969", -86400, "MTk2OQ==", 0},  // times before 1970 read as 0
  };
  for (const Case& c : cases) {
    writeText(left / c.name, c.content);
    setMtime(left / c.name, c.seconds, 123456789);
    // The 123456789 nanoseconds set above count as 123 whole milliseconds, so 1600000000 seconds
    // become 1600000000123. An expected 0 stands for a time before 1970 and gets no milliseconds
    // added.
    Json expected = {{"type", "fsRead"}, {"id", c.name}, {"size", c.content.size()},
                     {"mtime", c.mtime == 0 ? 0 : c.mtime + 123}, {"dataBase64", c.base64}};
    EXPECT_EQ(ask(bridge, {{"type", "fs.read"}, {"id", c.name}, {"path", c.name}}), expected);
  }
}

// fs.read writes its reply text by hand; it must be exactly what the shared serializer gives.
TEST_F(FsCommands, ReadReplyTextIsTheCanonicalReplyText) {
  // The seven bytes mix plain letters, a two-byte UTF-8 letter, a zero and FF; their Base64 holds
  // a slash and padding, characters that text written by hand could render differently from the
  // serializer.
  writeText(left / "data.bin", std::string("caf\xC3\xA9\0\xff", 7));
  setMtime(left / "data.bin", 1234567890, 987000000);
  const std::vector<Json> ids = {nullptr, 7, -1, 1.5, "quote \" and \xC3\xA9", Json{{"b", 1}, {"a", {true, nullptr}}}, Json::array()};
  for (const Json& id : ids) {
    Json request = {{"type", "fs.read"}, {"path", "data.bin"}};
    // A null id is tested by leaving the field out; the reply must still contain "id" with null.
    if (!id.is_null()) request["id"] = id;
    Json expected = {{"type", "fsRead"}, {"id", id}, {"size", 7}, {"mtime", 1234567890987}, {"dataBase64", "Y2Fmw6kA/w=="}};
    // The raw texts are compared here, because parsing them first would hide differences in
    // spacing, key order or escaping.
    EXPECT_EQ(replyText(bridge, request.dump()), toReplyText(expected)) << id;
  }
}

TEST_F(FsCommands, ReadRefusesWhatIsNotAReadableFile) {
  std::filesystem::create_directories(left / "folder");
  // A skip ends the whole test, so where no pipe can be made the folder, missing-file and size
  // cases do not run either.
  if (!zt::testing::makeNamedPipe(left / "pipe")) GTEST_SKIP() << "no named pipes in folders on this system";
  // (a pipe would block a plain read forever)
  // A sparse file just above the bound: refused before anything is allocated.
  writeText(left / "huge.bin", "");
  // One byte over the limit is the smallest size that must be refused. resize_file extends the
  // file without this test having to write the content.
  std::filesystem::resize_file(left / "huge.bin", kMaxReadBytes + 1);
  struct Case {
    std::string path;
    std::string message;
  };
  // Messages name the resolved path, not the requested one: "sub\\missing.txt" is reported with a
  // forward slash, and an empty path as the left root itself.
  const std::vector<Case> cases = {
      {"folder", "Cannot read file: " + (left / "folder").string()},
      {"missing.txt", "Cannot read file: " + (left / "missing.txt").string()},
      {"pipe", "Cannot read file: " + (left / "pipe").string()},
      {"sub\\missing.txt", "Cannot read file: " + (left / "sub/missing.txt").string()},
      {"", "Cannot read file: " + left.string()},
      {"huge.bin", "File too large to read: " + (left / "huge.bin").string()},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ask(bridge, {{"type", "fs.read"}, {"id", 1}, {"path", c.path}}), errorReply(1, "FS_READ_FAILED", c.message)) << c.path;
}

TEST_F(FsCommands, WriteDecodesCreatesParentsAndReplacesWhole) {
  writeText(left / "existing.txt", "a much longer old content that must vanish");
  // These permissions are set before the write so that the check after the loop can tell whether
  // replacing the content kept them.
  std::filesystem::permissions(left / "existing.txt", std::filesystem::perms::owner_read |
                                                         std::filesystem::perms::owner_write |
                                                         std::filesystem::perms::group_read);
  struct Case {
    std::string path;
    std::optional<std::string> dataBase64;
    std::string expected;
  };
  // Line breaks inside the Base64 are skipped, and decoding ends at the first padding:
  // "aGk=aGVsbG8=" yields "hi" and the rest is ignored. Without dataBase64 an empty file is
  // written, not an error.
  const std::vector<Case> cases = {
      {"plain.txt", "aGVsbG8=", "hello"},
      {"lines.txt", "aGVs\r\nbG8=\n", "hello"},
      {"after-end.txt", "aGk=aGVsbG8=", "hi"},
      {"no-data.txt", std::nullopt, ""},
      {"sub/new/file.txt", "eA==", "x"},
      {"sub\\other\\file.txt", "eQ==", "y"},
      {"existing.txt", "c2hvcnQ=", "short"},
      {"名前.txt", "5ZCN", "\xE5\x90\x8D"},
  };
  for (const Case& c : cases) {
    Json request = {{"type", "fs.write"}, {"id", c.path}, {"path", c.path}};
    if (c.dataBase64) request["dataBase64"] = *c.dataBase64;
    Json reply = ask(bridge, request);
    std::string slashed = c.path;
    // The written file is looked up with forward slashes, since a backslash in a request separates
    // folders and must not end up inside a file name.
    std::replace(slashed.begin(), slashed.end(), '\\', '/');
    std::filesystem::path written = left / slashed;
    // The size counts decoded bytes, so "aGVsbG8=" gives 5, not 8. The time is read from disk
    // after the reply, so the two agree only if the reply tells the finished file's time.
    Json expected = {{"type", "fsWrite"}, {"id", c.path}, {"size", c.expected.size()}, {"mtime", mtimeOf(written)}};
    EXPECT_EQ(reply, expected) << c.path;
    EXPECT_EQ(readText(written), c.expected) << c.path;
  }
  EXPECT_EQ(std::filesystem::status(left / "existing.txt").permissions(),
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write | std::filesystem::perms::group_read);
  // The walk covers the folders created on the way too: no file with this ending may stay behind
  // after a successful write.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(left))
    EXPECT_FALSE(entry.path().string().ends_with(".zt_tmp")) << entry.path();
}

TEST_F(FsCommands, WriteWithEmptyPathReplacesALaunchedFile) {
  writeText(scratch / "launched/a.txt", "old");
  writeText(scratch / "launched/b.txt", "other");
  // Here the roots are files, not folders, so an empty or absent path names the root file itself.
  FsBridge files(scratch / "launched/a.txt", scratch / "launched/b.txt");
  EXPECT_EQ(ask(files, {{"type", "fs.write"}, {"path", ""}, {"dataBase64", "bmV3"}})["type"], "fsWrite");
  EXPECT_EQ(readText(scratch / "launched/a.txt"), "new");
  // This request leaves out the path altogether and selects the file by side alone; "UlI=" decodes
  // to the two bytes "RR".
  EXPECT_EQ(ask(files, {{"type", "fs.write"}, {"side", "right"}, {"dataBase64", "UlI="}})["size"], 2);
  EXPECT_EQ(readText(scratch / "launched/b.txt"), "RR");
}

TEST_F(FsCommands, WriteThatCannotHappenLeavesEverythingAsItWas) {
  writeText(left / "folder/inside.txt", "keep");
  writeText(left / "file.txt", "keep too");
  // Three targets that cannot become a file: an existing folder, a path below a file, and the left
  // root, which is a folder here. They share one message that names no path.
  for (const std::string path : {"folder", "file.txt/child.txt", ""})
    EXPECT_EQ(ask(bridge, {{"type", "fs.write"}, {"id", 2}, {"path", path}, {"dataBase64", "eA=="}}),
              errorReply(2, "FS_WRITE_FAILED", "Cannot write file."))
        << path;
  EXPECT_EQ(readText(left / "folder/inside.txt"), "keep");
  EXPECT_EQ(readText(left / "file.txt"), "keep too");
}

TEST_F(FsCommands, ListReportsEveryEntryOnceWithItsAttributes) {
  writeText(left / "a.txt", "abc");
  setMtime(left / "a.txt", 1700000000);
  std::filesystem::create_directories(left / "folder/deeper");
  // The folder's time is set after "deeper" was created in it. The file written next goes into
  // "deeper", so it leaves this folder's own time alone.
  setMtime(left / "folder", 1700000001);
  writeText(left / "folder/deeper/not-listed.txt", "x");
  writeText(left / ".hidden", "");
  setMtime(left / ".hidden", -5);
  std::filesystem::create_symlink("a.txt", left / "link-to-a");
  // The target "gone" does not exist. The link must still be listed, with the largest 64-bit
  // number as its size and the time of the link itself; the working link above gets the size and
  // time of a.txt instead.
  std::filesystem::create_symlink("gone", left / "broken");

  Json reply = ask(bridge, {{"type", "fs.list"}, {"id", 4}, {"path", ""}});
  ASSERT_EQ(reply["type"], "fsList");
  std::vector<Json> entries(reply["entries"].begin(), reply["entries"].end());
  // The order in which a folder yields its entries is unspecified, so both lists are compared
  // sorted by name.
  std::sort(entries.begin(), entries.end(), [](const Json& a, const Json& b) { return a["name"] < b["name"]; });
  const std::uint64_t unknown = std::numeric_limits<std::uint64_t>::max();
  std::vector<Json> expected = {
      {{"name", ".hidden"}, {"dir", false}, {"size", 0}, {"mtime", 0}},
      {{"name", "a.txt"}, {"dir", false}, {"size", 3}, {"mtime", 1700000000000}},
      {{"name", "broken"}, {"dir", false}, {"size", unknown}, {"mtime", mtimeOf(left / "broken", true)}},
      {{"name", "folder"}, {"dir", true}, {"size", 0}, {"mtime", 1700000001000}},
      {{"name", "link-to-a"}, {"dir", false}, {"size", 3}, {"mtime", 1700000000000}},
  };
  EXPECT_EQ(entries, expected);

  struct Case {
    std::string path;
    std::size_t count;
  };
  // Listing a file, a missing path or a broken link answers an empty list, not an error. "folder"
  // counts 1 because only "deeper" is a direct child; the file below that is not included.
  const std::vector<Case> cases = {{"folder", 1}, {"folder/deeper", 1}, {"a.txt", 0}, {"missing", 0}, {"broken", 0}};
  for (const Case& c : cases) {
    Json listed = ask(bridge, {{"type", "fs.list"}, {"id", 5}, {"path", c.path}});
    EXPECT_EQ(listed["type"], "fsList") << c.path;
    EXPECT_EQ(listed["entries"].size(), c.count) << c.path;
  }
}

TEST_F(FsCommands, NamesThatAreNotUtf8StillGiveAValidReply) {
  writeText(left / "bad\xff.txt", "x");
  std::string text = replyText(bridge, Json{{"type", "fs.list"}, {"id", 1}, {"path", ""}}.dump());
  Json reply = Json::parse(text);  // throws on invalid UTF-8
  ASSERT_EQ(reply["entries"].size(), 1u);
  // The byte FF cannot occur in UTF-8, so the reply carries the replacement character U+FFFD, the
  // bytes EF BF BD, in its place.
  EXPECT_EQ(reply["entries"][0]["name"], "bad\xEF\xBF\xBD.txt");
}

TEST_F(FsCommands, StatDescribesOneEntryOrAnswersNotFound) {
  writeText(left / "sub/file.txt", "12345");
  setMtime(left / "sub/file.txt", 1500000000);
  // Creating file.txt changed the folder's time, so the folder's turn comes after the file's.
  setMtime(left / "sub", 1500000001);
  Json notFound = {{"type", "error"}, {"id", 6}, {"code", "NOT_FOUND"}, {"message", "Not found"}};
  struct Case {
    std::string path;
    Json expected;
  };
  // An empty path describes the root under its own folder name, "left". A path that continues
  // below a file counts as not found, just like a missing name.
  const std::vector<Case> cases = {
      {"sub/file.txt",
       {{"type", "fsStat"}, {"id", 6}, {"entry", {{"name", "file.txt"}, {"dir", false}, {"size", 5}, {"mtime", 1500000000000}}}}},
      {"sub", {{"type", "fsStat"}, {"id", 6}, {"entry", {{"name", "sub"}, {"dir", true}, {"size", 0}, {"mtime", 1500000001000}}}}},
      {"", {{"type", "fsStat"}, {"id", 6}, {"entry", {{"name", "left"}, {"dir", true}, {"size", 0}, {"mtime", mtimeOf(left)}}}}},
      {"sub/missing.txt", notFound},
      {"sub/file.txt/below", notFound},
  };
  for (const Case& c : cases) EXPECT_EQ(ask(bridge, {{"type", "fs.stat"}, {"id", 6}, {"path", c.path}}), c.expected) << c.path;
}

TEST_F(FsCommands, MkdirCreatesParentsAndAcceptsExistingFolders) {
  writeText(left / "file.txt", "in the way");
  struct Case {
    std::string path;
    bool ok;
  };
  // Order matters: the second "new" meets the folder made by the first and must still succeed, as
  // must the root itself. A file in the way fails both as the target and as a parent.
  const std::vector<Case> cases = {{"new", true}, {"a/b/c", true}, {"a\\b\\d", true}, {"new", true}, {"", true},
                                   {"file.txt", false}, {"file.txt/below", false}};
  for (const Case& c : cases) {
    Json reply = ask(bridge, {{"type", "fs.mkdir"}, {"id", 7}, {"path", c.path}});
    if (c.ok) {
      EXPECT_EQ(reply, (Json{{"type", "fsOk"}, {"id", 7}})) << c.path;
    } else {
      EXPECT_EQ(reply["type"], "error") << c.path;
      EXPECT_FALSE(reply["message"].get<std::string>().empty()) << c.path;  // the system's own text
      EXPECT_EQ(reply["code"], "FS_MKDIR_FAILED") << c.path;
    }
  }
  EXPECT_TRUE(std::filesystem::is_directory(left / "a/b/c"));
  EXPECT_TRUE(std::filesystem::is_directory(left / "a/b/d"));
  // The two failed requests must not have replaced or emptied the file that stood in the way.
  EXPECT_EQ(readText(left / "file.txt"), "in the way");
}

TEST_F(FsCommands, DeleteMovesFilesAndFoldersToTheTrash) {
  writeText(left / "note.txt", "note");
  writeText(left / "folder/a.txt", "a");
  writeText(left / "folder/deep/b.txt", "b");
  struct Case {
    std::string path;
    Json expected;
  };
  // The cases build on each other: note.txt succeeds once and fails when asked for again, with the
  // same reply as a name that never existed.
  const std::vector<Case> cases = {
      {"note.txt", {{"type", "fsOk"}, {"id", 8}}},
      {"folder", {{"type", "fsOk"}, {"id", 8}}},
      {"missing.txt", errorReply(8, "FS_DELETE_FAILED", "Delete failed.")},
      {"note.txt", errorReply(8, "FS_DELETE_FAILED", "Delete failed.")},  // already gone
  };
  for (const Case& c : cases) EXPECT_EQ(ask(bridge, {{"type", "fs.delete"}, {"id", 8}, {"path", c.path}}), c.expected) << c.path;
  EXPECT_FALSE(std::filesystem::exists(left / "note.txt"));
  EXPECT_FALSE(std::filesystem::exists(left / "folder"));
  // The fixture points XDG_DATA_HOME into the scratch folder, so the trash checked here is private
  // to the test. A folder arrives whole, with its nested files, and gets one record under info.
  EXPECT_EQ(readText(trash / "files/note.txt"), "note");
  EXPECT_EQ(readText(trash / "files/folder/deep/b.txt"), "b");
  EXPECT_TRUE(std::filesystem::exists(trash / "info/folder.trashinfo"));
}

TEST_F(FsCommands, DeleteWithoutAUsableTrashDeletesNothing) {
  writeText(left / "keep.txt", "keep");
  writeText(scratch / "blocker", "");
  // "blocker" is a regular file, so no folder can be created below it and the trash has no place
  // to go.
  ScopedEnvironment blocked("XDG_DATA_HOME", (scratch / "blocker/data").string());
  EXPECT_EQ(ask(bridge, {{"type", "fs.delete"}, {"id", 9}, {"path", "keep.txt"}}), errorReply(9, "FS_DELETE_FAILED", "Delete failed."));
  // A failed move must not fall back to removing the file for good.
  EXPECT_EQ(readText(left / "keep.txt"), "keep");
}

TEST_F(FsCommands, CompareReportsSameAndBinary) {
  std::string text(600 * 1024, 'a');  // spans several read chunks
  std::string lastDiffers = text;
  lastDiffers.back() = 'b';
  std::string zeroEarly = text;
  // Index 8191 is the last of the first 8192 bytes and index 8192 the first one after them, so the
  // two texts lie on either side of the probe's limit.
  zeroEarly[8191] = '\0';
  std::string zeroLate = text;
  zeroLate[8192] = '\0';
  std::string zeroLateOther = zeroLate;
  zeroLateOther[300000] = 'c';
  struct Case {
    std::string name;
    std::optional<std::string> leftContent;
    std::optional<std::string> rightContent;
    bool same;
    bool binary;
  };
  // The two answers are independent: equal files can be binary, and different ones need not be. A
  // zero byte early in just one file is enough, as zero-right.bin shows, while
  // zero-late-differs.bin has a zero in both files but too late to count.
  const std::vector<Case> cases = {
      {"equal.txt", text, text, true, false},
      {"last-byte.txt", text, lastDiffers, false, false},
      {"first-byte.txt", "abc", "xbc", false, false},
      {"shorter.txt", text, text.substr(0, text.size() - 1), false, false},
      {"prefix.txt", "ab", "abc", false, false},
      {"zero-early.bin", zeroEarly, zeroEarly, true, true},     // equal but binary
      {"zero-late.bin", zeroLate, zeroLate, true, false},       // the probe looks at 8192 bytes only
      {"zero-late-differs.bin", zeroLate, zeroLateOther, false, false},
      {"zero-right.bin", "abc", std::string("a\0c", 3), false, true},
      {"both-empty.txt", "", "", true, false},
  };
  for (const Case& c : cases) {
    if (c.leftContent) writeText(left / c.name, *c.leftContent);
    if (c.rightContent) writeText(right / c.name, *c.rightContent);
    Json expected = {{"type", "fsCompare"}, {"id", c.name}, {"same", c.same}, {"binary", c.binary}};
    EXPECT_EQ(ask(bridge, {{"type", "fs.compare"}, {"id", c.name}, {"path", c.name}}), expected) << c.name;
  }
  // The request's "side" plays no part: the same relative path is taken under both roots.
  EXPECT_EQ(ask(bridge, {{"type", "fs.compare"}, {"side", "right"}, {"path", "equal.txt"}})["same"], true);
}

TEST_F(FsCommands, CompareRefusesWhatIsNotARegularFile) {
  writeText(left / "only-left.txt", "abc");
  writeText(left / "file-and-folder", "abc");
  std::filesystem::create_directories(right / "file-and-folder");
  std::filesystem::create_directories(left / "folders");
  std::filesystem::create_directories(right / "folders");
  struct Case {
    std::string path;
    std::filesystem::path refused;  // the side named in the error
  };
  // When both sides are unusable the error names the left one, as for missing.txt and folders. The
  // right one is named only where the left is a regular file.
  std::vector<Case> cases = {
      {"only-left.txt", right / "only-left.txt"},
      {"missing.txt", left / "missing.txt"},
      {"file-and-folder", right / "file-and-folder"},
      {"folders", left / "folders"},
  };
  // Where folders can hold named pipes (not on Windows).
  if (zt::testing::makeNamedPipe(left / "pipes") && zt::testing::makeNamedPipe(right / "pipes"))
    cases.push_back({"pipes", left / "pipes"});  // never waits for a writer
  for (const Case& c : cases) {
    EXPECT_EQ(ask(bridge, {{"type", "fs.compare"}, {"id", 1}, {"path", c.path}}),
              errorReply(1, "FS_COMPARE_FAILED", "Cannot read file: " + c.refused.string()))
        << c.path;
  }
  // Endless devices launched as the two files once compared as the same: both sizes 0.
  FsBridge devices("/dev/zero", "/dev/urandom");
  EXPECT_EQ(ask(devices, {{"type", "fs.compare"}, {"id", 2}}), errorReply(2, "FS_COMPARE_FAILED", "Cannot read file: /dev/zero"));
}

// fs.hash pairs files of equal contents under other names: equal bytes give one digest on
// either side, and any byte, length or chunk boundary that differs gives another.
TEST_F(FsCommands, HashIsTheSameExactlyForTheSameBytes) {
  // The variant below differs in its last byte alone, so a digest that left out the final, partly
  // filled chunk would wrongly match.
  const std::string large(600000, 'x');  // more than two read chunks
  std::string largeLastDiffers = large;
  largeLastDiffers.back() = 'y';
  struct Case {
    std::string leftContent;
    std::string rightContent;
    bool same;
  };
  // The pairs after the first four change one letter, add a final line break or compare an empty
  // file with a one-byte file. No digest value is fixed here, only whether the two sides agree.
  const std::vector<Case> cases = {
      {"abc", "abc", true},
      {"", "", true},
      {large, large, true},
      {std::string("a\0b", 3), std::string("a\0b", 3), true},
      {"abc", "abd", false},
      {"abc", "abc\n", false},
      {"", "\n", false},
      {large, largeLastDiffers, false},
  };
  for (std::size_t index = 0; index < cases.size(); ++index) {
    const Case& c = cases[index];
    // Each round overwrites the same two files, whose names and folders differ, so agreement can
    // come only from the content, and old content left behind would spoil the result.
    writeText(left / "old" / "name.bin", c.leftContent);
    writeText(right / "new.bin", c.rightContent);
    Json leftReply = ask(bridge, {{"type", "fs.hash"}, {"id", 1}, {"path", "old/name.bin"}});
    Json rightReply = ask(bridge, {{"type", "fs.hash"}, {"id", 1}, {"side", "right"}, {"path", "new.bin"}});
    // This one is an ASSERT because an error reply has no hash, and reading it as a string below
    // would throw.
    ASSERT_EQ(leftReply["type"], "fsHash") << index << leftReply;
    EXPECT_EQ(leftReply["size"], c.leftContent.size()) << index;
    // The digest keeps a length of 32 characters for every input, the empty file included.
    EXPECT_EQ(leftReply["hash"].get<std::string>().size(), 32u) << index;
    EXPECT_EQ(leftReply["hash"] == rightReply["hash"], c.same) << index;
  }
}

TEST_F(FsCommands, HashRefusesWhatIsNotARegularFile) {
  std::filesystem::create_directories(left / "folder");
  std::vector<std::string> refused = {"folder", "missing.txt"};
  // Where folders can hold named pipes (not on Windows); one never waits for a writer.
  if (zt::testing::makeNamedPipe(left / "pipe")) refused.push_back("pipe");
  for (const std::string& path : refused) {
    EXPECT_EQ(ask(bridge, {{"type", "fs.hash"}, {"id", 1}, {"path", path}}),
              errorReply(1, "FS_HASH_FAILED", "Cannot read file: " + (left / path).string()))
        << path;
  }
  // A path that leaves the root gets PATH_REFUSED instead of FS_HASH_FAILED, and its message does
  // not repeat the path.
  EXPECT_EQ(ask(bridge, {{"type", "fs.hash"}, {"id", 2}, {"path", "../outside.txt"}}),
            errorReply(2, "PATH_REFUSED", "Invalid or unauthorized path."));
}

}  // namespace
}  // namespace zt::fs
