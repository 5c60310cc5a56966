// Measures one thing per process, so that each peak resident size is its own:
//   json_bench_open open LEFT RIGHT      json.open through the engine, then json.children
//   json_bench_open phases LEFT RIGHT    map+parse per side, matching and the snapshot
//   json_bench_open baseline LEFT RIGHT  map both files and walk every value on demand
//   json_bench_open parse FILE [whole]   map and parse one file (whole: no collapsed subtrees)
// Prints "key=value" lines.
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <simdjson.h>

#include "json_diff/document_parser.h"
#include "json_diff/json_engine.h"
#include "json_diff/json_session.h"
#include "json_diff/session_snapshot.h"
#include "json_diff/tree_matcher.h"

namespace {

using Clock = std::chrono::steady_clock;
namespace ondemand = simdjson::ondemand;

double millisecondsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The kernel reports this high-water mark in KiB on Linux, hence the factor. It never falls during
// the process, so a reading covers everything done before it, including memory already released.
long long peakResidentBytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<long long>(usage.ru_maxrss) * 1024;
}

// Resident bytes now (VmRSS), to see which phase holds what.
long long residentBytes() {
  std::FILE* status = std::fopen("/proc/self/status", "r");
  if (status == nullptr) return 0;
  char line[256];
  long long kilobytes = 0;
  while (std::fgets(line, sizeof line, status) != nullptr) {
    // The scan returns 1 only on the line that starts with VmRSS and carries a number; the blank
    // in the pattern matches any run of spaces or tabs. If no line fits, the result stays 0.
    if (std::sscanf(line, "VmRSS: %lld kB", &kilobytes) == 1) break;
  }
  std::fclose(status);
  return kilobytes * 1024;
}

// The match is case-sensitive and needs something before the suffix: "a.ndjson" counts, while a
// bare ".ndjson" of 7 characters does not.
bool isStreamPath(const std::string& path) {
  return path.size() > 7 && path.compare(path.size() - 7, 7, ".ndjson") == 0;
}

// Only the open call lies inside openMs. The same engine object then answers the children
// requests, which name a parent row but no files, so it has to outlive them.
int measureOpen(const std::string& left, const std::string& right) {
  zt::json::JsonEngine engine;
  zt::json::OpenArguments request;
  request.leftPath = left;
  request.rightPath = right;
  const auto start = Clock::now();
  const zt::Json snapshot = engine.open(request, {});
  const double openMs = millisecondsSince(start);
  // A refusal for lack of memory is a valid measurement, so it is tested before the general
  // failure check and exits with 0.
  if (snapshot.value("code", "") == "OUT_OF_MEMORY") {
    std::printf("memoryRefused=1\nmessage=%s\n", snapshot.value("error", "").c_str());
    return 0;
  }
  if (snapshot.value("kind", "") != "ok") {
    std::fprintf(stderr, "open failed: %s\n", snapshot.dump().c_str());
    return 1;
  }
  std::printf("openMs=%.1f\n", openMs);
  // Read before the children requests, so their memory does not count towards this peak.
  std::printf("openPeakRss=%lld\n", peakResidentBytes());
  std::printf("diffLeafTotal=%lld\n", snapshot["diffLeafTotal"].get<long long>());
  std::printf("expandedRows=%zu\n", snapshot["expandedIds"].size());
  // The slowest page: the root's children, and the last opened row's, each asked ten times.
  for (const char* which : {"root", "deepest"}) {
    const std::string parent = std::strcmp(which, "root") == 0 ? "$" : snapshot["expandedIds"].back().get<std::string>();
    double worst = 0;
    for (int i = 0; i < 10; ++i) {
      // Each round builds its request afresh within the timed span, and the slowest of the ten is
      // kept. The error check comes after the clock is read.
      const auto pageStart = Clock::now();
      zt::json::ChildrenArguments children;
      children.parentId = parent;
      children.listing.limit = 200;
      const zt::Json page = engine.children(children);
      worst = std::max(worst, millisecondsSince(pageStart));
      if (page.contains("error")) {
        std::fprintf(stderr, "children failed: %s\n", page.dump().c_str());
        return 1;
      }
    }
    std::printf("children_%s_ms=%.3f\n", which, worst);
  }
  return 0;
}

