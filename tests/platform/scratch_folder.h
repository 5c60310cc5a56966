// Test helper: a fresh folder under the system temporary directory, removed with all it
// holds when the helper goes out of scope, plus small file helpers built on it.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "tests/support/test_system.h"

namespace zt::testing {

class ScratchFolder {
 public:
  ScratchFolder() : folder(createScratchFolder("zt_test_")) {}
  ~ScratchFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const std::filesystem::path& path() const { return folder; }
  std::filesystem::path operator/(const std::filesystem::path& relative) const { return folder / relative; }

 private:
  std::filesystem::path folder;
};

// Writes `content` to `path`, creating missing parent folders.
inline void writeText(const std::filesystem::path& path, const std::string& content) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << content;
}

// The whole file, or nothing when it cannot be opened.
inline std::optional<std::string> readText(const std::filesystem::path& path) {
  std::ifstream input(path, std::ios::binary);
  if (!input) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(input), std::istreambuf_iterator<char>());
}

// Sets an environment variable for the life of the object, then restores the old value.
class ScopedEnvironment {
 public:
  ScopedEnvironment(const char* name, const std::string& value) : variableName(name) {
    if (const char* old = std::getenv(name)) oldValue = old;
    setEnvironment(name, value);
  }
  ~ScopedEnvironment() { setEnvironment(variableName, oldValue); }
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

 private:
  const char* variableName;
  std::optional<std::string> oldValue;
};

}  // namespace zt::testing
