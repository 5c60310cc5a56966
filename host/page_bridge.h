// The texts the host places into the web view: the bridge script that gives pages
// `window.chrome.webview`, the script that hands one reply to the page, and the page shown
// when no web folder was found. Every outside text embedded here is escaped, so no reply
// or folder name can break out of its string or element. Pure functions.
#pragma once

#include <optional>
#include <string>

namespace zt::app {

// Name of the script message channel the bridge posts on.
inline constexpr const char* kMessageChannel = "zentrel";

// A JavaScript string literal (double-quoted, ASCII only) whose value is `text`; invalid
// UTF-8 becomes U+FFFD.
std::string javaScriptStringLiteral(const std::string& text);

// Injected at document start into the top frame of app pages: defines
// window.chrome.webview (postMessage(object), add/removeEventListener('message')) over
// the message channel. Each message is sent as `token` + its JSON text, so a frame
// without this script (a page of another origin) cannot post messages the host accepts.
std::string bridgeScript(const std::string& token);

// The JSON text of a page message sent by the bridge with this token, or nothing when the
// message does not carry it.
std::optional<std::string> messageFromBridge(const std::string& received, const std::string& token);

// Hands one JSON text to the page's message listeners (a no-op in a page without the bridge).
std::string deliveryScript(const std::string& jsonText);

// The page shown when no web folder was found: names the executable folder twice, the
// second time followed by "/web/index.html".
std::string missingPagesHtml(const std::string& executableFolder);

// A fresh random token (32 hexadecimal digits) for one process.
std::string newBridgeToken();

}  // namespace zt::app
