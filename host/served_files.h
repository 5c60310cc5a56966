// What the custom scheme serves: a regular file inside the web folder, found from the
// request's path, and its content type. Nothing outside the folder is ever served: no
// "..", and no link that leads out of it. Pure file-system queries; any thread.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace zt::app {

// The canonical path of the file a request path ("/pages/db.html", percent-escaped as in
// the address) names inside webDir, or nothing (missing, not a regular file, a ".."
// segment, a malformed escape, a NUL, or a link whose target lies outside webDir).
std::optional<std::filesystem::path> resolveServedFile(const std::filesystem::path& webDir, std::string_view requestPath);

// The Content-Type for a file name, by its lower-cased extension ("; charset=utf-8" for
// text); "application/octet-stream" for unknown ones.
std::string contentTypeFor(const std::filesystem::path& file);

// Percent-decodes an address path; nothing when an escape is malformed.
std::optional<std::string> percentDecode(std::string_view text);

}  // namespace zt::app