// Runs the steps on a bare session instead of through the engine, so each can be timed and its
// memory read separately. The order matters: matching needs both parsed sides, and the snapshot
// needs the match.
int measurePhases(const std::string& left, const std::string& right) {
  zt::json::JsonSession session;
  // One stream file is enough to have both sides parsed as streams.
  const bool asStream = isStreamPath(left) || isStreamPath(right);
  auto start = Clock::now();
  // The left document stays in the session while the right one is loaded, so rss_after_right
  // covers both sides. One parser serves both in turn.
  for (zt::json::JsonDocument* document : {&session.left, &session.right}) {
    const std::string& path = document == &session.left ? left : right;
    const auto sideStart = Clock::now();
    if (auto error = document->text.mapFile(path)) {
      std::fprintf(stderr, "%s\n", error->c_str());
      return 1;
    }
    if (auto error = zt::json::parseDocument(*document, session.parser, asStream)) {
      std::fprintf(stderr, "%s\n", error->c_str());
      return 1;
    }
    const char* which = document == &session.left ? "left" : "right";
    std::printf("parse_%s_ms=%.1f\n", which, millisecondsSince(sideStart));
    std::printf("rss_after_%s=%lld\n", which, residentBytes());
  }
  std::printf("nodes=%zu\n", session.left.nodes.size() + session.right.nodes.size());
  // What each side's store holds, to see where memory goes.
  for (const zt::json::JsonDocument* document : {&session.left, &session.right}) {
    const char* which = document == &session.left ? "left" : "right";
    // Capacity rather than size, so room reserved by growth but not yet filled is counted as well.
    std::printf("%s_node_bytes=%zu\n", which, document->nodes.capacity() * zt::json::NodeStore::kRecordBytes);
    std::printf("%s_child_index_bytes=%zu\n", which, document->childIndex.capacity() * sizeof(std::uint32_t));
    // Taken before matching, so this shows only what parsing left in the store.
    std::printf("%s_decoded_texts=%zu\n", which, document->decodedStrings.size());
    std::size_t escapedStrings = 0;
    for (std::uint32_t i = 0; i < document->nodes.size(); ++i) {
      escapedStrings += document->nodes[i].hasFlag(zt::json::node_flag::kEscapedString) ? 1 : 0;
    }
    std::printf("%s_escaped_strings=%zu\n", which, escapedStrings);
  }
  std::printf("mappedBytes=%zu\n", session.left.text.length() + session.right.text.length());
  start = Clock::now();
  zt::json::computeMatch(session);
  // Set by hand because no engine manages this session; the snapshots below are built with it
  // marked open.
  session.sessionOpen = true;
  std::printf("match_ms=%.1f\n", millisecondsSince(start));
  std::printf("rss_after_match=%lld\n", residentBytes());
  // Covers both parses and the match, but not the snapshots that follow.
  std::printf("peak_rss=%lld\n", peakResidentBytes());
  std::printf("rows=%zu\n", session.rows.size());
  std::printf("row_bytes=%zu\n", session.rows.capacity() * sizeof(zt::json::DiffRow));
  std::printf("child_row_bytes=%zu\n", session.childRows.capacity() * sizeof(std::uint32_t));
  double worst = 0;
  for (int i = 0; i < 5; ++i) {
    start = Clock::now();
    // Every round builds from the same unchanged arguments, and the slowest of the five is
    // reported.
    const zt::Json snapshot = zt::json::buildSnapshot(session, zt::json::SnapshotArguments{}, {});
    worst = std::max(worst, millisecondsSince(start));
  }
  std::printf("snapshot_ms=%.3f\n", worst);
  return 0;
}

// Visits every value the way the engine must at least: every key, string and number read.
simdjson::error_code walk(ondemand::value value, std::size_t& values) {
  // Containers count as values too, but keys do not: [1, 2] adds 3 and {"a": 1} adds 2. The
  // counter is shared through the recursion and across both files.
  ++values;
  ondemand::json_type type;
  // Asking for the type does not consume the value, so the matching getter below can still read
  // it.
  if (auto error = value.type().get(type)) return error;
  switch (type) {
    case ondemand::json_type::array: {
      ondemand::array array;
      if (auto error = value.get_array().get(array)) return error;
      for (auto element : array) {
        ondemand::value child;
        // Syntax errors inside an array surface while iterating, so each element is a result to be
        // checked before it is used.
        if (auto error = std::move(element).get(child)) return error;
        if (auto error = walk(child, values)) return error;
      }
      return simdjson::SUCCESS;
    }
    case ondemand::json_type::object: {
      ondemand::object object;
      if (auto error = value.get_object().get(object)) return error;
      for (auto field : object) {
        ondemand::field member;
        if (auto error = std::move(field).get(member)) return error;
        std::string_view key;
        // On-demand parsing moves forward only, so the key is read before its value. Passing false
        // makes an invalid surrogate escape an error instead of a replacement character.
        if (auto error = member.unescaped_key(false).get(key)) return error;
        if (auto error = walk(member.value(), values)) return error;
      }
      return simdjson::SUCCESS;
    }
    case ondemand::json_type::string: {
      std::string_view text;
      // The text is discarded, but fetching it makes simdjson decode the escapes, which is the
      // work to be timed.
      return value.get_string().get(text);
    }
    case ondemand::json_type::number: {
      ondemand::number number;
      return value.get_number().get(number);
    }
    case ondemand::json_type::boolean: {
      bool truth;
      return value.get_bool().get(truth);
    }
    case ondemand::json_type::null:
      // There is nothing to decode for null; simdjson steps over an unread value when the
      // iteration moves on.
      return simdjson::SUCCESS;
  }
  return simdjson::SUCCESS;
}

