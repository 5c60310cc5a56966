#include "host/web_view_host.h"

#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <system_error>
#include <utility>
#include <vector>

#include "host/app_folders.h"
#include "host/file_dialogs.h"
#include "host/page_address.h"
#include "host/page_bridge.h"
#include "host/page_zoom.h"
#include "host/served_files.h"
#include "host/window_title.h"
#include "protocol/app_version.h"

namespace zt::app {

namespace {

namespace stdfs = std::filesystem;

// The local files a drag carries: its file URIs turned into paths (one on another host, or
// any other kind of URI, is left out).
std::vector<std::string> localPathsOfUris(GtkSelectionData* data) {
  std::vector<std::string> paths;
  std::unique_ptr<gchar*, decltype(&g_strfreev)> uris(gtk_selection_data_get_uris(data), &g_strfreev);
  if (!uris) return paths;
  for (gchar** uri = uris.get(); *uri != nullptr; ++uri) {
    gchar* hostName = nullptr;
    std::unique_ptr<gchar, decltype(&g_free)> path(g_filename_from_uri(*uri, &hostName, nullptr), &g_free);
    std::unique_ptr<gchar, decltype(&g_free)> host(hostName, &g_free);
    const bool local = host == nullptr || g_strcmp0(host.get(), "localhost") == 0;
    if (path && local) paths.emplace_back(path.get());
  }
  return paths;
}

// One posted text on its way to the user-interface thread; freed by whoever ends the journey.
struct Delivery {
  std::shared_ptr<void> target;  // keeps the PostTarget alive while the text travels
  std::string text;
};

// Answers a scheme request with `stream` as its body. fetch() reads the type from the
// headers, not from the response's content type, so it goes into both.
void finishWithStream(WebKitURISchemeRequest* request, GInputStream* stream, gint64 size, int status,
                      const char* reason, const char* contentType, bool noCache) {
  auto response = GObjectRef<WebKitURISchemeResponse>::adopt(webkit_uri_scheme_response_new(stream, size));
  webkit_uri_scheme_response_set_status(response.get(), static_cast<guint>(status), reason);
  webkit_uri_scheme_response_set_content_type(response.get(), contentType);
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", contentType);
  if (noCache) soup_message_headers_append(headers, "Cache-Control", "no-cache");
  webkit_uri_scheme_response_set_http_headers(response.get(), headers);  // takes the headers
  webkit_uri_scheme_request_finish_with_response(request, response.get());
}

void finishWithStatus(WebKitURISchemeRequest* request, int status, const char* reason) {
  static constexpr char kBody[] = "Not found";
  auto stream = GObjectRef<GInputStream>::adopt(g_memory_input_stream_new_from_data(kBody, sizeof kBody - 1, nullptr));
  finishWithStream(request, stream.get(), sizeof kBody - 1, status, reason, "text/plain; charset=utf-8", false);
}

}  // namespace

WebViewHost::WebViewHost(GtkWindow* mainWindow, const LaunchOptions& options,
                         std::optional<ScriptedDialogs> scripted)
    : window(mainWindow),
      webDir(options.webDir),
      devUrl(options.devUrl),
      devOrigin(originOf(options.devUrl)),
      page(options.page),
      launchSides{options.left, options.right},
      automation(options.automation),
      scriptedDialogs(std::move(scripted)),
      bridgeToken(newBridgeToken()),
      postTarget(std::make_shared<PostTarget>()),
      road(
          options,
          [target = postTarget](std::string text) {
            std::lock_guard<std::mutex> lock(target->mutex);
            if (target->host == nullptr) return;  // the window is gone: the text is dropped
            auto* delivery = new Delivery{target, std::move(text)};
            g_idle_add_full(
                G_PRIORITY_DEFAULT,
                [](gpointer data) -> gboolean {
                  auto* posted = static_cast<Delivery*>(data);
                  auto* owner = static_cast<PostTarget*>(posted->target.get());
                  WebViewHost* host = nullptr;
                  {
                    std::lock_guard<std::mutex> hostLock(owner->mutex);
                    host = owner->host;
                  }
                  if (host != nullptr) host->deliverToPage(posted->text);
                  return G_SOURCE_REMOVE;
                },
                delivery, [](gpointer data) { delete static_cast<Delivery*>(data); });
          },
          WindowActions{[this](const DialogRequest& request) { return runDialog(request); },
                        [this](const std::string& address) { openInBrowser(address); },
                        // The page has stopped refusing to unload, so this closes through the
                        // view's "close".
                        [this] { webkit_web_view_try_close(webView.get()); },
                        [this] { return std::exchange(droppedPaths, {}); }}) {
  std::lock_guard<std::mutex> lock(postTarget->mutex);
  postTarget->host = this;
}

WebViewHost::~WebViewHost() {
  {
    std::lock_guard<std::mutex> lock(postTarget->mutex);
    postTarget->host = nullptr;
  }
  if (webView) g_signal_handlers_disconnect_by_data(webView.get(), this);
  if (contentManager) {
    g_signal_handlers_disconnect_by_data(contentManager.get(), this);
    webkit_user_content_manager_unregister_script_message_handler(contentManager.get(), kMessageChannel);
    startupProbe.detach(contentManager.get());
  }
  if (webContext) g_signal_handlers_disconnect_by_data(webContext.get(), this);
  // Members now go in reverse order: the road's worker drains and joins first.
}

bool WebViewHost::initialize() {
  stdfs::path dataFolder = webViewDataFolder();
  auto dataManager = GObjectRef<WebKitWebsiteDataManager>::adopt(
      dataFolder.empty()
          ? webkit_website_data_manager_new(nullptr)
          : webkit_website_data_manager_new("base-data-directory", dataFolder.c_str(), "base-cache-directory",
                                            (dataFolder / "cache").c_str(), nullptr));
  webContext =
      GObjectRef<WebKitWebContext>::adopt(webkit_web_context_new_with_website_data_manager(dataManager.get()));
  if (!webContext) {
    showError("Failed to initialize WebKitGTK.\nPlease ensure WebKitGTK is installed.");
    return false;
  }

  webkit_web_context_register_uri_scheme(webContext.get(), kSchemeName, &WebViewHost::onSchemeRequest, this, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(webContext.get());
  webkit_security_manager_register_uri_scheme_as_secure(security, kSchemeName);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kSchemeName);
  if (automation) {
    webkit_web_context_set_automation_allowed(webContext.get(), TRUE);
    g_signal_connect(webContext.get(), "automation-started", G_CALLBACK(&WebViewHost::onAutomationStarted), this);
  }

  // The bridge exists only in the top frame of app pages; other pages never get the token.
  contentManager = GObjectRef<WebKitUserContentManager>::adopt(webkit_user_content_manager_new());
  std::string servedPattern = std::string(kServedPrefix) + "*";
  std::string devPattern = userScriptPatternFor(devOrigin);
  const gchar* allowList[] = {servedPattern.c_str(), devOrigin.empty() ? nullptr : devPattern.c_str(), nullptr};
  std::string script = bridgeScript(bridgeToken);
  WebKitUserScript* userScript =
      webkit_user_script_new(script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allowList, nullptr);
  webkit_user_content_manager_add_script(contentManager.get(), userScript);
  webkit_user_script_unref(userScript);
  std::string signal = std::string("script-message-received::") + kMessageChannel;
  g_signal_connect(contentManager.get(), signal.c_str(), G_CALLBACK(&WebViewHost::onScriptMessage), this);
  webkit_user_content_manager_register_script_message_handler(contentManager.get(), kMessageChannel);
  startupProbe.attach(contentManager.get());

  auto settings = GObjectRef<WebKitSettings>::adopt(webkit_settings_new());
  webkit_settings_set_enable_javascript(settings.get(), TRUE);
  webkit_settings_set_enable_developer_extras(settings.get(), TRUE);
  webkit_settings_set_javascript_can_open_windows_automatically(settings.get(), FALSE);
  webkit_settings_set_allow_file_access_from_file_urls(settings.get(), FALSE);
  webkit_settings_set_allow_universal_access_from_file_urls(settings.get(), FALSE);

  auto* view = static_cast<WebKitWebView*>(g_object_new(
      WEBKIT_TYPE_WEB_VIEW, "web-context", webContext.get(), "user-content-manager", contentManager.get(), "settings",
      settings.get(), "is-controlled-by-automation", automation ? TRUE : FALSE, nullptr));
  webView = GObjectRef<WebKitWebView>::adopt(view);
  if (!webView) {
    showError("Failed to initialize WebKitGTK.\nPlease ensure WebKitGTK is installed.");
    return false;
  }
  g_signal_connect(view, "decide-policy", G_CALLBACK(&WebViewHost::onDecidePolicy), this);
  g_signal_connect(view, "close", G_CALLBACK(&WebViewHost::onViewClose), this);
  // On the window, which sees a key before the view hands it to the page.
  g_signal_connect(window, "key-press-event", G_CALLBACK(&WebViewHost::onKeyPress), this);
  webkit_web_view_set_zoom_level(view, readZoom(zoomFile()));
  // The close button asks the page first; the window closes only on the view's "close".
  g_signal_connect(window, "delete-event", G_CALLBACK(&WebViewHost::onWindowDelete), this);
  g_signal_connect(view, "notify::uri", G_CALLBACK(&WebViewHost::onAddressChanged), this);
  g_signal_connect(view, "web-process-terminated", G_CALLBACK(&WebViewHost::onWebProcessTerminated), this);
  // Connected before the view's own handlers run, which hand the drop to the page.
  g_signal_connect(view, "drag-data-received", G_CALLBACK(&WebViewHost::onDragDataReceived), this);
  g_signal_connect(view, "drag-drop", G_CALLBACK(&WebViewHost::onDragDrop), this);
  // The window's container keeps the view at the window's full size on every resize.
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
  gtk_widget_show(GTK_WIDGET(view));
  showFirstAddress();
  return true;
}

void WebViewHost::showFirstAddress() {
  WebKitWebView* view = webView.get();
  if (!devUrl.empty()) {
    firstAddress = devUrl;
    webkit_web_view_load_uri(view, devUrl.c_str());
    return;
  }
  std::error_code error;
  if (!webDir.empty() && stdfs::exists(stdfs::path(webDir), error)) {
    firstAddress = servedAddress(page);
    webkit_web_view_load_uri(view, firstAddress.c_str());
    return;
  }
  webkit_web_view_load_html(view, missingPagesHtml(executableFolder().string()).c_str(), nullptr);
}

void WebViewHost::deliverToPage(const std::string& text) {
  if (!webView) return;
  const char* address = webkit_web_view_get_uri(webView.get());
  // Replies may hold file contents: only a page of the app may receive them.
  if (address == nullptr || !isAppAddress(address, devOrigin)) return;
  std::string script = deliveryScript(text);
  webkit_web_view_evaluate_javascript(webView.get(), script.c_str(), static_cast<gssize>(script.size()), nullptr,
                                      nullptr, nullptr, nullptr, nullptr);
  startupProbe.noteReplyDelivered();
}

void WebViewHost::receivePageMessage(const std::string& received) {
  const char* address = webView ? webkit_web_view_get_uri(webView.get()) : nullptr;
  if (address == nullptr || !isAppAddress(address, devOrigin)) return;
  auto text = messageFromBridge(received, bridgeToken);
  if (!text) return;
  pendingMessages.push_back(std::move(*text));
  if (dialogOpen) return;  // the dialog's caller handles it once the dialog has closed
  while (!pendingMessages.empty()) {
    std::string next = std::move(pendingMessages.front());
    pendingMessages.pop_front();
    road.receive(next);
  }
}

DialogOutcome WebViewHost::runDialog(const DialogRequest& request) {
  if (scriptedDialogs) return scriptedDialogs->next();
  // The dialog runs a loop of its own; page messages arriving meanwhile wait for it.
  dialogOpen = true;
  DialogOutcome outcome = runFileDialog(window, request);
  dialogOpen = false;
  return outcome;
}

void WebViewHost::openInBrowser(const std::string& address) {
  if (automation) {
    // A driven window must not start the machine's browser; the address is only reported.
    std::cerr << "zentrel: would open in the browser: " << address << "\n";
    return;
  }
  GError* error = nullptr;
  if (!g_app_info_launch_default_for_uri(address.c_str(), nullptr, &error)) g_clear_error(&error);
}

void WebViewHost::serveRequest(WebKitURISchemeRequest* request) {
  const char* address = webkit_uri_scheme_request_get_uri(request);
  const char* path = webkit_uri_scheme_request_get_path(request);
  // With a dev server the pages come from there: the folder is not served at all.
  if (address == nullptr || path == nullptr || !std::string_view(address).starts_with(kServedPrefix) ||
      !devUrl.empty()) {
    finishWithStatus(request, 404, "Not Found");
    return;
  }
  auto file = resolveServedFile(webDir, path);
  std::string content;
  if (file) {
    std::ifstream input(*file, std::ios::binary);
    if (input) {
      content.assign(std::istreambuf_iterator<char>(input), std::istreambuf_iterator<char>());
    } else {
      file.reset();
    }
  }
  if (!file) {
    finishWithStatus(request, 404, "Not Found");
    return;
  }
  std::string contentType = contentTypeFor(*file);
  gsize size = content.size();
  GBytes* bytes = g_bytes_new_take(g_memdup2(content.data(), size), size);
  auto stream = GObjectRef<GInputStream>::adopt(g_memory_input_stream_new_from_bytes(bytes));
  g_bytes_unref(bytes);  // the stream holds its own reference
  finishWithStream(request, stream.get(), static_cast<gint64>(size), 200, "OK", contentType.c_str(), true);
}

gboolean WebViewHost::decidePolicy(WebKitPolicyDecision* decision, WebKitPolicyDecisionType type) {
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    return FALSE;
  }
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  WebKitURIRequest* uriRequest = action != nullptr ? webkit_navigation_action_get_request(action) : nullptr;
  const char* uri = uriRequest != nullptr ? webkit_uri_request_get_uri(uriRequest) : nullptr;
  std::string address = uri != nullptr ? uri : "";
  NavigationDecision verdict = decideNavigation(address, devOrigin);
  bool newWindow = type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION;
  switch (verdict.action) {
    case NavigationAction::Proceed:
      if (!newWindow) return FALSE;
      // One window per process: an app page asked for in a new window opens in this one.
      webkit_policy_decision_ignore(decision);
      if (isAppAddress(address, devOrigin)) webkit_web_view_load_uri(webView.get(), address.c_str());
      return TRUE;
    case NavigationAction::Rewrite:
      webkit_policy_decision_ignore(decision);
      webkit_web_view_load_uri(webView.get(), verdict.address.c_str());
      return TRUE;
    case NavigationAction::OpenInBrowser:
      webkit_policy_decision_ignore(decision);
      openInBrowser(verdict.address);
      return TRUE;
    case NavigationAction::Block:
      webkit_policy_decision_ignore(decision);
      return TRUE;
  }
  return FALSE;
}

