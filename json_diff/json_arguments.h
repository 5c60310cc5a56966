// The typed arguments of the json.* commands, with their defaults, and how each is read
// from a request through the one parameter reader. The readers only read; the engine
// clamps and interprets (side names, limits). After a reader, check the reader's ok().
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "protocol/parameter_reader.h"

namespace zt::json {

// The listing members every page of rows reads.
struct ListingArguments {
  bool onlyDiff = true;
  std::string statusFilter = "all";
  std::string query;
  std::optional<std::int64_t> limit;  // absent: the listing's default
  std::int64_t offset = 0;
};

// What every command answering with a session snapshot reads: the listing, and the rows to
// open ("expandedIds", string elements only; absent: opened automatically).
struct SnapshotArguments {
  ListingArguments listing;
  std::optional<std::vector<std::string>> expandedIds;
};

// Row id -> "key:<member>", "order" or "position": the array match choices of the page.
using MatchOverrides = std::map<std::string, std::string>;

struct OpenArguments {  // json.open
  std::string leftPath;
  std::string rightPath;
  MatchOverrides overrides;
  SnapshotArguments snapshot;
};

struct ChildrenArguments {  // json.children
  std::string parentId = "$";
  ListingArguments listing;
};

struct SliceArguments {  // json.slice
  std::string side = "a";
  std::optional<std::string> nodeId;  // given: the node's value; else the byte range
  std::optional<std::int64_t> from;
  std::optional<std::int64_t> to;
  std::optional<std::int64_t> maxBytes;
};

struct MatchArguments {  // json.setMatch
  MatchOverrides overrides;
  SnapshotArguments snapshot;
};

struct StepArguments {  // json.stepDiff
  ListingArguments listing;
  std::string currentId;
  bool backwards = false;  // "delta" below 0
};

struct CopyArguments {  // json.copyNodes
  std::vector<std::string> nodeIds;  // string elements of "nodeIds", in order
  std::string from = "a";
  SnapshotArguments snapshot;
};

struct HistoryArguments {  // json.undo and json.redo
  std::string side = "b";
  SnapshotArguments snapshot;
};

struct SaveArguments {  // json.save
  std::string side = "b";
  std::string outputPath;  // empty: the side's own file
};

ListingArguments readListingArguments(ParameterReader& parameters);
SnapshotArguments readSnapshotArguments(ParameterReader& parameters);
OpenArguments readOpenArguments(ParameterReader& parameters);
ChildrenArguments readChildrenArguments(ParameterReader& parameters);
SliceArguments readSliceArguments(ParameterReader& parameters);
MatchArguments readMatchArguments(ParameterReader& parameters);
StepArguments readStepArguments(ParameterReader& parameters);
CopyArguments readCopyArguments(ParameterReader& parameters);
HistoryArguments readHistoryArguments(ParameterReader& parameters);
SaveArguments readSaveArguments(ParameterReader& parameters);

}  // namespace zt::json
