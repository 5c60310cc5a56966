/*
 * Sorts addresses by plain text comparison, without a full URL parser. Navigation decisions rest
 * on the served prefix first, then on the dev server's origin, then on the scheme.
 */
#include "host/page_address.h"

#include "text/ascii_case.h"

namespace zt::app {

std::string originOf(const std::string& address) {
  auto separator = address.find("://");
  if (separator == std::string::npos || separator == 0) return {};
  auto authorityEnd = address.find_first_of("/?#", separator + 3);
  if (authorityEnd == std::string::npos) authorityEnd = address.size();
  if (authorityEnd == separator + 3) return {};
  return text::lowerAscii(address.substr(0, authorityEnd));
}

bool isAppAddress(const std::string& address, const std::string& devOrigin) {
  if (address.starts_with(kServedPrefix)) return true;
  // The comparison is exact, so devOrigin must already have the lower-cased form that originOf
  // returns.
  return !devOrigin.empty() && originOf(address) == devOrigin;
}

std::string userScriptPatternFor(const std::string& origin) {
  auto separator = origin.find("://");
  if (separator == std::string::npos) return {};
  std::string authority = origin.substr(separator + 3);
  // A bracketed IPv6 host contains colons itself, so its end is the "]": "[::1]:5173" becomes
  // "[::1]".
  auto hostEnd = authority.starts_with('[') ? authority.find(']') + 1 : authority.find(':');
  if (hostEnd != std::string::npos && hostEnd <= authority.size()) authority = authority.substr(0, hostEnd);
  return origin.substr(0, separator + 3) + authority + "/*";
}

std::string servedAddress(const std::string& page) {
  return std::string(kServedPrefix) + (page.empty() ? std::string("index.html") : page);
}

NavigationDecision decideNavigation(const std::string& address, const std::string& devOrigin) {
  if (address.empty()) return {NavigationAction::Proceed, {}};
  if (address.starts_with(kServedPrefix)) {
    // Cutting at "?" or "#" first means "a.html?p=/" is not taken for a folder, while "docs/?x=1"
    // becomes "docs/index.html?x=1".
    auto restStart = address.find_first_of("?#");
    std::string pathPart = address.substr(0, restStart);
    std::string rest = restStart == std::string::npos ? std::string() : address.substr(restStart);
    if (pathPart.ends_with('/')) return {NavigationAction::Rewrite, pathPart + "index.html" + rest};
    return {NavigationAction::Proceed, {}};
  }
  // This must precede the http test below, or the dev server's own pages would open in the
  // browser.
  if (isAppAddress(address, devOrigin) || address.starts_with("about:") || address.starts_with("data:") ||
      address.starts_with("blob:")) {
    return {NavigationAction::Proceed, {}};
  }
  if (address.starts_with("https://") || address.starts_with("http://")) {
    return {NavigationAction::OpenInBrowser, address};
  }
  return {NavigationAction::Block, {}};
}

}  // namespace zt::app
