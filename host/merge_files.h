// The three files of a merge the program was started for (BASE, LOCAL, REMOTE) and the
// file its result goes to (MERGED): read for the merge page and written back in one step,
// both on the request worker. Failures are values: an input that cannot be merged is named
// in the reply with the reason, and a failed write is an error reply with the old file kept.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <variant>

#include "host/launch_options.h"
#include "protocol/parameter_reader.h"
#include "protocol/protocol.h"

namespace zt::app {

// Inputs larger than this are refused: the page holds all three and the result at once.
inline constexpr std::uint64_t kMaxMergeInputBytes = 64ull << 20;

// {"type":"mergeFiles","id","base","local","remote","output"}: each input is {"path","name",
// "dataBase64"} or {"path","name","error"} (missing, a folder, unreadable, binary, too
// large); output is {"path","name"} or {"path","name","error"} when none was given or it is
// a folder. Null members throughout when the program was not started for a merge.
Json mergeFilesReply(const Json& id, const MergePaths& paths);

struct MergeResultWrite {
  Json id;
  std::string dataBase64;
  bool resolved = false;  // no conflict left in the text
};

// The write a writeMergeResult message asks for, or the error reply for wrong parameters
// ("dataBase64" a string, "conflictsLeft" a number) or when no merge was started.
// A wrong type is the reader's fault.
std::variant<MergeResultWrite, Json> mergeResultWriteOf(ParameterReader& parameters, const Json& id,
                                                        const MergePaths& paths);

// Replaces the output file in one step: {"type":"savedFileWritten","id","path","size"},
// or "WRITE_FAILED" with the reason (the old file then unchanged).
Json writeMergeResult(const MergeResultWrite& write, const MergePaths& paths);

// The exit status of a merge session: 0 once a result without conflicts was saved, else 1.
// Written by the worker, read after the window closed.
class MergeOutcome {
 public:
  void saved(bool resolved) { resolvedAndSaved.store(resolved); }
  int exitStatus() const { return resolvedAndSaved.load() ? 0 : 1; }

 private:
  std::atomic<bool> resolvedAndSaved{false};
};

}  // namespace zt::app
