/*
 * Checks how text crosses between the program and its page. Replies go out as a JavaScript string
 * literal inside a delivery script, and both forms are parsed back as JSON to show that the text
 * arrives unchanged. Messages coming in count only when they begin with the bridge token. The page
 * shown when the web files are missing is checked for HTML escaping of the folder name.
 */
#include "host/page_bridge.h"

#include <gtest/gtest.h>

#include <vector>

#include "protocol/protocol.h"

namespace zt::app {
namespace {

// Texts that would end or escape a naively quoted string.
const std::vector<std::string>& hostileTexts() {
  // Built on the first call and kept, so the returned reference stays valid for both tests that
  // use the list.
  static const std::vector<std::string> texts = {
      "",
      R"({"type":"pong","id":1})",
      "\");alert(1);//",
      "'); alert(1); ('",
      "back\\slash\\\"quote",
      "line\nbreak\rreturn\ttab\x01\x1f",
      "\xE2\x80\xA8 line and paragraph \xE2\x80\xA9 separators",
      "</script><script>alert(1)</script>",
      "${`template`}",
      "caf\xC3\xA9 \xF0\x9F\x98\x80",
  };
  return texts;
}

bool isPrintableAscii(const std::string& text) {
  for (unsigned char c : text) {
    if (c < 0x20 || c > 0x7e) return false;
  }
  return true;
}

TEST(PageBridge, StringLiteralHoldsExactlyTheText) {
  for (const auto& text : hostileTexts()) {
    std::string literal = javaScriptStringLiteral(text);
    ASSERT_GE(literal.size(), 2u);
    EXPECT_EQ(literal.front(), '"');
    EXPECT_EQ(literal.back(), '"');
    // Printable ASCII only: no raw line terminator of any kind can end the literal.
    EXPECT_TRUE(isPrintableAscii(literal)) << literal;
    EXPECT_EQ(Json::parse(literal).get<std::string>(), text) << literal;
  }
  // A byte that is not valid UTF-8 becomes the replacement character, so the literal can still be
  // parsed.
  EXPECT_EQ(Json::parse(javaScriptStringLiteral("bad \xFF byte")).get<std::string>(), "bad \xEF\xBF\xBD byte");
}

TEST(PageBridge, DeliveryScriptPassesTheReplyAsOneLiteral) {
  // The script calls the receiver only if the page has defined it, so a delivery to a page without
  // one does nothing.
  const std::string prefix = "(function(){var receive=window.__zentrelReceive;if(typeof receive==='function')receive(";
  const std::string suffix = ");})();";
  for (const auto& text : hostileTexts()) {
    std::string script = deliveryScript(text);
    ASSERT_TRUE(script.starts_with(prefix)) << script;
    ASSERT_TRUE(script.ends_with(suffix)) << script;
    // What is left between the fixed parts must parse as one JSON string. Text that had ended the
    // literal early would make the parse fail.
    std::string literal = script.substr(prefix.size(), script.size() - prefix.size() - suffix.size());
    EXPECT_EQ(Json::parse(literal).get<std::string>(), text) << script;
  }
}

TEST(PageBridge, MessagesMustCarryTheToken) {
  std::string token = newBridgeToken();
  EXPECT_EQ(token.size(), 32u);
  EXPECT_NE(token, newBridgeToken());
  struct Case {
    std::string received;
    std::optional<std::string> message;
  };
  // The token is cut off and the rest is the message. The token alone gives an empty message,
  // which is not the same as no message, and 31 of its 32 characters are not enough.
  const std::vector<Case> cases = {
      {token + R"({"type":"ping"})", R"({"type":"ping"})"},
      {token + "null", "null"},
      {token, ""},
      {R"({"type":"ping"})", std::nullopt},
      {token.substr(0, 31) + R"({"type":"ping"})", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& testCase : cases) EXPECT_EQ(messageFromBridge(testCase.received, token), testCase.message);
  // Every text begins with an empty token, so that case has to be refused explicitly.
  EXPECT_EQ(messageFromBridge("anything", ""), std::nullopt);

  std::string script = bridgeScript(token);
  EXPECT_NE(script.find(javaScriptStringLiteral(token)), std::string::npos);
  EXPECT_NE(script.find("chrome"), std::string::npos);
}

TEST(PageBridge, MissingPagesPageEscapesTheFolder) {
  struct Case {
    std::string folder;
    std::string shown;
  };
  // The five characters with a meaning in HTML are replaced, quotes included. The folder is shown
  // in two places, and both must be escaped.
  const std::vector<Case> cases = {
      {"/opt/zentrel/bin", "/opt/zentrel/bin"},
      {"/tmp/<script>alert('x')</script>&\"", "/tmp/&lt;script&gt;alert(&#39;x&#39;)&lt;/script&gt;&amp;&quot;"},
      {"", ""},
  };
  for (const auto& testCase : cases) {
    std::string html = missingPagesHtml(testCase.folder);
    std::string first = "<strong>Executable directory:</strong><br><code>" + testCase.shown + "</code>";
    std::string second = "Expected folder: <code>" + testCase.shown + "/web/index.html</code>";
    EXPECT_NE(html.find(first), std::string::npos) << html;
    EXPECT_NE(html.find(second), std::string::npos) << html;
    EXPECT_EQ(html.find("<script>"), std::string::npos);
    EXPECT_TRUE(html.starts_with("<!doctype html>"));
  }
}

}  // namespace
}  // namespace zt::app
