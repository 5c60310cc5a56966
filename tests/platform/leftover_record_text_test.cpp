// A leftover record names a file that a later process deletes: any record that is not
// exactly two numbers and a path must read as nothing, and every path must come back whole.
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
  };
  for (const std::string& text : malformed) EXPECT_FALSE(parseLeftoverRecord(text)) << text;
}

}  // namespace
}  // namespace zt::platform
