#include "host/window_geometry.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "tests/host/temp_folder.h"

namespace zt::app {
namespace {

TEST(WindowGeometry, ReadsWhatItWritesAndRefusesTheImplausible) {
  struct Case {
    std::string text;
    std::optional<WindowGeometry> expected;
  };
  const std::vector<Case> cases = {
      {R"({"width":900,"height":600,"x":40,"y":-20,"maximized":true})", WindowGeometry{900, 600, 40, -20, true}},
      {R"({"width":900,"height":600})", WindowGeometry{900, 600, std::nullopt, std::nullopt, false}},
      // A place needs both numbers; a wrong kind of value drops only that part.
      {R"({"width":900,"height":600,"x":40})", WindowGeometry{900, 600, std::nullopt, std::nullopt, false}},
      {R"({"width":900,"height":600,"x":"40","y":1,"maximized":"yes"})", WindowGeometry{900, 600, std::nullopt, std::nullopt, false}},
      {R"({"width":900,"height":600,"x":99999999,"y":1})", WindowGeometry{900, 600, std::nullopt, std::nullopt, false}},
      {R"({"width":199,"height":600})", std::nullopt},
      {R"({"width":900,"height":40000})", std::nullopt},
      {R"({"width":900.5,"height":600})", std::nullopt},
      {R"({"height":600})", std::nullopt},
      {R"([900,600])", std::nullopt},
      {R"({"width":900,"height":)", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(parseWindowGeometry(c.text), c.expected) << c.text;

  for (const WindowGeometry& geometry : {WindowGeometry{}, WindowGeometry{1000, 700, 0, 0, false}, WindowGeometry{640, 480, -300, 50, true}}) {
    EXPECT_EQ(parseWindowGeometry(windowGeometryText(geometry)), geometry);
  }
}

TEST(WindowGeometry, FitsTheScreenAreaItComesBackTo) {
  const ScreenArea laptop{0, 0, 1366, 740};
  const ScreenArea rightMonitor{1920, 0, 2560, 1400};
  struct Case {
    WindowGeometry saved;
    ScreenArea area;
    WindowGeometry expected;
  };
  const std::vector<Case> cases = {
      {{1280, 700, 50, 20, false}, laptop, {1280, 700, 50, 20, false}},
      // Saved on a bigger monitor: smaller, and moved back inside.
      {{2000, 1200, 2100, 100, false}, laptop, {1366, 740, 0, 0, false}},
      {{1280, 700, 1200, 600, false}, laptop, {1280, 700, 86, 40, false}},
      {{800, 600, -500, -30, true}, rightMonitor, {800, 600, 1920, 0, true}},
      // Without a place only the size is fitted.
      {{1600, 900, std::nullopt, std::nullopt, false}, laptop, {1366, 740, std::nullopt, std::nullopt, false}},
      // An area the display could not give leaves the geometry alone.
      {{1600, 900, 5, 5, false}, ScreenArea{}, {1600, 900, 5, 5, false}},
  };
  for (const auto& c : cases) EXPECT_EQ(fitWindowGeometry(c.saved, c.area), c.expected) << windowGeometryText(c.saved);
}

TEST(WindowGeometry, KeptInTheConfigFolder) {
  TempFolder temp;
  const char* previous = std::getenv("XDG_CONFIG_HOME");
  std::string saved = previous != nullptr ? previous : "";
  setenv("XDG_CONFIG_HOME", temp.path().c_str(), 1);
  std::filesystem::path file = windowGeometryFile();
  if (previous != nullptr) setenv("XDG_CONFIG_HOME", saved.c_str(), 1); else unsetenv("XDG_CONFIG_HOME");
  ASSERT_EQ(file, temp.path() / "Zentrel" / "window.json");

  // Nothing saved yet, or a damaged file: the default size, no place.
  EXPECT_EQ(loadWindowGeometry(file), WindowGeometry{});
  std::string error;
  const WindowGeometry geometry{1024, 700, 12, 34, false};
  ASSERT_TRUE(saveWindowGeometry(file, geometry, error)) << error;
  EXPECT_EQ(loadWindowGeometry(file), geometry);
  std::ofstream(file) << "{\"width\":";
  EXPECT_EQ(loadWindowGeometry(file), WindowGeometry{});

  // A folder where the file should be cannot be replaced: a failure with the path.
  std::filesystem::remove(file);
  std::filesystem::create_directories(file / "inner");
  EXPECT_FALSE(saveWindowGeometry(file, geometry, error));
  EXPECT_NE(error.find(file.string()), std::string::npos) << error;
  EXPECT_FALSE(saveWindowGeometry({}, geometry, error));
}

}  // namespace
}  // namespace zt::app
