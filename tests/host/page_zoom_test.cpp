/*
 * Checks the steps of the zoom keys and how the level is stored in a file and read back.
 */
#include "host/page_zoom.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/private_temp_dir.h"

namespace zt::app {
namespace {

TEST(PageZoom, KeysStepThroughTheLevels) {
  struct Case {
    double current;
    ZoomKey key;
    double expected;
  };
  // A level between two steps moves to the nearest step in the key's direction: 1.3 goes up to 1.5
  // or down to 1.25. At the ends, 3.0 and 0.5, the level stays put.
  const std::vector<Case> cases = {
      {1.0, ZoomKey::In, 1.1},     {1.0, ZoomKey::Out, 0.9},  {1.75, ZoomKey::In, 2.0},
      {3.0, ZoomKey::In, 3.0},     {0.5, ZoomKey::Out, 0.5},  {2.5, ZoomKey::Reset, 1.0},
      {1.3, ZoomKey::In, 1.5},     {1.3, ZoomKey::Out, 1.25}, {0.67, ZoomKey::In, 0.8},
  };
  for (const auto& testCase : cases) {
    EXPECT_DOUBLE_EQ(zoomAfter(testCase.current, testCase.key), testCase.expected) << testCase.current;
  }
}

TEST(PageZoom, FivePressesFromTheStartReachTwoHundredPercent) {
  double level = 1.0;
  // The steps are 1.1, 1.25, 1.5, 1.75 and 2.0.
  for (int press = 0; press < 5; ++press) level = zoomAfter(level, ZoomKey::In);
  EXPECT_DOUBLE_EQ(level, 2.0);
}

TEST(PageZoom, TheLevelIsRememberedAndABadFileReadsAsTheStart) {
  std::string error;
  platform::PrivateTempDir folder;
  ASSERT_FALSE(folder.ensure(error).empty()) << error;
  auto file = folder.path() / "Zentrel" / "zoom";
  EXPECT_DOUBLE_EQ(readZoom(file), 1.0);
  ASSERT_TRUE(writeZoom(file, 1.75, error)) << error;
  EXPECT_DOUBLE_EQ(readZoom(file), 1.75);
  // A number outside the range is not moved to the nearest end: "9" reads as 1.0, not 3.0.
  for (const char* text : {"", "abc", "9", "0.1", "-2"}) {
    std::ofstream(file, std::ios::trunc) << text;
    EXPECT_DOUBLE_EQ(readZoom(file), 1.0) << text;
  }
}

}  // namespace
}  // namespace zt::app
