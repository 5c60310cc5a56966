/*
 * Answers the merge page's two requests: the files it works on, and the write of its result. Each
 * input is checked and read separately, so one bad file carries its own error while the others
 * still arrive with their contents. A write is first validated into a MergeResultWrite and then
 * carried out by a second call, with the launch paths passed to both.
 */
#include "host/merge_files.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <optional>
#include <system_error>

#include "fs_bridge/base64.h"
#include "host/host_commands.h"
#include "host/saved_file_write.h"
#include "platform/readable_file.h"

namespace zt::app {

namespace {

namespace stdfs = std::filesystem;

// As the file compare decides: a zero byte early on marks a file that is not text.
constexpr std::size_t kBinaryProbeBytes = 8192;

std::string nameOf(const std::string& path) { return stdfs::path(path).filename().string(); }

// The checks run from cheapest to dearest and the first failure names the reason, so the reply
// holds either "error" or "dataBase64", never both. The empty path comes first to tell a file not
// given from one that is missing.
Json mergeInput(const std::string& path) {
  Json input{{"path", path}, {"name", nameOf(path)}};
  std::error_code error;
  stdfs::file_status status = stdfs::status(path, error);
  if (path.empty()) {
    input["error"] = "No file was given.";
  } else if (!stdfs::exists(status)) {
    input["error"] = "The file does not exist.";
  } else if (stdfs::is_directory(status)) {
    input["error"] = "It is a folder; only files can be merged.";
  } else {
    auto file = platform::ReadableFile::open(path);
    std::string bytes;
    if (!file.isOpen()) {
      input["error"] = "The file cannot be opened for reading.";
    } else {
      auto read = file.readAll(bytes, kMaxMergeInputBytes);
      if (read == platform::ReadableFile::ReadAllResult::TooLarge) {
        input["error"] = "The file is larger than 64 MiB.";
      } else if (read == platform::ReadableFile::ReadAllResult::Failed) {
        // Only the first 8192 bytes are searched: a zero byte at offset 10000 does not make the
        // file binary. Text in UTF-16 usually holds zero bytes and is refused here.
        input["error"] = "The file cannot be read.";
      } else if (std::memchr(bytes.data(), '\0', std::min(bytes.size(), kBinaryProbeBytes)) != nullptr) {
        input["error"] = "It is a binary file; only text can be merged.";
      } else {
        // Base64 carries the bytes unchanged, whatever their encoding; a JSON string would need
        // valid UTF-8.
        input["dataBase64"] = fs::encodeBase64(bytes);
      }
    }
  }
  return input;
}

Json mergeOutput(const std::string& path) {
  Json output{{"path", path}, {"name", nameOf(path)}};
  std::error_code error;
  if (path.empty()) {
    // An output that does not exist yet is no error, because the merge may create it.
    output["error"] = "No output file was given (--output MERGED).";
  } else if (stdfs::is_directory(path, error)) {
    output["error"] = "The output is a folder.";
  }
  return output;
}

}  // namespace

Json mergeFilesReply(const Json& id, const MergePaths& paths) {
  if (!paths.active()) {
    return Json{{"type", "mergeFiles"}, {"id", id}, {"base", nullptr}, {"local", nullptr}, {"remote", nullptr}, {"output", nullptr}};
  }
  return Json{{"type", "mergeFiles"},
              {"id", id},
              {"base", mergeInput(paths.base)},
              {"local", mergeInput(paths.local)},
              {"remote", mergeInput(paths.remote)},
              {"output", mergeOutput(paths.output)}};
}

std::variant<MergeResultWrite, Json> mergeResultWriteOf(ParameterReader& parameters, const Json& id,
                                                        const MergePaths& paths) {
  // This comes before the parameters are read, so a window without a merge answers NO_MERGE even
  // to a malformed message.
  if (!paths.active() || paths.output.empty()) {
    return makeErrorReply(id, "NO_MERGE", "This window was not started for a merge with an output file.");
  }
  parameters.requireStrings({"dataBase64"});
  std::optional<std::int64_t> conflictsLeft = parameters.optionalInteger("conflictsLeft");
  if (!parameters.ok()) return parameters.errorReply(id);
  if (!conflictsLeft) {
    return makeErrorReply(id, "INVALID_PARAMS", "writeMergeResult requires string 'dataBase64' and number 'conflictsLeft'.");
  }
  // Exactly 0 conflicts means resolved; 3 left gives false, yet the text can still be written.
  return MergeResultWrite{id, parameters.string("dataBase64"), *conflictsLeft == 0};
}

// The target comes from the launch paths, so the message chooses the contents but not the file.
Json writeMergeResult(const MergeResultWrite& write, const MergePaths& paths) {
  return writeSavedFile(SavedFileWrite{write.id, paths.output, write.dataBase64});
}

}  // namespace zt::app
