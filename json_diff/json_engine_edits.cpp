// json.slice, json.stepDiff, json.setMatch, json.copyNodes, json.undo, json.redo,
// json.save and json.swap of the JSON engine.
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <limits>
#include <unordered_set>

#include "json_diff/copy_plan.h"
#include "json_diff/difference_list.h"
#include "json_diff/document_edits.h"
#include "json_diff/json_edit_history.h"
#include "json_diff/json_engine.h"
#include "json_diff/json_session.h"
#include "json_diff/row_listing.h"
#include "json_diff/session_snapshot.h"
#include "json_diff/text_layout.h"
#include "json_diff/tree_matcher.h"
#include "platform/atomic_file_write.h"

namespace zt::json {

namespace {

using Clock = std::chrono::steady_clock;

// Each command here answers with this before it touches the session: the pointer is null until the
// first json.open, and after that sessionOpen tells whether the object holds a usable comparison.
constexpr const char* kNoSession = "No JSON comparison session is open.";
// A slice shows 64 KiB unless asked otherwise, never less than a line's worth nor more than
// the page holds comfortably in one text.
constexpr std::int64_t kDefaultSliceBytes = 65536;
constexpr std::uint64_t kMinSliceBytes = 256;
constexpr std::uint64_t kMaxSliceBytes = 4194304;
// Difference stepping lists at least and at most this many rows per page.
constexpr std::size_t kStepMinLimit = 10;
constexpr std::size_t kStepMaxLimit = 2000;

Json errorResult(const std::string& message) { return Json{{"error", message}}; }

// Keeps the fraction of a millisecond: 1,500,000 ns gives 1.5. The steady clock means a change of
// the system time cannot make a duration negative.
double millisecondsSince(Clock::time_point start) {
  return static_cast<double>(std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - start).count()) /
         1'000'000.0;
}

// A byte offset or count of a request: negative counts as 0.
std::uint64_t byteCount(std::int64_t value) { return static_cast<std::uint64_t>(std::max<std::int64_t>(0, value)); }

// The four values go in by position, canUndo for sides 0 and 1 and then canRedo for both, so the
// order has to match the members of HistoryFlags.
HistoryFlags historyFlags(const JsonEditHistory& history) {
  return HistoryFlags{history.canUndo(0), history.canUndo(1), history.canRedo(0), history.canRedo(1)};
}

Json dirtyObject(const JsonSession& session) { return Json{{"a", session.left.dirty}, {"b", session.right.dirty}}; }

std::string targetPathText(const std::filesystem::path& path) { return path.string(); }

}  // namespace

// Returns a piece of one document's text. A nodeId decides the range by itself and from/to are
// then ignored; without one, from defaults to 0 and to defaults to the end of the text.
Json JsonEngine::slice(const SliceArguments& arguments) {
  if (!session || !session->sessionOpen) return errorResult(kNoSession);
  const std::string& sideText = arguments.side;
  const Side side = sideText == "b" ? Side::Right : Side::Left;
  const JsonDocument& document = session->document(side);
  const std::string_view text = document.bytes();

  std::uint64_t from = 0;
  std::uint64_t to = text.size();
  if (arguments.nodeId) {
    const std::uint32_t row = session->findRow(*arguments.nodeId);
    if (row == kNoIndex) return errorResult("Node not found: " + *arguments.nodeId);
    // A merged row may have a node on one side only. For the other side the answer is exists:
    // false with empty text, which is not an error; an unknown id is one.
    const std::uint32_t node = side == Side::Left ? session->rows[row].leftNode : session->rows[row].rightNode;
    if (node == kNoIndex) {
      return Json{{"side", sideText}, {"exists", false}, {"text", ""}, {"totalBytes", 0}, {"truncated", false}};
    }
    from = document.nodes[node].valueStart;
    to = document.nodes[node].valueEnd;
  } else {
    from = byteCount(arguments.from.value_or(0));
    to = arguments.to ? byteCount(*arguments.to) : text.size();
  }
  // Without maxBytes the limit is 65536; a negative one becomes 0 and is then raised to 256, and
  // 10000000 is lowered to 4194304.
  const std::uint64_t maxBytes =
      std::clamp<std::uint64_t>(byteCount(arguments.maxBytes.value_or(kDefaultSliceBytes)), kMinSliceBytes, kMaxSliceBytes);
  // Keeps start <= end <= text.size() for whatever offsets were asked, so the subtraction below
  // cannot wrap. In a text of 100 bytes, from 80 with to 40 gives 80..80, and from 500 gives
  // 100..100, both empty.
  const std::uint64_t start = std::min<std::uint64_t>(from, text.size());
  const std::uint64_t end = std::min<std::uint64_t>(std::max(start, to), text.size());
  const std::uint64_t total = end - start;
  std::uint64_t count = std::min(maxBytes, total);
  // Only a cut made by the byte limit is adjusted, so that it does not split a multi-byte
  // character.
  if (count < total) count = utf8CutLength(text, start, count);
  // Shifts the text left by the indentation of the line it starts on: a value that begins on a
  // line indented by 8 is passed -8, so nested values read as if they stood at the margin.
  const std::string shown =
      reindent(text.substr(start, count), -static_cast<std::int64_t>(lineIndent(text, start).size()));
  // "to" and "totalBytes" describe the requested range, not the part shown; a node of 100000 bytes
  // under the default limit reports totalBytes 100000 and truncated true.
  return Json{{"side", sideText}, {"exists", true},          {"from", start},    {"to", end},
              {"totalBytes", total}, {"truncated", count < total}, {"text", shown}};
}

