/*
 * Builds the window title from two paths, which are read from the query of the page's address or,
 * for the first page, taken from the launch. Paths are cut as views into the caller's strings and
 * copied only when the title is put together.
 */
#include "host/window_title.h"

#include <algorithm>
#include <optional>
#include <string_view>

#include "host/served_files.h"

namespace zt::app {

namespace {

// The path without trailing slashes (a lone "/" stays).
std::string_view trimmed(std::string_view path) {
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  return path;
}

std::string_view lastComponent(std::string_view path) {
  path = trimmed(path);
  auto slash = path.find_last_of('/');
  if (slash == std::string_view::npos || path.size() == 1) return path;
  return path.substr(slash + 1);
}

// "parent/name", or just the name when there is no parent folder.
std::string withParent(std::string_view path) {
  path = trimmed(path);
  std::string_view name = lastComponent(path);
  if (name.size() == path.size()) return std::string(name);
  std::string_view parent = lastComponent(path.substr(0, path.size() - name.size()));
  // A parent that is only the root adds no name, so "/shop.db" stays whole.
  if (parent.empty() || parent == "/") return std::string(path);
  return std::string(parent) + "/" + std::string(name);
}

// Plus signs are replaced before the percent-decoding, so an encoded one survives: "a+b%2Bc" gives
// "a b+c".
std::optional<std::string> formDecode(std::string_view value) {
  std::string spaced(value);
  std::replace(spaced.begin(), spaced.end(), '+', ' ');
  return percentDecode(spaced);
}

}  // namespace

std::string windowTitle(const PageSides& sides) {
  if (sides.left.empty() || sides.right.empty()) return kAppTitle;
  std::string left(lastComponent(sides.left));
  std::string right(lastComponent(sides.right));
  if (left == right) {
    left = withParent(sides.left);
    right = withParent(sides.right);
  }
  return left + " \u2194 " + right + " \u2014 " + kAppTitle;
}

PageSides pageSidesOf(const std::string& address) {
  PageSides sides;
  std::string_view rest = address;
  auto question = rest.find('?');
  if (question == std::string_view::npos) return sides;
  rest = rest.substr(question + 1);
  rest = rest.substr(0, rest.find('#'));
  while (!rest.empty()) {
    std::string_view pair = rest.substr(0, rest.find('&'));
    // Drops the pair and its "&". The last pair has none, hence the min: "left=a&right=b" loses 7
    // characters, then the remaining 7 although 8 are asked for.
    rest.remove_prefix(std::min(rest.size(), pair.size() + 1));
    auto equals = pair.find('=');
    if (equals == std::string_view::npos) continue;
    std::string_view key = pair.substr(0, equals);
    // When a key occurs twice, the later value replaces the earlier one, even if it fails to
    // decode and leaves the side empty.
    std::string* side = key == "left" ? &sides.left : key == "right" ? &sides.right : nullptr;
    if (side == nullptr) continue;
    *side = formDecode(pair.substr(equals + 1)).value_or(std::string());
  }
  return sides;
}

std::string windowTitleForAddress(const std::string& address, const std::string& firstAddress,
                                  const PageSides& launchSides) {
  PageSides sides = pageSidesOf(address);
  // One missing side is enough to replace both, so the title does not mix a side from the address
  // with one from the launch.
  if ((sides.left.empty() || sides.right.empty()) && address == firstAddress) sides = launchSides;
  return windowTitle(sides);
}

}  // namespace zt::app
