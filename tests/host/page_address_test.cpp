/*
 * Feeds tables of addresses to the functions that decide what the window may load.
 * decideNavigation is checked for its action and for the address that goes with it. The second
 * test covers the parts that work on origins: cutting the origin out of an address, telling the
 * program's own addresses from others, making a user script pattern, and building the address of a
 * served page.
 */
#include "host/page_address.h"

#include <gtest/gtest.h>

#include <vector>

namespace zt::app {
namespace {

TEST(PageAddress, NavigationFilter) {
  // An empty devOrigin means that no dev server is in use. The target is filled in for Rewrite and
  // OpenInBrowser and stays empty for the other actions.
  struct Case {
    std::string address;
    std::string devOrigin;
    NavigationAction action;
    std::string target;
  };
  const std::vector<Case> cases = {
      {"zentrel://app/", "", NavigationAction::Rewrite, "zentrel://app/index.html"},
      {"zentrel://app/sub/?x=1&y=/", "", NavigationAction::Rewrite, "zentrel://app/sub/index.html?x=1&y=/"},
      {"zentrel://app/sub/#top", "", NavigationAction::Rewrite, "zentrel://app/sub/index.html#top"},
      {"zentrel://app/db.html#frag/", "", NavigationAction::Proceed, ""},
      {"zentrel://app/db.html?x=a/", "", NavigationAction::Proceed, ""},
      {"zentrel://app/code.html?from=desktop", "", NavigationAction::Proceed, ""},
      {"", "", NavigationAction::Proceed, ""},
      // Outside the served prefix: web addresses leave the window, files and others stay out.
      {"https://example.org/", "", NavigationAction::OpenInBrowser, "https://example.org/"},
      {"http://example.org/a/", "", NavigationAction::OpenInBrowser, "http://example.org/a/"},
      {"ZENTREL://app/", "", NavigationAction::Block, ""},
      {"zentrel://other/index.html", "", NavigationAction::Block, ""},
      {"file:///etc/passwd", "", NavigationAction::Block, ""},
      {"mailto:someone@example.org", "", NavigationAction::Block, ""},
      {"about:blank", "", NavigationAction::Proceed, ""},
      {"about:srcdoc", "", NavigationAction::Proceed, ""},
      {"data:text/html,hi", "", NavigationAction::Proceed, ""},
      {"blob:zentrel://app/1234", "", NavigationAction::Proceed, ""},
      // The dev server's own addresses stay in the window, unfiltered.
      {"http://localhost:5173/", "http://localhost:5173", NavigationAction::Proceed, ""},
      {"http://localhost:5173/db.html", "http://localhost:5173", NavigationAction::Proceed, ""},
      {"http://localhost:5174/", "http://localhost:5173", NavigationAction::OpenInBrowser, "http://localhost:5174/"},
  };
  for (const auto& testCase : cases) {
    NavigationDecision decision = decideNavigation(testCase.address, testCase.devOrigin);
    EXPECT_EQ(decision.action, testCase.action) << testCase.address;
    EXPECT_EQ(decision.address, testCase.target) << testCase.address;
  }
}

TEST(PageAddress, OriginsAndAppAddresses) {
  // The origin ends at the first slash, question mark or hash after the host, and scheme and host
  // are put in lower case. Addresses without a host, such as about:blank, have an empty origin.
  const std::vector<std::pair<std::string, std::string>> origins = {
      {"http://localhost:5173/", "http://localhost:5173"},
      {"HTTP://LocalHost:5173?x", "http://localhost:5173"},
      {"https://example.org", "https://example.org"},
      {"https://example.org#x", "https://example.org"},
      {"about:blank", ""},
      {"file:///etc/passwd", ""},
      {"", ""},
  };
  for (const auto& [address, origin] : origins) EXPECT_EQ(originOf(address), origin) << address;

  const std::vector<std::tuple<std::string, std::string, bool>> appAddresses = {
      {"zentrel://app/index.html", "", true},
      {"zentrel://app.evil/index.html", "", false},
      {"zentrel://appx/", "", false},
      {"http://localhost:5173/x", "", false},
      {"http://localhost:5173/x", "http://localhost:5173", true},
      {"http://localhost:5173.evil.org/x", "http://localhost:5173", false},
      {"about:blank", "", false},
  };
  for (const auto& [address, devOrigin, expected] : appAddresses) {
    EXPECT_EQ(isAppAddress(address, devOrigin), expected) << address;
  }
  // The pattern leaves out the port. The colons inside the brackets of an IPv6 host are not taken
  // for the start of one, so "[::1]:5173" gives "[::1]".
  const std::vector<std::pair<std::string, std::string>> patterns = {
      {"http://localhost:5173", "http://localhost/*"},
      {"http://127.0.0.1:8080", "http://127.0.0.1/*"},
      {"https://example.org", "https://example.org/*"},
      {"http://[::1]:5173", "http://[::1]/*"},
  };
  for (const auto& [origin, pattern] : patterns) EXPECT_EQ(userScriptPatternFor(origin), pattern) << origin;
  // An empty page name stands for index.html, and a query given with the name is kept.
  EXPECT_EQ(servedAddress(""), "zentrel://app/index.html");
  EXPECT_EQ(servedAddress("db.html?from=desktop"), "zentrel://app/db.html?from=desktop");
}

}  // namespace
}  // namespace zt::app