Json JsonEngine::setMatch(const MatchArguments& arguments) {
  if (!session || !session->sessionOpen) return errorResult(kNoSession);
  // The history can still be null here, and historyFlags below needs an object to read.
  if (!history) history = std::make_unique<JsonEditHistory>();
  const Clock::time_point start = Clock::now();
  // The request replaces the whole override map, so a row it leaves out loses its earlier
  // override. The texts are unchanged, hence only the matching is computed again and nothing is
  // parsed.
  session->overrides = arguments.overrides;
  computeMatch(*session);
  session->elapsedMs = millisecondsSince(start);
  return buildSnapshot(*session, arguments.snapshot, historyFlags(*history));
}

Json JsonEngine::stepDiff(const StepArguments& arguments) {
  if (!session || !session->sessionOpen) return errorResult(kNoSession);
  const ListingParameters parameters = listingParameters(arguments.listing, kStepMinLimit, kStepMaxLimit);
  return stepToDifference(*session, parameters, arguments.currentId, arguments.backwards);
}

// Copies the chosen rows from one side to the other in three steps: planCopy turns rows into text
// edits, applyEdits carries them out on the target and records them in the history, and
// validateLastChange checks the result before a snapshot is built.
Json JsonEngine::copyNodes(const CopyArguments& arguments) {
  if (!session || !session->sessionOpen) return errorResult(kNoSession);
  if (!history) history = std::make_unique<JsonEditHistory>();
  if (arguments.nodeIds.empty()) return errorResult("copyNodes requires a non-empty 'nodeIds' array.");
  const Side source = arguments.from == "b" ? Side::Right : Side::Left;
  const Side target = source == Side::Left ? Side::Right : Side::Left;
  std::vector<std::uint32_t> rows;
  std::unordered_set<std::uint32_t> seen;
  for (const std::string& id : arguments.nodeIds) {
    const std::uint32_t row = session->findRow(id);
    // Ids without a row are passed over, and a repeated id counts once at its first position, so
    // the plan does not receive the same row twice.
    if (row != kNoIndex && seen.insert(row).second) rows.push_back(row);
  }
  CopyPlan plan = planCopy(*session, source, rows);
  // Counted now because the edits are moved out of the plan below.
  const std::size_t appliedCount = plan.edits.size();
  const Clock::time_point start = Clock::now();
  // A plan without edits never reaches applyEdits. Copying nothing is no error: the caller gets
  // the current snapshot with appliedCount 0 and, if the plan gave one, the reason. Only
  // plan.edits is moved, so skipReason is still readable.
  if (appliedCount == 0 || !applyEdits(*session, *history, target, std::move(plan.edits))) {
    Json result = buildSnapshot(*session, arguments.snapshot, historyFlags(*history));
    result["appliedCount"] = 0;
    if (!plan.skipReason.empty()) result["skipReason"] = plan.skipReason;
    return result;
  }
  // On failure the answer is the error alone; the snapshot is built from the merged rows and so
  // has to wait for this check.
  if (std::optional<std::string> failure = validateLastChange(*session, *history, target)) {
    return errorResult("Patched JSON failed validation: " + *failure);
  }
  session->elapsedMs = millisecondsSince(start);
  Json result = buildSnapshot(*session, arguments.snapshot, historyFlags(*history));
  result["appliedCount"] = appliedCount;
  return result;
}

// Steps one side back, independently of the other side's history. With nothing to undo it returns
// the current snapshot and leaves elapsedMs as it was.
Json JsonEngine::undo(const HistoryArguments& arguments) {
  if (!session || !session->sessionOpen) return errorResult(kNoSession);
  if (!history) history = std::make_unique<JsonEditHistory>();
  const Side side = arguments.side == "a" ? Side::Left : Side::Right;
  if (!history->canUndo(sideIndex(side))) return buildSnapshot(*session, arguments.snapshot, historyFlags(*history));
  const Clock::time_point start = Clock::now();
  // The last argument picks the direction: true replays backwards, and redo passes false.
  if (std::optional<std::string> failure = replayHistoryStep(*session, *history, side, true)) {
    return errorResult("Undo re-parse failed: " + *failure);
  }
  session->elapsedMs = millisecondsSince(start);
  return buildSnapshot(*session, arguments.snapshot, historyFlags(*history));
}

