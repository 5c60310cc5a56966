/*
 * Checks how a request path becomes a file to serve: percentDecode undoes the escapes,
 * resolveServedFile yields a real path inside the web folder or nothing, and contentTypeFor picks
 * the type from the file name. The folder test builds a real tree with files and links inside and
 * outside the served folder, since the outcome depends on where links lead.
 */
#include "host/served_files.h"

#include <gtest/gtest.h>

#include <fstream>
#include <vector>

#include "tests/host/temp_folder.h"

namespace zt::app {
namespace {

namespace stdfs = std::filesystem;

TEST(ServedFiles, ServesOnlyRegularFilesInsideTheFolder) {
  TempFolder temp;
  stdfs::path web = temp.path() / "web";
  stdfs::create_directories(web / "assets" / "deep");
  std::ofstream(web / "index.html") << "<!doctype html>";
  std::ofstream(web / "assets" / "app.js") << "1";
  std::ofstream(web / "assets" / "a b.css") << "x";
  std::ofstream(temp.path() / "secret.txt") << "secret";
  // "webx" begins with the name of the served folder, so comparing paths as plain text prefixes
  // would wrongly take it for a part of "web".
  stdfs::create_directories(temp.path() / "webx");
  std::ofstream(temp.path() / "webx" / "sibling.html") << "sibling";
  // Links are judged by their target: two lead out of the folder and must not be served, while the
  // third stays inside and is.
  stdfs::create_symlink(temp.path() / "secret.txt", web / "link-out.txt");
  stdfs::create_symlink(temp.path(), web / "dir-out");
  stdfs::create_symlink(web / "assets" / "app.js", web / "link-in.js");

  // Served paths come back with links resolved, and the temporary folder may itself lie behind
  // one, so the expected paths start from the canonical form.
  stdfs::path root = stdfs::canonical(web);
  struct Case {
    std::string requestPath;
    std::optional<stdfs::path> served;
  };
  // Escapes count as the characters they stand for, so "%2e%2e" is refused like "..". A ".." is
  // refused even where it would stay inside, as in "/assets/../index.html", while doubled slashes
  // and "." are accepted.
  const std::vector<Case> cases = {
      {"/index.html", root / "index.html"},
      {"/assets/app.js", root / "assets" / "app.js"},
      {"//assets//./app.js", root / "assets" / "app.js"},
      {"/assets/a%20b.css", root / "assets" / "a b.css"},
      {"/link-in.js", root / "assets" / "app.js"},
      {"/", std::nullopt},
      {"/assets", std::nullopt},
      {"/missing.html", std::nullopt},
      {"/../secret.txt", std::nullopt},
      {"/assets/../index.html", std::nullopt},
      {"/%2e%2e/secret.txt", std::nullopt},
      {"/%2E%2E%2Fsecret.txt", std::nullopt},
      {"/../webx/sibling.html", std::nullopt},
      {"/link-out.txt", std::nullopt},
      {"/dir-out/secret.txt", std::nullopt},
      {"/index.html%00.png", std::nullopt},
      {"/index%2", std::nullopt},
      {"/index%zz.html", std::nullopt},
  };
  for (const auto& testCase : cases) {
    EXPECT_EQ(resolveServedFile(web, testCase.requestPath), testCase.served) << testCase.requestPath;
  }
  // An absolute path stays below the folder; a missing or empty folder serves nothing.
  EXPECT_EQ(resolveServedFile(web, (temp.path() / "secret.txt").string()), std::nullopt);
  EXPECT_EQ(resolveServedFile(temp.path() / "nowhere", "/index.html"), std::nullopt);
  EXPECT_EQ(resolveServedFile("", "/index.html"), std::nullopt);
}

// The ending is matched without regard to case, and an unknown or absent one falls back to plain
// bytes.
TEST(ServedFiles, ContentTypes) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"index.html", "text/html; charset=utf-8"},
      {"A.HTML", "text/html; charset=utf-8"},
      {"app.js", "text/javascript; charset=utf-8"},
      {"worker.mjs", "text/javascript; charset=utf-8"},
      {"style.css", "text/css; charset=utf-8"},
      {"data.json", "application/json; charset=utf-8"},
      {"icon.svg", "image/svg+xml"},
      {"engine.wasm", "application/wasm"},
      {"font.woff2", "font/woff2"},
      {"archive.bin", "application/octet-stream"},
      {"noextension", "application/octet-stream"},
  };
  for (const auto& [file, type] : cases) EXPECT_EQ(contentTypeFor(file), type) << file;
}

// An escape needs two hexadecimal digits: "%41" is 0x41, "A". A cut or malformed one makes the
// whole text fail instead of passing through, while the empty text decodes to itself.
TEST(ServedFiles, PercentDecode) {
  const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
      {"/a%20b", "/a b"}, {"/%C3%A9", "/\xC3\xA9"}, {"plain", "plain"}, {"%", std::nullopt},
      {"%4", std::nullopt}, {"%4g", std::nullopt}, {"%41%42", "AB"}, {"", ""},
  };
  for (const auto& [text, decoded] : cases) EXPECT_EQ(percentDecode(text), decoded) << text;
}

}  // namespace
}  // namespace zt::app
