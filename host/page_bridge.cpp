/*
 * Builds the scripts that link the page to the host, and the page shown when the web folder is
 * missing. The token from newBridgeToken is placed in the bridge script, which puts it before each
 * message it posts; messageFromBridge accepts only text with that prefix and strips it. In the
 * other direction, deliveryScript calls the receiver the bridge script installed, which hands the
 * parsed message to the page's listeners.
 */
#include "host/page_bridge.h"

#include <random>

#include "protocol/protocol.h"
#include "text/html_escape.h"

namespace zt::app {

// The result includes its own quotes, so callers add none. Malformed UTF-8 is replaced, where the
// default handler would throw.
std::string javaScriptStringLiteral(const std::string& text) {
  // A JSON string written with ASCII escapes is a JavaScript string literal whose value is
  // the text, and it holds no quote, backslash, line break or U+2028/U+2029 unescaped.
  return Json(text).dump(-1, ' ', true, Json::error_handler_t::replace);
}

// The script does nothing without the message channel or when a webview object already exists. The
// token stays in the function's closure, not on window. An undefined message is sent as 'null',
// since JSON.stringify gives no text for it. Delivery walks a copy of the listeners, so one may
// remove itself meanwhile, and an error is rethrown from a timer so that the remaining listeners
// still run.
std::string bridgeScript(const std::string& token) {
  return R"JS((function () {
  'use strict';
  var handlers = window.webkit && window.webkit.messageHandlers;
  var channel = handlers && handlers[)JS" +
         javaScriptStringLiteral(kMessageChannel) + R"JS(];
  if (!channel || (window.chrome && window.chrome.webview)) return;
  var post = channel.postMessage.bind(channel);
  var token = )JS" +
         javaScriptStringLiteral(token) + R"JS(;
  var listeners = [];
  var webview = Object.freeze({
    postMessage: function (message) {
      var text = JSON.stringify(message);
      post(token + (text === undefined ? 'null' : text));
    },
    addEventListener: function (type, listener) {
      if (type === 'message' && typeof listener === 'function' && listeners.indexOf(listener) < 0) listeners.push(listener);
    },
    removeEventListener: function (type, listener) {
      var index = type === 'message' ? listeners.indexOf(listener) : -1;
      if (index >= 0) listeners.splice(index, 1);
    }
  });
  if (!window.chrome) window.chrome = {};
  Object.defineProperty(window.chrome, 'webview', { value: webview, enumerable: true });
  Object.defineProperty(window, '__zentrelReceive', {
    value: function (text) {
      var event = new MessageEvent('message', { data: JSON.parse(text) });
      listeners.slice().forEach(function (listener) {
        try { listener.call(webview, event); } catch (error) { setTimeout(function () { throw error; }); }
      });
    }
  });
})();
)JS";
}

// Every string starts with an empty one, so an empty token must be refused explicitly. With token
// "ab12", the text "ab12[1]" yields "[1]".
std::optional<std::string> messageFromBridge(const std::string& received, const std::string& token) {
  if (token.empty() || !received.starts_with(token)) return std::nullopt;
  return received.substr(token.size());
}

// The JSON travels as a string literal that the receiver parses. The typeof test makes delivery a
// silent no-op in a document without the bridge.
std::string deliveryScript(const std::string& jsonText) {
  return "(function(){var receive=window.__zentrelReceive;if(typeof receive==='function')receive(" +
         javaScriptStringLiteral(jsonText) + ");})();";
}

std::string missingPagesHtml(const std::string& executableFolder) {
  // Repair comes before escaping, and the escaped text serves both places where the folder is
  // shown.
  std::string folder = text::htmlEscape(repairUtf8(executableFolder));
  return "<!doctype html><html><head><meta charset='utf-8'><title>Zentrel Desktop</title><style>"
         "body{font-family:Segoe UI,sans-serif;padding:28px;line-height:1.6;max-width:720px}"
         "code{background:#f3f4f6;padding:2px 6px;border-radius:4px}"
         ".box{background:#fff7ed;border:1px solid #fdba74;padding:14px 16px;border-radius:8px;margin:16px 0}"
         "</style></head><body><h2>Zentrel Desktop — UI assets (<code>web/</code>) not found</h2>"
         "<div class='box'><strong>Tip:</strong> If you opened <code>zentrel</code> directly inside a "
         "<code>.zip</code> archive, please <strong>extract the entire ZIP folder</strong> first, then run "
         "<code>zentrel</code> next to the <code>web</code> folder.</div>"
         "<p><strong>Executable directory:</strong><br><code>" +
         folder + "</code></p><p>Expected folder: <code>" + folder + "/web/index.html</code></p></body></html>";
}

std::string newBridgeToken() {
  std::random_device device;
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string token;
  // Four values of 8 hex digits give 32 characters, assuming 32 random bits per value. The lowest
  // nibble goes first, so 0x1234abcd adds "dcba4321".
  for (int index = 0; index < 4; ++index) {
    unsigned value = device();
    for (int nibble = 0; nibble < 8; ++nibble) token.push_back(kDigits[(value >> (nibble * 4)) & 0xF]);
  }
  return token;
}

}  // namespace zt::app
