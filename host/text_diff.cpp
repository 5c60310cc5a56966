/*
 * Compares two in-memory texts with libgit2 and builds the unified diff as one string. The two
 * side headers are written first, then libgit2 walks the patch and calls back once per line, each
 * call appending to that same string. Equal texts leave the string empty, and a failure to build
 * the patch returns only an error message.
 */
#include "host/text_diff.h"

#include <git2.h>

#include <memory>

namespace zt::app {

namespace {

constexpr const char* kRed = "\x1b[31m";
constexpr const char* kGreen = "\x1b[32m";
constexpr const char* kCyan = "\x1b[36m";
constexpr const char* kBold = "\x1b[1m";
constexpr const char* kReset = "\x1b[0m";

// libgit2 keeps global state that must be set up before use and torn down after.
struct LibraryUse {
  // libgit2 counts its init calls, so overlapping uses are fine as long as each is paired with one
  // shutdown.
  LibraryUse() { git_libgit2_init(); }
  ~LibraryUse() { git_libgit2_shutdown(); }
};

struct PatchDeleter {
  void operator()(git_patch* patch) const { git_patch_free(patch); }
};

struct PrintState {
  std::string* out;
  bool colour;
};

int printLine(const git_diff_delta*, const git_diff_hunk*, const git_diff_line* line, void* payload) {
  auto& state = *static_cast<PrintState*>(payload);
  std::string& out = *state.out;
  const char* colour = nullptr;
  switch (line->origin) {
    case GIT_DIFF_LINE_FILE_HDR:
      return 0;  // our own headers name the two sides
    case GIT_DIFF_LINE_HUNK_HDR:
      colour = kCyan;
      break;
    case GIT_DIFF_LINE_ADDITION:
      colour = kGreen;
      break;
    case GIT_DIFF_LINE_DELETION:
      colour = kRed;
      break;
    default:
      break;
  }
  if (state.colour && colour) out += colour;
  // For these three the origin value is itself the marker character: '+', '-' or a space.
  if (line->origin == GIT_DIFF_LINE_ADDITION || line->origin == GIT_DIFF_LINE_DELETION ||
      line->origin == GIT_DIFF_LINE_CONTEXT) {
    out += static_cast<char>(line->origin);
  }
  std::string text(line->content, line->content_len);
  // Dropped so the colour reset lands before the line end; a last line without a newline still
  // gets one below.
  if (!text.empty() && text.back() == '\n') text.pop_back();
  // "@@ -1,3 +1,4 @@ int main()" finds " @@" at 12 and is cut to 15 characters; starting at 2
  // skips the opening "@@".
  if (line->origin == GIT_DIFF_LINE_HUNK_HDR) {
    // git adds the nearest "function" line after the ranges; a plain unified diff does not.
    if (auto end = text.find(" @@", 2); end != std::string::npos) text.resize(end + 3);
  }
  out += text;
  if (state.colour && colour) out += kReset;
  out += '\n';
  return 0;
}

}  // namespace

TextDiff unifiedTextDiff(const std::string& left, const std::string& right, const std::string& leftName,
                         const std::string& rightName, int contextLines, bool colour) {
  TextDiff result;
  // Declared before the patch, so the patch is freed while libgit2 is still up.
  LibraryUse library;
  git_diff_options options;
  git_diff_options_init(&options, GIT_DIFF_OPTIONS_VERSION);
  // Unclamped, -1 would turn into 4294967295 lines of context.
  options.context_lines = static_cast<std::uint32_t>(contextLines < 0 ? 0 : contextLines);
  // Without the force-text flag, content taken for binary would yield no hunks and pass as equal
  // below.
  options.flags = GIT_DIFF_PATIENCE | GIT_DIFF_FORCE_TEXT;
  git_patch* rawPatch = nullptr;
  if (git_patch_from_buffers(&rawPatch, left.data(), left.size(), leftName.c_str(), right.data(), right.size(),
                             rightName.c_str(), &options) != 0) {
    // The message is copied into the result before the library shuts down on return.
    const git_error* error = git_error_last();
    result.error = std::string("Cannot compare the texts: ") + (error && error->message ? error->message : "libgit2 failed");
    return result;
  }
  std::unique_ptr<git_patch, PatchDeleter> patch(rawPatch);
  if (git_patch_num_hunks(patch.get()) == 0) return result;
  result.differs = true;
  if (colour) result.unified += kBold;
  result.unified += "--- " + leftName + "\n+++ " + rightName + "\n";
  if (colour) result.unified += kReset;
  PrintState state{&result.unified, colour};
  git_patch_print(patch.get(), &printLine, &state);
  return result;
}

}  // namespace zt::app