Json JsonEngine::redo(const HistoryArguments& arguments) {
  if (!session || !session->sessionOpen) return errorResult(kNoSession);
  if (!history) history = std::make_unique<JsonEditHistory>();
  const Side side = arguments.side == "a" ? Side::Left : Side::Right;
  if (!history->canRedo(sideIndex(side))) return buildSnapshot(*session, arguments.snapshot, historyFlags(*history));
  const Clock::time_point start = Clock::now();
  if (std::optional<std::string> failure = replayHistoryStep(*session, *history, side, false)) {
    return errorResult("Redo re-parse failed: " + *failure);
  }
  session->elapsedMs = millisecondsSince(start);
  return buildSnapshot(*session, arguments.snapshot, historyFlags(*history));
}

// Writes one side to disk in a fixed order: refusals, backup, new contents, and only then the
// session's path, name and saved point. A failure on the way returns before those change, so the
// document still counts as unsaved under its old path.
Json JsonEngine::save(const SaveArguments& arguments) {
  if (!session || !session->sessionOpen) return errorResult(kNoSession);
  if (!history) history = std::make_unique<JsonEditHistory>();
  const std::string& sideText = arguments.side;
  const Side side = sideText == "a" ? Side::Left : Side::Right;
  JsonDocument& document = session->document(side);
  const std::string& outputPath = arguments.outputPath;
  const std::filesystem::path target = outputPath.empty() ? document.path : std::filesystem::path(outputPath);
  const std::string targetText = targetPathText(target);

  // Saving over the document's own file, however spelled, keeps the previous content.
  bool backupWanted = outputPath.empty();
  if (!backupWanted) {
    // Compares file identities instead of path texts, so another spelling of the same file is
    // recognised. A target without an identity is treated as a different file.
    const std::optional<platform::FileIdentity> targetIdentity = platform::fileIdentity(target);
    backupWanted = targetIdentity && targetIdentity == platform::fileIdentity(document.path);
  }
  // Its own file a side may overwrite; never the other side's, nor a file another engine reads.
  if (!backupWanted) {
    if (std::optional<std::string> refusal = platform::refusalToOverwriteInput(target)) return errorResult(*refusal);
  }
  std::string backupPath;
  std::error_code ignored;
  // If the document's own file has gone from the disk there is nothing to back up; the save
  // continues and backupPath stays empty.
  if (backupWanted && std::filesystem::exists(target, ignored)) {
    std::filesystem::path backup = target;
    backup += ".bak";
    // The backup name may itself be an open input: when data.json is compared with data.json.bak,
    // saving the first would overwrite the second.
    if (std::optional<std::string> refusal = platform::refusalToOverwriteInput(backup)) return errorResult(*refusal);
    // Has to precede the write below, which replaces the content being copied.
    const platform::WriteOutcome copied = platform::replaceFileWithCopy(target, backup);
    if (!copied.ok()) return errorResult("Failed creating .bak backup before save: " + copied.systemMessage);
    backupPath = targetPathText(backup);
  }
  // The document's own mapping may stay: the new file replaces the old one by rename, and a
  // mapping keeps reading the old file until it is released.
  const std::string_view bytes = document.bytes();
  const platform::WriteOutcome written = platform::replaceFileContents(target, bytes);
  switch (written.failure) {
    case platform::WriteFailure::None: break;
    case platform::WriteFailure::Open: return errorResult("Cannot open output file for writing: " + targetText);
    case platform::WriteFailure::Write: return errorResult("Disk write error while saving: " + targetText);
    case platform::WriteFailure::Rename: return errorResult("Atomic rename failed when saving: " + targetText);
  }
  // The session follows the file just written, so after saving to a new path a later save with an
  // empty outputPath goes there too.
  document.path = target;
  document.pathText = targetText;
  document.name = target.filename().string();
  // The saved point is set first because the dirty flags are then synchronised from the history,
  // and the result reports those flags.
  history->markSaved(sideIndex(side));
  syncDirtyFlags(*session, *history);
  return Json{{"ok", true},           {"side", sideText}, {"path", document.pathText}, {"backupPath", backupPath},
              {"size", bytes.size()}, {"dirty", dirtyObject(*session)}};
}

Json JsonEngine::swap(const SnapshotArguments& arguments) {
  if (!session || !session->sessionOpen) return errorResult(kNoSession);
  if (!history) history = std::make_unique<JsonEditHistory>();
  const Clock::time_point start = Clock::now();
  // Documents and histories change sides together; otherwise an undo on "a" would replay steps
  // recorded for the other text. Rows refer to nodes by side, so they are matched again, but
  // neither text needs parsing.
  std::swap(session->left, session->right);
  history->swapSides();
  computeMatch(*session);
  session->elapsedMs = millisecondsSince(start);
  return buildSnapshot(*session, arguments, historyFlags(*history));
}

}  // namespace zt::json
