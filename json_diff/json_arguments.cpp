/*
 * Turns the parameters of a request into the argument structs of the json.* commands. A reader
 * starts from a default-constructed struct and mostly passes the member's own value as the
 * fallback, so those defaults are changed where the struct is declared. The readers nest: commands
 * answering with a snapshot go through readSnapshotArguments, which goes through
 * readListingArguments, so a new listing member reaches them all.
 */
#include "json_diff/json_arguments.h"

namespace zt::json {

namespace {

// The string choices of "overrides"; choices of another type are skipped, as the page only
// ever sends strings.
MatchOverrides readOverrides(ParameterReader& parameters) {
  // Stays empty when "overrides" is absent.
  MatchOverrides overrides;
  if (const Json* given = parameters.optionalObject("overrides")) {
    for (const auto& [id, choice] : given->items())
      if (choice.is_string()) overrides[id] = choice.get<std::string>();
  }
  return overrides;
}

}  // namespace

ListingArguments readListingArguments(ParameterReader& parameters) {
  ListingArguments listing;
  listing.onlyDiff = parameters.boolean("onlyDiff", listing.onlyDiff);
  listing.statusFilter = parameters.string("statusFilter", listing.statusFilter);
  listing.query = parameters.string("query");
  listing.limit = parameters.optionalInteger("limit");
  // This 0 repeats the default in ListingArguments; change both together.
  listing.offset = parameters.integer("offset", 0);
  return listing;
}

SnapshotArguments readSnapshotArguments(ParameterReader& parameters) {
  SnapshotArguments snapshot;
  snapshot.listing = readListingArguments(parameters);
  // Kept optional so that an absent list, which opens rows automatically, differs from an empty
  // one.
  snapshot.expandedIds = parameters.optionalStrings("expandedIds");
  return snapshot;
}

OpenArguments readOpenArguments(ParameterReader& parameters) {
  OpenArguments open;
  // The two reads below name no fallback; this call is what demands both paths.
  parameters.requireStrings({"leftPath", "rightPath"});
  open.leftPath = parameters.string("leftPath");
  open.rightPath = parameters.string("rightPath");
  open.overrides = readOverrides(parameters);
  open.snapshot = readSnapshotArguments(parameters);
  return open;
}

ChildrenArguments readChildrenArguments(ParameterReader& parameters) {
  ChildrenArguments children;
  children.parentId = parameters.string("parentId", children.parentId);
  children.listing = readListingArguments(parameters);
  return children;
}

SliceArguments readSliceArguments(ParameterReader& parameters) {
  SliceArguments slice;
  slice.side = parameters.string("side", slice.side);
  slice.nodeId = parameters.optionalString("nodeId");
  // An absent bound stays distinct from a bound of 0.
  slice.from = parameters.optionalInteger("from");
  slice.to = parameters.optionalInteger("to");
  slice.maxBytes = parameters.optionalInteger("maxBytes");
  return slice;
}

MatchArguments readMatchArguments(ParameterReader& parameters) {
  MatchArguments match;
  match.overrides = readOverrides(parameters);
  match.snapshot = readSnapshotArguments(parameters);
  return match;
}

StepArguments readStepArguments(ParameterReader& parameters) {
  StepArguments step;
  step.listing = readListingArguments(parameters);
  step.currentId = parameters.string("currentId");
  // Only the sign counts: -1 and -3 both step backwards, while 0 or an absent "delta" steps
  // forwards.
  step.backwards = parameters.number("delta", 0) < 0;
  return step;
}

CopyArguments readCopyArguments(ParameterReader& parameters) {
  CopyArguments copy;
  // Elements of another type are dropped without an error and duplicates are kept: ["x", 7, "x"]
  // gives two ids.
  for (const Json& id : parameters.requiredArray("nodeIds"))
    if (id.is_string()) copy.nodeIds.push_back(id.get<std::string>());
  copy.from = parameters.string("from", copy.from);
  copy.snapshot = readSnapshotArguments(parameters);
  return copy;
}

HistoryArguments readHistoryArguments(ParameterReader& parameters) {
  HistoryArguments history;
  history.side = parameters.string("side", history.side);
  history.snapshot = readSnapshotArguments(parameters);
  return history;
}

SaveArguments readSaveArguments(ParameterReader& parameters) {
  SaveArguments save;
  save.side = parameters.string("side", save.side);
  // Not demanded like the paths of json.open, because an empty path has a meaning of its own here.
  save.outputPath = parameters.string("outputPath");
  return save;
}

}  // namespace zt::json
