// A unified diff of two texts, made by libgit2's patience diff: the lines a person reads in
// a terminal, with optional colour. Pure function of its inputs; thread-neutral.
#pragma once

#include <string>

namespace zt::app {

struct TextDiff {
  bool differs = false;
  std::string unified;  // "--- left" / "+++ right" headers, then the hunks; empty when equal
  std::string error;    // set when libgit2 failed; nothing else is then meaningful
};

// `contextLines` lines of context around each change; names are shown in the headers.
TextDiff unifiedTextDiff(const std::string& left, const std::string& right, const std::string& leftName,
                         const std::string& rightName, int contextLines, bool colour);

}  // namespace zt::app