// The clock starts before mapping, so the cost of first touching the file's pages is included.
// Both mappings live until the function returns, which makes the peak cover the two files
// together.
int measureBaseline(const std::string& left, const std::string& right) {
  ondemand::parser parser;
  zt::json::MappedText texts[2];
  const auto start = Clock::now();
  std::size_t values = 0;
  for (int side = 0; side < 2; ++side) {
    const std::string& path = side == 0 ? left : right;
    if (auto error = texts[side].mapFile(path)) {
      std::fprintf(stderr, "%s\n", error->c_str());
      return 1;
    }
    const std::string_view text = texts[side].textView();
    simdjson::error_code error = simdjson::SUCCESS;
    if (isStreamPath(path)) {
      ondemand::document_stream stream;
      // The batch is 4 << 20 = 4194304 bytes, which also limits the length of a single record; a
      // longer one fails to parse.
      error = parser.iterate_many(text.data(), text.size(), 4 << 20).get(stream);
      for (auto record = stream.begin(); error == simdjson::SUCCESS && record != stream.end(); ++record) {
        ondemand::document_reference document;
        if ((error = (*record).get(document))) break;
        ondemand::value root;
        if ((error = document.get_value().get(root))) break;
        // An error from here ends the loop through its condition, whereas the two errors above
        // break out directly.
        error = walk(root, values);
      }
    } else {
      ondemand::document document;
      // simdjson reads in blocks past the end of the text, so it is told how many bytes can be
      // read there and reports an error if they are too few.
      error = parser.iterate(simdjson::padded_string_view(text.data(), text.size(), texts[side].paddedCapacity()))
                  .get(document);
      ondemand::value root;
      // Each step runs only if the one before succeeded, so the first error is the one reported. A
      // root that is a bare scalar, such as 42, is refused by get_value.
      if (!error) error = document.get_value().get(root);
      if (!error) error = walk(root, values);
    }
    if (error) {
      std::fprintf(stderr, "baseline walk failed: %s\n", simdjson::error_message(error));
      return 1;
    }
  }
  std::printf("baselineMs=%.1f\n", millisecondsSince(start));
  std::printf("baselineValues=%zu\n", values);
  std::printf("baselinePeakRss=%lld\n", peakResidentBytes());
  return 0;
}

}  // namespace

// Running this once with and once without whole on the same file shows what the store shape
// changes in time, node count and peak memory. The time covers mapping and parsing together.
int measureParse(const std::string& path, bool whole) {
  zt::json::JsonDocument document;
  simdjson::ondemand::parser parser;
  const auto start = Clock::now();
  if (auto error = document.text.mapFile(path)) {
    std::fprintf(stderr, "%s\n", error->c_str());
    return 1;
  }
  const zt::json::StoreShape shape = whole ? zt::json::StoreShape::whole() : zt::json::StoreShape();
  if (auto error = zt::json::parseDocument(document, parser, isStreamPath(path), shape)) {
    std::fprintf(stderr, "%s\n", error->c_str());
    return 1;
  }
  std::printf("parseMs=%.1f\n", millisecondsSince(start));
  std::printf("nodes=%zu\n", document.nodes.size());
  std::printf("parsePeakRss=%lld\n", peakResidentBytes());
  return 0;
}

int main(int argc, char** argv) {
  // Handled before the argument count check because this mode takes one file and an optional word.
  // Any word other than whole leaves the default shape in place.
  if (argc >= 3 && std::strcmp(argv[1], "parse") == 0) {
    return measureParse(argv[2], argc > 3 && std::strcmp(argv[3], "whole") == 0);
  }
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s open|phases|baseline LEFT RIGHT\n", argv[0]);
    return 2;
  }
  const std::string mode = argv[1];
  if (mode == "open") return measureOpen(argv[2], argv[3]);
  if (mode == "phases") return measurePhases(argv[2], argv[3]);
  if (mode == "baseline") return measureBaseline(argv[2], argv[3]);
  std::fprintf(stderr, "unknown mode %s\n", mode.c_str());
  return 2;
}
