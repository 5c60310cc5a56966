// A fresh folder under the system's temporary folder, removed with everything in it when
// the test ends.
#pragma once

#include <filesystem>
#include <random>
#include <string>
#include <system_error>

namespace zt::app {

class TempFolder {
 public:
  TempFolder() {
    std::random_device device;
    folder = std::filesystem::temp_directory_path() / ("zt_host_test_" + std::to_string(device()) + std::to_string(device()));
    std::filesystem::create_directories(folder);
  }
  ~TempFolder() {
    std::error_code error;
    std::filesystem::remove_all(folder, error);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& path() const { return folder; }

 private:
  std::filesystem::path folder;
};

}  // namespace zt::app
