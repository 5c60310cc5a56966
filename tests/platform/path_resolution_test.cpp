/*
 * Builds a small tree of links in a scratch folder and checks where resolveSymbolicLinks ends up
 * for each input, with the last link followed or kept. isSameOrInside is checked on path text
 * alone, with no files behind it.
 */
#include "platform/path_resolution.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "tests/platform/scratch_folder.h"

namespace zt::platform {
namespace {

using zt::testing::ScratchFolder;
using zt::testing::writeText;

TEST(ResolveSymbolicLinks, FollowsLinksLikeTheKernelAndKeepsMissingTails) {
  ScratchFolder scratch;
  // The temporary folder may itself lie behind a link. Without canonical, resolved paths would
  // start differently from the expected ones.
  std::filesystem::path base = std::filesystem::canonical(scratch.path());
  writeText(base / "a/b/file.txt", "x");
  std::filesystem::create_directory_symlink("a/b", base / "relative");
  std::filesystem::create_directory_symlink(base / "a", base / "absolute");
  // A relative link starts from the folder that holds it: from a/, "../a/b/file.txt" leads to
  // a/b/file.txt.
  std::filesystem::create_symlink("../a/b/file.txt", base / "a/up");
  // Takes two steps: chain gives relative/file.txt, then relative gives a/b/file.txt.
  std::filesystem::create_symlink("relative/file.txt", base / "chain");
  // These two point at each other, so following them never ends and must be refused; with NoFollow
  // the last link is not opened and the path stands.
  std::filesystem::create_symlink("loop2", base / "loop1");
  std::filesystem::create_symlink("loop1", base / "loop2");
  std::filesystem::create_symlink("nowhere/new.txt", base / "dangling");

  struct Case {
    std::string input;  // relative to the scratch folder
    LinkMode mode;
    std::optional<std::string> expected;  // relative to the scratch folder; nothing = refused
  };
  const std::vector<Case> cases = {
      {"a/b/file.txt", LinkMode::Follow, "a/b/file.txt"},
      {"a/./b//file.txt", LinkMode::Follow, "a/b/file.txt"},
      {"a/b/../b/file.txt", LinkMode::Follow, "a/b/file.txt"},
      {"relative/file.txt", LinkMode::Follow, "a/b/file.txt"},
      {"absolute/b", LinkMode::Follow, "a/b"},
      {"a/up", LinkMode::Follow, "a/b/file.txt"},
      {"chain", LinkMode::Follow, "a/b/file.txt"},
      {"chain", LinkMode::NoFollow, "chain"},
      {"relative/", LinkMode::NoFollow, "a/b"},  // a trailing separator always follows
      {"relative/..", LinkMode::Follow, "a"},    // ".." applies to the link's target
      {"missing/deeper/x", LinkMode::Follow, "missing/deeper/x"},
      {"dangling", LinkMode::Follow, "nowhere/new.txt"},
      {"dangling", LinkMode::NoFollow, "dangling"},
      {"loop1", LinkMode::Follow, std::nullopt},
      {"loop1", LinkMode::NoFollow, "loop1"},
  };
  for (const Case& c : cases) {
    std::optional<std::filesystem::path> resolved = resolveSymbolicLinks(base / c.input, c.mode);
    if (!c.expected) {
      EXPECT_FALSE(resolved) << c.input;
    } else {
      // Fatal, because the next line dereferences the optional, which must not be empty.
      ASSERT_TRUE(resolved) << c.input;
      EXPECT_EQ(*resolved, base / *c.expected) << c.input;
    }
  }
}

TEST(IsSameOrInside, ComparesWholeComponents) {
  struct Case {
    const char* path;
    const char* folder;
    bool inside;
  };
  // "/ab" begins with the text "/a", but its first component is "ab", so it lies outside. A folder
  // counts as inside itself, and the root holds every absolute path.
  const std::vector<Case> cases = {
      {"/a/b", "/a", true}, {"/a", "/a", true},  {"/ab", "/a", false}, {"/a", "/a/b", false},
      {"/x/y", "/", true},  {"/", "/", true},    {"/b/a", "/a", false},
  };
  for (const Case& c : cases) EXPECT_EQ(isSameOrInside(c.path, c.folder), c.inside) << c.path << " in " << c.folder;
}

}  // namespace
}  // namespace zt::platform
