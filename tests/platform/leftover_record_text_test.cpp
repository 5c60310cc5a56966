// A leftover record names a file that a later process deletes: any record that is not
// exactly two numbers, or the word for a file not yet created, and a path must read as
// nothing; every path must come back whole; and a record lets only its own file go.
#include "platform/leftover_record_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zt::platform {
namespace {

TEST(LeftoverRecordText, PathsComeBackWholeAndMalformedRecordsReadAsNothing) {
  for (const std::string path : {"/tmp/a b/.x.zt_tmp", "C:\\Users\\\xC3\xA9\\out.db", "/odd\nname with\nbreaks"}) {
    const std::optional<LeftoverRecordText> read = parseLeftoverRecord(formatLeftoverRecord({18446744073709551615ull, 7, path}));
    ASSERT_TRUE(read) << path;
    EXPECT_EQ(read->volume, 18446744073709551615ull);
    EXPECT_EQ(read->index, 7u);
    EXPECT_EQ(read->path, path);
    EXPECT_FALSE(read->beforeCreation);
    const std::optional<LeftoverRecordText> ahead = parseLeftoverRecord(formatLeftoverRecord({0, 0, path, true}));
    ASSERT_TRUE(ahead) << path;
    EXPECT_TRUE(ahead->beforeCreation);
    EXPECT_EQ(ahead->path, path);
  }
  const std::vector<std::string> malformed = {
      "",
      "12 34",                      // no path line
      "12 34\n",                    // an empty path
      "12\n/tmp/x",                 // one number
      "12 34 56\n/tmp/x",           // three
      "12 34x\n/tmp/x",             // trailing text
      " 12 34\n/tmp/x",             // leading space
      "-1 34\n/tmp/x",              // a sign
      "12  34\n/tmp/x",             // two spaces
      "18446744073709551616 1\n/x",  // beyond 64 bits
      "empty\n",                   // no file created yet, and no path
      "empty 12\n/tmp/x",          // the word with a number
      "Empty\n/tmp/x",             // another spelling
  };
  for (const std::string& text : malformed) EXPECT_FALSE(parseLeftoverRecord(text)) << text;
}

TEST(LeftoverRecordText, ARecordLetsGoOnlyTheFileItRecorded) {
  const LeftoverRecordText numbered{12, 34, "/tmp/x", false};
  const LeftoverRecordText ahead{0, 0, "/tmp/x", true};
  struct Case {
    const char* what;
    const LeftoverRecordText& record;
    FoundLeftover found;
    bool removable;
  };
  const std::vector<Case> cases = {
      {"the very file, with data", numbered, {12, 34, 5000}, true},
      {"another file at its name", numbered, {12, 35, 0}, false},
      {"a file of another device", numbered, {13, 34, 0}, false},
      {"recorded ahead, created, nothing written", ahead, {99, 1, 0}, true},
      {"recorded ahead, a file with data there", ahead, {99, 1, 1}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(isRecordedLeftover(c.record, c.found), c.removable) << c.what;
}

}  // namespace
}  // namespace zt::platform
