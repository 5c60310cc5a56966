#include "fs_bridge/path_authorization.h"

#include <gtest/gtest.h>

#include <limits>
#include <map>
#include <string>
#include <vector>

#include "tests/fs_bridge/bridge_test_support.h"

namespace zt::fs {
namespace {

using zt::testing::readText;
using zt::testing::writeText;

const char* const kRefused = "Invalid or unauthorized path.";

TEST(IsPlainRelativePath, AcceptsOnlyPathsThatStayBelowTheirRoot) {
  struct Case {
    std::string path;
    bool plain;
  };
  const std::vector<Case> cases = {
      {"", true},
      {"a.txt", true},
      {"sub/a.txt", true},
      {"sub\\a.txt", true},
      {"./a.txt", true},
      {"...", true},            // three dots are a name
      {"..a/b..", true},
      {"a/..b", true},
      {"..", false},
      {"../a", false},
      {"sub/../a", false},
      {"sub\\..\\a", false},
      {"sub/..\\..", false},
      {"sub/..", false},
      {"/etc/passwd", false},
      {"\\Windows\\win.ini", false},
      {"\\\\server\\share\\x", false},
      {"//server/share", false},
      {"C:\\Windows\\win.ini", false},
      {"c:/x", false},
      {"D:notes.txt", false},
      {"1:notes.txt", true},    // only a letter makes a drive prefix
  };
  for (const Case& c : cases) EXPECT_EQ(isPlainRelativePath(c.path), c.plain) << c.path;
}

// The left root holds ordinary content and links of every kind; "outside" and "leftover"
// (a sibling whose name starts with the root's) must stay untouched by any request.
class PathSecurity : public ::testing::Test, public BridgeFixture {
 protected:
  PathSecurity() {
    writeText(left / "sub/a.txt", "inside");
    writeText(left / "sübdir/文件.txt", "unicode");
    writeText(right / "only-right.txt", "right");
    writeText(right / "sub/a.txt", "inside");
    writeText(scratch / "outside/secret.txt", "secret");
    writeText(scratch / "leftover/secret.txt", "secret too");
    std::filesystem::create_directory_symlink("../outside", left / "escape");
    std::filesystem::create_directory_symlink(scratch / "outside", left / "absolute");
    std::filesystem::create_symlink(scratch / "outside/secret.txt", left / "secretlink");
    std::filesystem::create_directory_symlink("../leftover", left / "prefix");
    std::filesystem::create_directory_symlink("sub", left / "inner");
    std::filesystem::create_symlink("escape/secret.txt", left / "chain");
    std::filesystem::create_symlink(scratch / "outside/new.txt", left / "dangling-out");
    std::filesystem::create_symlink("sub/created.txt", left / "dangling-in");
    std::filesystem::create_symlink("loop", left / "loop");
    std::filesystem::create_directory_symlink(scratch / "outside", right / "sub-escape");
  }

