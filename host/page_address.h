// Addresses of the window: the custom scheme that serves the web folder, the first
// address to open, and what happens to each navigation (folder addresses get
// "index.html"; anything outside the served prefix or the dev server's origin leaves the
// window). Pure functions over address text; used on the user-interface thread.
#pragma once

#include <string>

namespace zt::app {

inline constexpr const char* kSchemeName = "zentrel";
// The scheme's root address; every served page starts with it.
inline constexpr const char* kServedPrefix = "zentrel://app/";

// "scheme://host[:port]" of an absolute address, lower-cased scheme and host; empty when
// the address has no authority.
std::string originOf(const std::string& address);

// True for an address of the served prefix, or of the dev server's origin when one is
// given: the only pages that may talk to the engines.
bool isAppAddress(const std::string& address, const std::string& devOrigin);

// The address pattern that selects the pages of an origin for the bridge script; such
// patterns name no port, so it covers every port of the host (the message check then
// holds to the exact origin).
std::string userScriptPatternFor(const std::string& origin);

// The served prefix + page (or "index.html" when page is empty).
std::string servedAddress(const std::string& page);

enum class NavigationAction {
  Proceed,        // let the view load it
  Rewrite,        // cancel it and load `address` instead
  OpenInBrowser,  // cancel it and hand `address` to the user's browser
  Block,          // cancel it
};

struct NavigationDecision {
  NavigationAction action = NavigationAction::Proceed;
  std::string address;
};

// A served address whose path part (before the first "?" or "#") ends with "/" is
// rewritten to path + "index.html" + rest; other app addresses proceed. Any other http(s)
// address opens in the user's browser. Documents made by a page itself ("about:", "data:",
// "blob:") proceed: they hold no bridge. Everything else ("file:" included) is blocked.
NavigationDecision decideNavigation(const std::string& address, const std::string& devOrigin);

}  // namespace zt::app
