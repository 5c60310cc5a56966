// The desktop window's host: one WebKitGTK web view filling the window, the custom scheme
// that serves the web folder, the bridge to the pages, and the request road behind it
// (request_road.h), to which it lends its dialogs and the browser. Lives on the
// user-interface thread from window creation until after the main loop ends; the worker
// thread only posts texts through a detachable target, never touching the view.
//
// Destruction order: the post target is detached (late replies are dropped), the road's
// worker drains and joins and the road goes, then the web view objects.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "host/gobject_ref.h"
#include "host/launch_options.h"
#include "host/request_road.h"
#include "host/scripted_dialogs.h"
#include "host/startup_probe.h"
#include "host/window_title.h"

namespace zt::app {

class WebViewHost {
 public:
  // Builds the request road and starts its worker; the web view does not exist yet.
  // `scriptedDialogs` answers the file dialogs instead of a person (automation only).
  WebViewHost(GtkWindow* window, const LaunchOptions& options, std::optional<ScriptedDialogs> scriptedDialogs);
  ~WebViewHost();
  WebViewHost(const WebViewHost&) = delete;
  WebViewHost& operator=(const WebViewHost&) = delete;

  // Creates the web context, the view inside the window and opens the first address.
  // Returns false (after saying why) when the web view cannot be made.
  bool initialize();

  // Hands one posted JSON text to the page; dropped when no app page is shown.
  void deliverToPage(const std::string& text);

  // The process exit status once the window closed: a merge's outcome, else 0.
  int exitStatus() const { return road.exitStatus(); }

 private:
  // Where the worker's texts go; cleared on the user-interface thread at teardown so a
  // text posted after that is dropped instead of reaching a host that is gone.
  struct PostTarget {
    std::mutex mutex;
    WebViewHost* host = nullptr;  // guarded by mutex
  };

  void receivePageMessage(const std::string& received);
  DialogOutcome runDialog(const DialogRequest& request);
  void openInBrowser(const std::string& address);
  void serveRequest(WebKitURISchemeRequest* request);
  gboolean decidePolicy(WebKitPolicyDecision* decision, WebKitPolicyDecisionType type);
  void showFirstAddress();
  void showError(const std::string& message);

  static void onSchemeRequest(WebKitURISchemeRequest* request, gpointer self);
  static void onScriptMessage(WebKitUserContentManager* manager, WebKitJavascriptResult* result, gpointer self);
  static gboolean onDecidePolicy(WebKitWebView* view, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                 gpointer self);
  static void onViewClose(WebKitWebView* view, gpointer self);
  static gboolean onWindowDelete(GtkWidget* window, GdkEvent* event, gpointer self);
  static gboolean onKeyPress(GtkWidget* window, GdkEventKey* event, gpointer self);
  static void onCloseAnswered(GObject* view, GAsyncResult* result, gpointer unused);
  static void onAddressChanged(WebKitWebView* view, GParamSpec* property, gpointer self);
  static void onWebProcessTerminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason, gpointer self);
  static void onAutomationStarted(WebKitWebContext* context, WebKitAutomationSession* session, gpointer self);
  static void onDragDataReceived(GtkWidget* view, GdkDragContext* context, gint x, gint y, GtkSelectionData* data,
                                 guint info, guint time, gpointer self);
  static gboolean onDragDrop(GtkWidget* view, GdkDragContext* context, gint x, gint y, guint time, gpointer self);
  static WebKitWebView* onAutomationCreateWebView(WebKitAutomationSession* session, gpointer self);

  GtkWindow* window;
  std::string webDir;
  std::string devUrl;
  std::string devOrigin;
  std::string page;
  PageSides launchSides;  // the launch files, named in the title of the first page
  bool automation;
  std::optional<ScriptedDialogs> scriptedDialogs;
  std::string bridgeToken;
  std::string firstAddress;  // what showFirstAddress opened; the window title names its launch files

  // Page messages waiting while a modal dialog runs its own loop; handled in order after.
  std::deque<std::string> pendingMessages;
  bool dialogOpen = false;
  int pageRestarts = 0;  // reloads after the page's process died; bounded against a crash loop
  // Files dragged from a file manager, as the window itself saw them: the local paths of
  // the drag over the view, and those of the last drop until the page takes them.
  std::vector<std::string> draggedPaths;
  std::vector<std::string> droppedPaths;
  bool dropWaitsForData = false;  // dropped before the drag's data arrived

  std::shared_ptr<PostTarget> postTarget;

  StartupProbe startupProbe;  // reports the first frame and reply when the benchmark asks
  GObjectRef<WebKitWebContext> webContext;
  GObjectRef<WebKitUserContentManager> contentManager;
  GObjectRef<WebKitWebView> webView;

  RequestRoad road;  // last: its worker drains and joins before anything else goes
};

}  // namespace zt::app
