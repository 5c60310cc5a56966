/*
 * Reports two start-up moments on standard error, each at most once. A script injected into the
 * page posts a message when its frame is painted, and the host calls in when a reply is delivered;
 * both end in report(), each with its own flag.
 */
#include "host/startup_probe.h"

#include <cstdio>
#include <cstdlib>

namespace zt::app {

namespace {

// The same name is spelled out in the watcher script and in the signal detail below; all three
// must agree or no message arrives.
constexpr const char* kProbeChannel = "ztStartupProbe";

// The second animation frame after the document is ready: by then the first frame with the
// page's own content has been painted.
constexpr const char* kFrameWatcher =
    "(() => {"
    "  const report = () => requestAnimationFrame(() => requestAnimationFrame(() =>"
    "    window.webkit.messageHandlers.ztStartupProbe.postMessage('first-frame')));"
    "  if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', report, { once: true });"
    "  else report();"
    "})();";

}  // namespace

// Only presence counts: a variable set to an empty value also enables the probe.
StartupProbe::StartupProbe() : active(std::getenv(kStartupProbeVariable) != nullptr) {}

void StartupProbe::attach(WebKitUserContentManager* manager) {
  if (!active) return;
  WebKitUserScript* script = webkit_user_script_new(kFrameWatcher, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                    WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(manager, script);
  webkit_user_script_unref(script);
  // Connected before the channel is registered, so no early message is missed.
  g_signal_connect(manager, "script-message-received::ztStartupProbe", G_CALLBACK(&StartupProbe::onFrameMessage), this);
  webkit_user_content_manager_register_script_message_handler(manager, kProbeChannel);
}

void StartupProbe::detach(WebKitUserContentManager* manager) {
  if (!active) return;
  // The handler holds a raw pointer to this probe, so it must go before the probe does.
  g_signal_handlers_disconnect_by_data(manager, this);
  webkit_user_content_manager_unregister_script_message_handler(manager, kProbeChannel);
}

void StartupProbe::noteReplyDelivered() {
  if (active) report(replyReported, "first-reply");
}

void StartupProbe::onFrameMessage(WebKitUserContentManager*, WebKitJavascriptResult*, gpointer self) {
  static_cast<StartupProbe*>(self)->report(static_cast<StartupProbe*>(self)->frameReported, "first-frame");
}

void StartupProbe::report(bool& done, const char* what) {
  // Later page loads run the watcher again; the flag keeps only the first report.
  if (done) return;
  done = true;
  std::fprintf(stderr, "zentrel-startup %s\n", what);
  std::fflush(stderr);
}

}  // namespace zt::app
