// The message envelope shared by every engine: the progress callback, and the one text
// form in which every Reply, ErrorReply and ProgressEvent leaves the native side.
// Thread-neutral: plain functions over nlohmann::json values.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace zt {

using Json = nlohmann::json;

// Delivers the text of one ProgressEvent to the page. May be empty: a handler given an
// empty sink emits no progress. Called synchronously on the worker thread.
using ProgressSink = std::function<void(const std::string& eventText)>;

// Compact JSON, UTF-8 written as is (not \u-escaped), object members in ascending byte
// order of their keys at every level. Text that is not valid UTF-8 is written with U+FFFD
// in its place; this never throws.
std::string toReplyText(const Json& value);

// {"type":"error","id":id,"code":code,"message":message}.
Json makeErrorReply(const Json& id, std::string_view code, std::string_view message);

// Sends a ProgressEvent through the sink when there is one.
void emitProgress(const ProgressSink& sink, const Json& event);

// Repairs text that is not valid UTF-8: each maximal invalid subsequence becomes U+FFFD.
std::string repairUtf8(std::string_view text);

}  // namespace zt
