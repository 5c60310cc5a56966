// json.open and json.children of the JSON engine.
#include "json_diff/json_engine.h"

#include <chrono>
#include <exception>
#include <new>
#include <optional>

#include "json_diff/document_parser.h"
#include "json_diff/json_edit_history.h"
#include "json_diff/json_session.h"
#include "json_diff/parallel_work.h"
#include "json_diff/row_listing.h"
#include "json_diff/session_snapshot.h"
#include "json_diff/tree_matcher.h"
#include "json_diff/store_estimate.h"
#include "platform/available_memory.h"
#include "platform/mapped_file.h"
#include "text/ascii_case.h"

namespace zt::json {

namespace {

constexpr std::size_t kChildrenMinLimit = 1;
constexpr std::size_t kChildrenMaxLimit = 5000;
constexpr const char* kNoSession = "No JSON comparison session is open.";

bool hasStreamExtension(const std::filesystem::path& path) {
  const std::string extension = text::lowerAscii(path.filename().extension().string());
  return extension == ".ndjson" || extension == ".jsonl";
}

void sendProgress(const ProgressSink& progress, const char* phase, int percent) {
  emitProgress(progress, Json{{"type", "progress"}, {"phase", phase}, {"percent", percent}});
}

Json ioError(const std::string& message) { return Json{{"kind", "error"}, {"code", "IO_ERROR"}, {"error", message}}; }

Json parseError(const char* side, const std::string& message) {
  return Json{{"kind", "error"}, {"code", "PARSE_ERROR"}, {"side", side}, {"error", message}};
}

void setIdentity(JsonDocument& document, const std::string& pathText) {
  document.pathText = pathText;
  document.path = std::filesystem::path(pathText);
  document.name = document.path.filename().string();
}

}  // namespace

JsonEngine::JsonEngine() : JsonEngine(StoreShape()) {}
JsonEngine::JsonEngine(const StoreShape& shape)
    : storeShape(std::make_unique<StoreShape>(shape)),
      inputs([this](const platform::FileIdentity& file) { return inputNamed(file); }) {}

std::optional<std::string> JsonEngine::inputNamed(const platform::FileIdentity& file) const {
  if (!session || !session->sessionOpen) return std::nullopt;
  if (platform::isSameFile(session->left.path, file)) return "the left JSON file";
  if (platform::isSameFile(session->right.path, file)) return "the right JSON file";
  return std::nullopt;
}

JsonEngine::~JsonEngine() = default;

Json JsonEngine::open(const OpenArguments& arguments, const ProgressSink& progress, const CancelSignal* cancel) {
  const auto startTime = std::chrono::steady_clock::now();
  if (!session) session = std::make_unique<JsonSession>();
  session->reset();
  session->storeShape = *storeShape;
  const char* side = "a";  // the side being read, for failures raised while reading it
  try {
    const std::string& leftText = arguments.leftPath;
    const std::string& rightText = arguments.rightPath;
    const std::filesystem::path leftPath(leftText);
    const std::filesystem::path rightPath(rightText);
    if (!platform::isRegularFile(leftPath)) return ioError("File not found: " + leftText);
    if (!platform::isRegularFile(rightPath)) return ioError("File not found: " + rightText);

    session->overrides = arguments.overrides;
    const bool asStream = hasStreamExtension(leftPath) || hasStreamExtension(rightPath);

    sendProgress(progress, "mapAndParseLeft", 15);
    setIdentity(session->left, leftText);
    if (auto error = session->left.text.mapFile(session->left.path)) {
      session->reset();
      return ioError(*error);
    }
    setIdentity(session->right, rightText);
    const std::optional<std::string> rightMapError = session->right.text.mapFile(session->right.path);
    if (!rightMapError) {
      // Refused before the parse allocates anything: past the memory there is, the system
      // would stop the process instead of failing an allocation.
      const std::uint64_t needed = openMemoryNeed(session->left.bytes(), session->right.bytes(), asStream);
      const std::optional<std::uint64_t> available = platform::availableMemoryBytes();
      if (const auto refusal = available ? memoryRefusal(needed, *available) : std::nullopt) {
        session->reset();
        return Json{{"kind", "error"}, {"code", "OUT_OF_MEMORY"}, {"error", *refusal}};
      }
    }

    // The two parses are independent and each costs as much as all the rest of the open, so
    // side b is parsed on a thread of its own (with a parser of its own, released when the
    // open ends) while side a is parsed here. Failures are still reported side a first.
    simdjson::ondemand::parser rightParser;
    std::optional<std::string> rightError;
    std::exception_ptr rightFailure;
    std::optional<std::string> leftError;
    runTogether({[&] { leftError = parseDocument(session->left, session->parser, asStream, *storeShape, cancel); },
                 [&] {
                   if (rightMapError) return;
                   // Held until side a has been judged: a failure here is side b's.
                   try {
                     rightError = parseDocument(session->right, rightParser, asStream, *storeShape, cancel);
                   } catch (...) {
                     rightFailure = std::current_exception();
                   }
                 }});
    // Checked where each stage ends (the parses also stop within a few thousand values);
    // the session is dropped like any failed open's.
    const auto cancelled = [&] {
      session->reset();
      return Json{{"kind", "error"}, {"code", "DIFF_ERROR"}, {"error", kCancelledMessage}};
    };
    if (CancelSignal::raised(cancel)) return cancelled();
    if (leftError) {
      session->reset();
      return parseError("a", *leftError);
    }

    side = "b";
    sendProgress(progress, "mapAndParseRight", 55);
    if (rightMapError) {
      session->reset();
      return ioError(*rightMapError);
    }
    if (rightFailure) std::rethrow_exception(rightFailure);
    if (!asStream && session->left.isNdjson && (rightError || !session->right.isNdjson)) {
      // Side a turned out to be a stream of records, so side b must be read as one too.
      rightError = parseDocument(session->right, session->parser, true, *storeShape, cancel);
    }
    if (CancelSignal::raised(cancel)) return cancelled();
    if (rightError) {
      session->reset();
      return parseError("b", *rightError);
    }
    if (session->right.isNdjson && !session->left.isNdjson) wrapAsStream(session->left);

    if (CancelSignal::raised(cancel)) return cancelled();
    side = nullptr;
    sendProgress(progress, "diff", 85);
    computeMatch(*session);
    if (CancelSignal::raised(cancel)) return cancelled();
    session->sessionOpen = true;
    session->elapsedMs =
        static_cast<double>(std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() -
                                                                                 startTime)
                                .count()) /
        1'000'000.0;
    history = std::make_unique<JsonEditHistory>();
    return buildSnapshot(*session, arguments.snapshot, HistoryFlags{});
  } catch (const std::bad_alloc&) {
    session->reset();
    const std::string message = "Not enough memory to compare these files.";
    return side != nullptr ? parseError(side, message) : Json{{"kind", "error"}, {"code", "DIFF_ERROR"}, {"error", message}};
  } catch (const std::exception& failure) {
    session->reset();
    const std::string message = std::string("Comparison failed: ") + failure.what();
    return side != nullptr ? parseError(side, message) : Json{{"kind", "error"}, {"code", "DIFF_ERROR"}, {"error", message}};
  }
}

Json JsonEngine::children(const ChildrenArguments& arguments) {
  if (!session || !session->sessionOpen) return Json{{"error", kNoSession}};
  const std::uint32_t row = session->findRow(arguments.parentId);
  if (row == kNoIndex) return Json{{"error", "Node not found: " + arguments.parentId}};
  const ListingParameters parameters = listingParameters(arguments.listing, kChildrenMinLimit, kChildrenMaxLimit);
  return buildPage(*session, row, parameters, parameters.offset, parameters.limit);
}

}  // namespace zt::json