  // Every file below a folder with its content, to prove nothing changed.
  static std::map<std::string, std::string> snapshot(const std::filesystem::path& folder) {
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
      files[entry.path().lexically_relative(folder).string()] = entry.is_regular_file() ? *readText(entry.path()) : "<dir>";
    return files;
  }
};

TEST_F(PathSecurity, NoSpellingReachesOutsideTheRoots) {
  auto before = snapshot(scratch / "outside");
  auto beforeSibling = snapshot(scratch / "leftover");
  const std::vector<std::string> refusedEverywhere = {
      "..",
      "../outside/secret.txt",
      "sub/../../outside/secret.txt",
      "..\\outside\\secret.txt",
      "sub\\..\\..\\outside\\secret.txt",
      "sub/..\\../outside",
      "./../outside",
      "sub/./../..",
      "/etc/passwd",
      (scratch / "outside/secret.txt").string(),
      "\\outside\\secret.txt",
      "C:\\Windows\\win.ini",
      "C:/Windows/win.ini",
      "D:notes.txt",
      "\\\\server\\share\\x",
      "//server/share/x",
      "\\/mixed",
      std::string("sub/a.txt\0/../../outside/secret.txt", 35),
      std::string("\0", 1),
      std::string(5000, 'a') + "/../../outside",
      // through a link that leaves the root
      "escape/secret.txt",
      "escape\\secret.txt",
      "absolute/secret.txt",
      "prefix/secret.txt",  // "leftover" only starts like "left"
      "escape/new-folder/x.txt",
  };
  // Links named last: refused for everything that follows them. A delete moves the link
  // itself, which lives inside the root (see the next test).
  const std::vector<std::string> linksNamedLast = {"escape", "absolute", "secretlink", "chain", "dangling-out", "loop"};
  const std::vector<std::string> followingTypes = {"fs.read", "fs.write", "fs.list", "fs.stat", "fs.mkdir", "fs.compare"};
  auto expectRefused = [&](const std::string& type, const std::string& path) {
    Json reply = ask(bridge, {{"type", type}, {"id", 1}, {"path", path}, {"dataBase64", "cHduZWQ="}});
    EXPECT_EQ(reply, errorReply(1, "PATH_REFUSED", kRefused)) << type << " " << ::testing::PrintToString(path);
  };
  for (const std::string& path : refusedEverywhere) {
    for (const std::string& type : followingTypes) expectRefused(type, path);
    expectRefused("fs.delete", path);
  }
  for (const std::string& path : linksNamedLast)
    for (const std::string& type : followingTypes) expectRefused(type, path);

  EXPECT_EQ(snapshot(scratch / "outside"), before);
  EXPECT_EQ(snapshot(scratch / "leftover"), beforeSibling);
  EXPECT_FALSE(std::filesystem::exists(scratch / "outside/new.txt"));
  EXPECT_FALSE(std::filesystem::exists(trash));
}

TEST_F(PathSecurity, AcceptedSpellingsStayInsideAndMeanWhatTheySay) {
  struct Case {
    std::string side;
    std::string path;
    Json expectedData;  // Base64 of what fs.read answers, or the error message
  };
  const std::vector<Case> cases = {
      {"left", "sub/a.txt", "aW5zaWRl"},
      {"left", "sub\\a.txt", "aW5zaWRl"},           // the backslash separates too
      {"left", "./sub//a.txt", "aW5zaWRl"},
      {"left", "inner/a.txt", "aW5zaWRl"},          // a link that stays inside is followed
      {"left", "sübdir/文件.txt", "dW5pY29kZQ=="},
      {"right", "only-right.txt", "cmlnaHQ="},
      {"RIGHT", "only-right.txt", "Cannot read file: " + (left / "only-right.txt").string()},  // exact side names only
      {"Right ", "only-right.txt", "Cannot read file: " + (left / "only-right.txt").string()},
      {"", "sub/a.txt", "aW5zaWRl"},
      {"left", "\xE2\x80\xA4\xE2\x80\xA4/outside/secret.txt",  // look-alike dots are only a name
       "Cannot read file: " + (left / "\xE2\x80\xA4\xE2\x80\xA4/outside/secret.txt").string()},
      {"left", std::string(5000, 'a'), "Cannot read file: " + (left / std::string(5000, 'a')).string()},
  };
  for (const Case& c : cases) {
    Json reply = ask(bridge, {{"type", "fs.read"}, {"side", c.side}, {"path", c.path}});
    Json got = reply["type"] == "fsRead" ? reply["dataBase64"] : reply["message"];
    EXPECT_EQ(got, c.expectedData) << c.side << " " << c.path;
  }
}

TEST_F(PathSecurity, LinksAreFollowedOnlyWhereTheyStayInside) {
  // Writing through a link inside the root changes its target and keeps the link.
  EXPECT_EQ(ask(bridge, {{"type", "fs.write"}, {"path", "dangling-in"}, {"dataBase64", "bmV3"}})["type"], "fsWrite");
  EXPECT_EQ(readText(left / "sub/created.txt"), "new");
  EXPECT_TRUE(std::filesystem::is_symlink(left / "dangling-in"));
  EXPECT_EQ(ask(bridge, {{"type", "fs.write"}, {"path", "inner/b.txt"}, {"dataBase64", "Yg=="}})["type"], "fsWrite");
  EXPECT_EQ(readText(left / "sub/b.txt"), "b");

  // A listing shows links that leave the root by name only: no kind, size or time of the target.
  Json entries = ask(bridge, {{"type", "fs.list"}, {"path", ""}})["entries"];
  std::map<std::string, Json> byName;
  for (const Json& entry : entries) byName[entry["name"]] = entry;
  const std::uint64_t unknown = std::numeric_limits<std::uint64_t>::max();
  for (const char* name : {"escape", "absolute", "secretlink", "prefix", "chain", "dangling-out", "loop"}) {
    ASSERT_TRUE(byName.count(name)) << name;
    EXPECT_EQ(byName[name]["dir"], false) << name;
    EXPECT_EQ(byName[name]["size"], unknown) << name;
  }
  EXPECT_EQ(byName["inner"]["dir"], true);
  EXPECT_EQ(byName["dangling-in"]["size"], 3);

  // Deleting a link that leaves the root moves the link only; what it points to stays.
  for (const char* name : {"escape", "secretlink", "dangling-out", "loop"})
    EXPECT_EQ(ask(bridge, {{"type", "fs.delete"}, {"id", name}, {"path", name}}), (Json{{"type", "fsOk"}, {"id", name}}));
  EXPECT_EQ(readText(scratch / "outside/secret.txt"), "secret");
  EXPECT_TRUE(std::filesystem::is_symlink(trash / "files/escape"));
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(left / "escape")));

  // fs.compare checks the path against both roots: a link leaving the right root refuses it.
  std::filesystem::create_directories(left / "sub-escape");
  EXPECT_EQ(ask(bridge, {{"type", "fs.compare"}, {"id", 3}, {"path", "sub-escape/secret.txt"}}), errorReply(3, "PATH_REFUSED", kRefused));
}

}  // namespace
}  // namespace zt::fs
