// The main window's size and place between runs, kept as a small JSON text in the user's
// config folder ("Zentrel/window.json" below XDG_CONFIG_HOME, else ~/.config). Read once
// at start-up and written when the window closes, both on the user-interface thread; a
// missing, unreadable or implausible file gives the default size and lets the window
// manager choose the place.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace zt::app {

inline constexpr int kDefaultWindowWidth = 1280;
inline constexpr int kDefaultWindowHeight = 820;

struct WindowGeometry {
  int width = kDefaultWindowWidth;
  int height = kDefaultWindowHeight;
  std::optional<int> x;  // both set or neither: no place means the window manager decides
  std::optional<int> y;
  bool maximized = false;
  bool operator==(const WindowGeometry&) const = default;
};

// A rectangle of the screen the window may use (a monitor's work area).
struct ScreenArea {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

// The geometry a text describes; nothing when it is not a JSON object with a plausible
// size (a place is dropped alone when it is not a pair of integers).
std::optional<WindowGeometry> parseWindowGeometry(std::string_view text);
std::string windowGeometryText(const WindowGeometry& geometry);

// Shrinks the window to fit `area` and moves its place inside it, so a window saved on a
// monitor that is gone, or larger than this one, comes back whole and visible.
WindowGeometry fitWindowGeometry(WindowGeometry geometry, const ScreenArea& area);

// userConfigFolder() + "Zentrel" + "window.json"; empty when the config folder is unknown.
std::filesystem::path windowGeometryFile();
// The saved geometry, or the default one.
WindowGeometry loadWindowGeometry(const std::filesystem::path& file);
// Returns false and sets `error` when the file cannot be written.
bool saveWindowGeometry(const std::filesystem::path& file, const WindowGeometry& geometry, std::string& error);

}  // namespace zt::app
