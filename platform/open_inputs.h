// The files the engines of this process have open as inputs, so that no command writes
// over one of them whatever path names it: a file is the same when its device and inode
// are (links followed, hard links alike). Each engine registers one answerer for its
// lifetime, which says whether a file is one of its inputs and which. Any thread.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "platform/atomic_file_write.h"

namespace zt::platform {

// Names the input that is `file` ("the left database"), or nothing when it is none.
using InputNamer = std::function<std::optional<std::string>(const FileIdentity& file)>;

// Keeps an answerer registered while it lives. Move-only.
class InputRegistration {
 public:
  InputRegistration() = default;
  explicit InputRegistration(InputNamer namer);
  ~InputRegistration();
  InputRegistration(InputRegistration&& other) noexcept;
  InputRegistration& operator=(InputRegistration&& other) noexcept;
  InputRegistration(const InputRegistration&) = delete;
  InputRegistration& operator=(const InputRegistration&) = delete;

 private:
  unsigned long long key = 0;  // 0: nothing registered
};

// True when `path` names the same file as `file`.
bool isSameFile(const std::filesystem::path& path, const FileIdentity& file);

// "Refusing to overwrite the left database: <path>" when `path` names an open input of any
// engine; nothing when it does not (a file that does not exist is never an input).
std::optional<std::string> refusalToOverwriteInput(const std::filesystem::path& path);

}  // namespace zt::platform
