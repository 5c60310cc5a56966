/*
 * Maps a request path to a real file below the web folder and picks its content type. The path is
 * decoded once, split into segments and appended to the canonical root. The result is then
 * resolved through links and checked against that root again, since the segment checks alone
 * cannot see where a link leads.
 */
#include "host/served_files.h"

#include <algorithm>
#include <map>
#include <system_error>

#include "text/ascii_case.h"
#include "text/hex_digit.h"

namespace zt::app {

namespace stdfs = std::filesystem;

namespace {

// True when `inner` equals `outer` or lies below it, compared component by component.
bool isInside(const stdfs::path& inner, const stdfs::path& outer) {
  // Outer is inside only if all its components were matched. Comparing components rather than
  // characters keeps "/srv/website" out of "/srv/web".
  auto [outerEnd, innerPosition] = std::mismatch(outer.begin(), outer.end(), inner.begin(), inner.end());
  (void)innerPosition;
  return outerEnd == outer.end();
}

}  // namespace

std::optional<std::string> percentDecode(std::string_view text) {
  std::string decoded;
  decoded.reserve(text.size());
  for (std::size_t index = 0; index < text.size(); ++index) {
    if (text[index] != '%') {
      decoded.push_back(text[index]);
      continue;
    }
    // Both digits must exist: "%41" passes with index 0 and size 3, while "%4" is refused.
    if (index + 2 >= text.size()) return std::nullopt;
    int high = text::hexDigitValue(text[index + 1]);
    int low = text::hexDigitValue(text[index + 2]);
    if (high < 0 || low < 0) return std::nullopt;
    // For "%2F" this is 2 * 16 + 15 = 47, a slash.
    decoded.push_back(static_cast<char>(high * 16 + low));
    index += 2;
  }
  return decoded;
}

std::optional<stdfs::path> resolveServedFile(const stdfs::path& webDir, std::string_view requestPath) {
  if (webDir.empty()) return std::nullopt;
  auto decoded = percentDecode(requestPath);
  // A NUL could cut the name short in system calls, so what was checked would differ from what is
  // opened.
  if (!decoded || decoded->find('\0') != std::string::npos) return std::nullopt;

  std::error_code error;
  // The root is resolved too; otherwise a web folder reached through a link would never contain
  // its own resolved files.
  stdfs::path root = stdfs::canonical(webDir, error);
  if (error) return std::nullopt;

  stdfs::path candidate = root;
  std::string_view rest = *decoded;
  while (!rest.empty()) {
    auto slash = rest.find('/');
    std::string_view segment = rest.substr(0, slash);
    rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
    if (segment.empty() || segment == ".") continue;
    // Decoding came first, so "%2e%2e" is caught here as well.
    if (segment == "..") return std::nullopt;
    candidate /= stdfs::path(std::string(segment));
  }
  // Links are followed, and the place they lead to must still be inside the folder.
  stdfs::path target = stdfs::canonical(candidate, error);
  // A missing file already fails in canonical(), and a path such as "/" resolves to the folder
  // itself, which is no regular file.
  if (error || !isInside(target, root) || !stdfs::is_regular_file(target, error)) return std::nullopt;
  return target;
}

std::string contentTypeFor(const stdfs::path& file) {
  static const std::map<std::string, std::string, std::less<>> types = {
      {".html", "text/html; charset=utf-8"},
      {".htm", "text/html; charset=utf-8"},
      {".js", "text/javascript; charset=utf-8"},
      {".mjs", "text/javascript; charset=utf-8"},
      {".cjs", "text/javascript; charset=utf-8"},
      {".css", "text/css; charset=utf-8"},
      {".json", "application/json; charset=utf-8"},
      {".map", "application/json; charset=utf-8"},
      {".webmanifest", "application/manifest+json; charset=utf-8"},
      {".txt", "text/plain; charset=utf-8"},
      {".md", "text/markdown; charset=utf-8"},
      {".csv", "text/csv; charset=utf-8"},
      {".xml", "application/xml; charset=utf-8"},
      {".svg", "image/svg+xml"},
      {".png", "image/png"},
      {".jpg", "image/jpeg"},
      {".jpeg", "image/jpeg"},
      {".gif", "image/gif"},
      {".webp", "image/webp"},
      {".ico", "image/x-icon"},
      {".woff", "font/woff"},
      {".woff2", "font/woff2"},
      {".ttf", "font/ttf"},
      {".otf", "font/otf"},
      {".wasm", "application/wasm"},
  };
  // Lower-casing lets "LOGO.PNG" match ".png"; only the last extension counts, so "app.js.map" is
  // served as JSON.
  const std::string extension = text::lowerAscii(file.extension().string());
  auto found = types.find(extension);
  return found == types.end() ? std::string("application/octet-stream") : found->second;
}

}  // namespace zt::app
