/*
 * Steps a zoom level along a fixed ascending table and keeps the last level as one line of text.
 * An unusable file reads as 1.0, while a failed write is reported through the return value.
 */
#include "host/page_zoom.h"

#include <array>
#include <fstream>
#include <system_error>

#include "host/app_folders.h"

namespace zt::app {

namespace {

// The steps a browser offers, from 50% to 300%.
constexpr std::array<double, 12> kSteps = {0.5, 0.67, 0.8, 0.9, 1.0, 1.1, 1.25, 1.5, 1.75, 2.0, 2.5, 3.0};
// Levels read back from the file are compared with this slack, since they were printed.
constexpr double kSlack = 0.005;

}  // namespace

double zoomAfter(double current, ZoomKey key) {
  if (key == ZoomKey::Reset) return 1.0;
  if (key == ZoomKey::In) {
    for (double step : kSteps) {
      // The slack stops a slightly rounded level from stepping to itself: 0.669 goes to 0.8, not
      // 0.67.
      if (step > current + kSlack) return step;
    }
    return kSteps.back();
  }
  for (auto step = kSteps.rbegin(); step != kSteps.rend(); ++step) {
    if (*step < current - kSlack) return *step;
  }
  return kSteps.front();
}

double readZoom(const std::filesystem::path& file) {
  std::ifstream input(file);
  double level = 0;
  if (!(input >> level) || level < kSteps.front() - kSlack || level > kSteps.back() + kSlack) return 1.0;
  return level;
}

bool writeZoom(const std::filesystem::path& file, double level, std::string& error) {
  std::error_code made;
  std::filesystem::create_directories(file.parent_path(), made);
  std::ofstream output(file, std::ios::trunc);
  output << level << "\n";
  // Output is buffered, so a full disk may show only on closing; the stream is tested after that.
  output.close();
  if (!output) {
    error = "Cannot write the zoom level to " + file.string();
    return false;
  }
  return true;
}

std::filesystem::path zoomFile() {
  auto data = userDataFolder();
  // An unknown data folder must stay empty, or the result would become a relative path.
  return data.empty() ? data : data / "Zentrel" / "zoom";
}

}  // namespace zt::app