void WebViewHost::showError(const std::string& message) {
  std::cerr << "zentrel: " << message << "\n";
  if (automation) return;  // nobody is there to close a message box
  GtkWidget* dialog = gtk_message_dialog_new(window, GTK_DIALOG_MODAL, GTK_MESSAGE_ERROR, GTK_BUTTONS_OK, "%s",
                                             message.c_str());
  gtk_window_set_title(GTK_WINDOW(dialog), "Zentrel");
  gtk_dialog_run(GTK_DIALOG(dialog));
  gtk_widget_destroy(dialog);
}

// The trampolines below are called from C code, through which no exception may pass.

void WebViewHost::onSchemeRequest(WebKitURISchemeRequest* request, gpointer self) {
  try {
    static_cast<WebViewHost*>(self)->serveRequest(request);
  } catch (...) {
    finishWithStatus(request, 404, "Not Found");
  }
}

void WebViewHost::onScriptMessage(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer self) {
  JSCValue* value = webkit_javascript_result_get_js_value(result);
  if (value == nullptr || !jsc_value_is_string(value)) return;
  gchar* text = jsc_value_to_string(value);
  if (text == nullptr) return;
  std::string received = text;
  g_free(text);
  try {
    static_cast<WebViewHost*>(self)->receivePageMessage(received);
  } catch (...) {
    // Only running out of memory gets here; the message is lost like an unposted one.
  }
}

