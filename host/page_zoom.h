// The zoom of the pages: Ctrl++ and Ctrl+- step through fixed levels, Ctrl+0 goes back to
// 100%, and the level is remembered in a small text file in the user's data folder. Plain
// functions; the window applies the level to its web view.
#pragma once

#include <filesystem>
#include <string>

namespace zt::app {

enum class ZoomKey { In, Out, Reset };

// The level after the key: the next fixed step above or below `current` (kept within the
// first and last step), or 1.0 for Reset.
double zoomAfter(double current, ZoomKey key);

// The remembered level, or 1.0 when the file is missing or does not hold one of the steps'
// range (0.5 to 3.0).
double readZoom(const std::filesystem::path& file);

// Writes the level; returns false and sets `error` when the file cannot be written.
bool writeZoom(const std::filesystem::path& file, double level, std::string& error);

// Where the level is remembered: the user's data folder + "Zentrel/zoom"; empty when the
// data folder is unknown.
std::filesystem::path zoomFile();

}  // namespace zt::app
