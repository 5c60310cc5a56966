// Start-up timing for the start-up benchmark: when ZENTREL_STARTUP_PROBE is set, the first
// frame painted after a page's document is ready and the first reply handed to a page
// are each reported once on standard error ("zentrel-startup first-frame",
// "zentrel-startup first-reply"); otherwise it does nothing. The benchmark's bare WebKitGTK
// window reports through the same probe, so both are measured alike. User-interface thread.
#pragma once

#include <webkit2/webkit2.h>

namespace zt::app {

inline constexpr const char* kStartupProbeVariable = "ZENTREL_STARTUP_PROBE";

class StartupProbe {
 public:
  StartupProbe();
  StartupProbe(const StartupProbe&) = delete;
  StartupProbe& operator=(const StartupProbe&) = delete;

  bool enabled() const { return active; }
  // Adds the frame watcher to the pages of `manager`; the manager must outlive the probe
  // or be handed to detach() first.
  void attach(WebKitUserContentManager* manager);
  void detach(WebKitUserContentManager* manager);
  void noteReplyDelivered();

 private:
  static void onFrameMessage(WebKitUserContentManager* manager, WebKitJavascriptResult* result, gpointer self);
  void report(bool& done, const char* what);

  bool active;
  bool frameReported = false;
  bool replyReported = false;
};

}  // namespace zt::app
