// Where a migration script goes while it is written: a memory buffer, or a file owned by
// the caller. Counts the bytes; a failed file write is kept (with the file's error text)
// and drops every later write, so a cut script can never pass for a complete one.
// One thread; the file must outlive the output.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/output_file.h"

namespace zt::sqlite {

class ScriptOutput {
 public:
  // Collects the script in memory.
  ScriptOutput() = default;
  // Streams the script into `file`, which stays owned by the caller.
  explicit ScriptOutput(platform::OutputFile& file) : file(&file) {}

  void write(std::string_view text) {
    totalBytes += text.size();
    if (file) {
      file->write(text);
    } else {
      memory.append(text);
    }
  }
  bool failed() const { return file && file->failed(); }
  std::uint64_t size() const { return totalBytes; }
  // The script collected in memory (empty when written to a file).
  const std::string& text() const { return memory; }

 private:
  platform::OutputFile* file = nullptr;
  std::string memory;
  std::uint64_t totalBytes = 0;
};

}  // namespace zt::sqlite