gboolean WebViewHost::onDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                     gpointer self) {
  try {
    return static_cast<WebViewHost*>(self)->decidePolicy(decision, type);
  } catch (...) {
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
}

gboolean WebViewHost::onKeyPress(GtkWidget*, GdkEventKey* event, gpointer self) {
  // Ctrl++ (also Ctrl+= and the keypad's plus), Ctrl+- and Ctrl+0 zoom every page, as in a browser.
  if ((event->state & GDK_CONTROL_MASK) == 0 || (event->state & GDK_MOD1_MASK) != 0) return FALSE;
  ZoomKey key;
  switch (event->keyval) {
    case GDK_KEY_plus:
    case GDK_KEY_equal:
    case GDK_KEY_KP_Add:
      key = ZoomKey::In;
      break;
    case GDK_KEY_minus:
    case GDK_KEY_KP_Subtract:
      key = ZoomKey::Out;
      break;
    case GDK_KEY_0:
    case GDK_KEY_KP_0:
      key = ZoomKey::Reset;
      break;
    default:
      return FALSE;
  }
  WebKitWebView* view = static_cast<WebViewHost*>(self)->webView.get();
  double level = zoomAfter(webkit_web_view_get_zoom_level(view), key);
  webkit_web_view_set_zoom_level(view, level);
  std::string error;
  auto file = zoomFile();
  if (!file.empty() && !writeZoom(file, level, error)) std::cerr << "zentrel: " << error << "\n";
  return TRUE;
}

gboolean WebViewHost::onWindowDelete(GtkWidget*, GdkEvent*, gpointer self) {
  // A page holding unsaved edits takes the request (it cancels the event) and asks in its
  // own dialog, also under automation where WebKit would accept a beforeunload prompt by
  // itself; it sends closeWindow once the user has decided. Any other page closes at once.
  static constexpr char kAskPage[] = "!window.dispatchEvent(new Event('zentrel-close', { cancelable: true }))";
  webkit_web_view_evaluate_javascript(static_cast<WebViewHost*>(self)->webView.get(), kAskPage, -1, nullptr, nullptr,
                                      nullptr, &WebViewHost::onCloseAnswered, nullptr);
  return TRUE;
}

void WebViewHost::onCloseAnswered(GObject* view, GAsyncResult* result, gpointer) {
  GError* error = nullptr;
  auto answer =
      GObjectRef<JSCValue>::adopt(webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, &error));
  bool taken = answer && jsc_value_is_boolean(answer.get()) && jsc_value_to_boolean(answer.get());
  g_clear_error(&error);
  if (!taken) webkit_web_view_try_close(WEBKIT_WEB_VIEW(view));
}

