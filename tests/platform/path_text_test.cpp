// Paths are UTF-8 text inside the program on every platform: a path made from a UTF-8
// string names the file the system lists under the same text, and turns back into that
// string (on Windows this goes through UTF-16 at the system calls).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/directory_listing.h"
#include "platform/file_stat.h"
#include "tests/platform/scratch_folder.h"

namespace zt::platform {
namespace {

TEST(PathText, Utf8NamesReachTheSystemAndComeBackUnchanged) {
  const std::vector<std::string> names = {
      "plain.txt",
      "caf\xC3\xA9.json",                       // two-byte character
      "\xE6\x96\x87\xE4\xBB\xB6 \xE2\x80\x9C" "a\xE2\x80\x9D",  // three-byte characters
      "\xF0\x9F\x98\x80 smile.db",              // beyond U+FFFF: two UTF-16 units on Windows
  };
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    zt::testing::ScratchFolder scratch;
    const std::filesystem::path file = scratch.path() / name;
    EXPECT_EQ(file.filename().string(), name);
    zt::testing::writeText(file, "x");
    EXPECT_TRUE(statPath(file).regular);
    const std::vector<DirectoryEntry> entries = listDirectory(scratch.path());
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].name, name);
    EXPECT_EQ(zt::testing::readText(scratch.path() / entries[0].name), "x");
  }
}

}  // namespace
}  // namespace zt::platform
