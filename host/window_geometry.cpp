/*
 * Turns the window's size and place into JSON text and back, checking the numbers on the way in.
 * Loading reads the whole file and hands its text to the parser, which rejects everything for a
 * bad size but only drops a bad place; saving formats the text and has the platform layer replace
 * the file. Fitting to a screen is a separate step that neither loading nor saving performs, so a
 * caller has to apply it to what was loaded.
 */
#include "host/window_geometry.h"

#include <algorithm>
#include <fstream>
#include <iterator>

#include <nlohmann/json.hpp>

#include "host/app_folders.h"
#include "platform/atomic_file_write.h"

namespace zt::app {

namespace {

using Json = nlohmann::json;

// Below this a window shows nothing useful; above it the number is not a real size.
constexpr int kSmallestSide = 200;
constexpr int kLargestSide = 32768;
// Places far beyond any screen arrangement mean a damaged file, not a real desktop.
constexpr int kFarthestPlace = 1 << 20;

// Gives nothing alike for an absent member, a non-integer such as 800.5 and a number beyond
// 1048576 either way. The range test runs on the long long, so the cast to int cannot cut the
// value.
std::optional<int> integerMember(const Json& object, const char* name) {
  auto found = object.find(name);
  if (found == object.end() || !found->is_number_integer()) return std::nullopt;
  auto value = found->get<long long>();
  if (value < -kFarthestPlace || value > kFarthestPlace) return std::nullopt;
  return static_cast<int>(value);
}

}  // namespace

std::optional<WindowGeometry> parseWindowGeometry(std::string_view text) {
  // With exceptions turned off, malformed text gives a discarded value, which is no object and
  // fails the next test.
  Json object = Json::parse(text, nullptr, false);
  if (!object.is_object()) return std::nullopt;
  auto width = integerMember(object, "width");
  auto height = integerMember(object, "height");
  if (!width || !height || *width < kSmallestSide || *height < kSmallestSide || *width > kLargestSide ||
      *height > kLargestSide) {
    return std::nullopt;
  }
  WindowGeometry geometry;
  geometry.width = *width;
  geometry.height = *height;
  auto x = integerMember(object, "x");
  auto y = integerMember(object, "y");
  if (x && y) {
    geometry.x = x;
    geometry.y = y;
  }
  auto maximized = object.find("maximized");
  // The type test has to come before get<bool>, which throws on another type; a missing or
  // non-boolean member counts as not maximized.
  geometry.maximized = maximized != object.end() && maximized->is_boolean() && maximized->get<bool>();
  return geometry;
}

std::string windowGeometryText(const WindowGeometry& geometry) {
  Json object = {{"width", geometry.width}, {"height", geometry.height}, {"maximized", geometry.maximized}};
  if (geometry.x && geometry.y) {
    object["x"] = *geometry.x;
    object["y"] = *geometry.y;
  }
  return object.dump() + "\n";
}

WindowGeometry fitWindowGeometry(WindowGeometry geometry, const ScreenArea& area) {
  if (area.width <= 0 || area.height <= 0) return geometry;
  geometry.width = std::min(geometry.width, area.width);
  geometry.height = std::min(geometry.height, area.height);
  if (geometry.x && geometry.y) {
    // The sizes were cut to the area first, so the upper bound is not below the lower one, as
    // std::clamp requires. In an area at 0 and 1920 wide, a window 1280 wide saved at x = 3000
    // moves to 640.
    geometry.x = std::clamp(*geometry.x, area.x, area.x + area.width - geometry.width);
    geometry.y = std::clamp(*geometry.y, area.y, area.y + area.height - geometry.height);
  }
  return geometry;
}

std::filesystem::path windowGeometryFile() {
  std::filesystem::path folder = userConfigFolder();
  if (folder.empty()) return {};
  return folder / "Zentrel" / "window.json";
}

WindowGeometry loadWindowGeometry(const std::filesystem::path& file) {
  if (file.empty()) return {};
  std::ifstream input(file, std::ios::binary);
  if (!input) return {};
  std::string text((std::istreambuf_iterator<char>(input)), std::istreambuf_iterator<char>());
  return parseWindowGeometry(text).value_or(WindowGeometry{});
}

bool saveWindowGeometry(const std::filesystem::path& file, const WindowGeometry& geometry, std::string& error) {
  if (file.empty()) {
    error = "no config folder is known (neither XDG_CONFIG_HOME nor HOME is set)";
    return false;
  }
  platform::WriteOutcome outcome = platform::replaceFileContents(file, windowGeometryText(geometry));
  if (!outcome.ok()) {
    error = "cannot write " + file.string() + (outcome.systemMessage.empty() ? "" : ": " + outcome.systemMessage);
    return false;
  }
  return true;
}

}  // namespace zt::app