void WebViewHost::onViewClose(WebKitWebView*, gpointer self) {
  gtk_widget_destroy(GTK_WIDGET(static_cast<WebViewHost*>(self)->window));
}

// The title follows the page: the pair it compares is in its address.
void WebViewHost::onAddressChanged(WebKitWebView* view, GParamSpec*, gpointer self) {
  auto* host = static_cast<WebViewHost*>(self);
  const char* address = webkit_web_view_get_uri(view);
  try {
    std::string title = windowTitleForAddress(address != nullptr ? address : "", host->firstAddress,
                                              host->launchSides);
    gtk_window_set_title(host->window, title.c_str());
  } catch (...) {
    // Out of memory: the title stays as it was.
  }
}

void WebViewHost::onWebProcessTerminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason,
                                         gpointer self) {
  if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API) return;
  auto* host = static_cast<WebViewHost*>(self);
  std::cerr << "zentrel: the page's process ended unexpectedly\n";
  // An empty window helps nobody: show the page again, but not forever.
  constexpr int kMostRestarts = 3;
  if (++host->pageRestarts <= kMostRestarts) webkit_web_view_reload(view);
}

void WebViewHost::onDragDataReceived(GtkWidget*, GdkDragContext*, gint, gint, GtkSelectionData* data, guint, guint,
                                     gpointer self) {
  auto* host = static_cast<WebViewHost*>(self);
  try {
    host->draggedPaths = localPathsOfUris(data);
    if (host->dropWaitsForData) host->droppedPaths = host->draggedPaths;
    host->dropWaitsForData = false;
  } catch (...) {
    // Out of memory: this drag is not taken as a choice.
  }
}

gboolean WebViewHost::onDragDrop(GtkWidget*, GdkDragContext*, gint, gint, guint, gpointer self) {
  auto* host = static_cast<WebViewHost*>(self);
  // The view asks for the drag's data while it moves over it; a drop that comes first
  // takes the data once it arrives.
  host->dropWaitsForData = host->draggedPaths.empty();
  host->droppedPaths = std::exchange(host->draggedPaths, {});
  return FALSE;  // the view goes on to give the drop to the page
}

void WebViewHost::onAutomationStarted(WebKitWebContext*, WebKitAutomationSession* session, gpointer self) {
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, "zentrel");
  webkit_application_info_set_version(info, kAppVersionMajor, kAppVersionMinor, kAppVersionPatch);
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(&WebViewHost::onAutomationCreateWebView), self);
}

WebKitWebView* WebViewHost::onAutomationCreateWebView(WebKitAutomationSession*, gpointer self) {
  return static_cast<WebViewHost*>(self)->webView.get();
}

}  // namespace zt::app
