// The peer of the start-up benchmark: the least a WebKitGTK window needs to show a page,
// at zentrel's default size, watched by the same StartupProbe. Its page posts one message
// at once; the answer it gets is its first reply.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "host/startup_probe.h"

namespace {

constexpr const char* kPage =
    "<!doctype html><html><head><meta charset='utf-8'><title>Bare</title></head>"
    "<body><h1>A bare WebKitGTK window</h1><p>The start-up benchmark's peer.</p>"
    "<script>window.webkit.messageHandlers.bare.postMessage('hello');</script></body></html>";

struct Peer {
  WebKitWebView* view = nullptr;
  zt::app::StartupProbe probe;
};

void onMessage(WebKitUserContentManager*, WebKitJavascriptResult*, gpointer data) {
  auto* peer = static_cast<Peer*>(data);
  constexpr char kReply[] = "window.bareReply = {type: 'pong'};";
  webkit_web_view_evaluate_javascript(peer->view, kReply, sizeof kReply - 1, nullptr, nullptr, nullptr, nullptr,
                                      nullptr);
  peer->probe.noteReplyDelivered();
}

}  // namespace

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  Peer peer;
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 1280, 820);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);

  WebKitUserContentManager* manager = webkit_user_content_manager_new();
  peer.probe.attach(manager);
  g_signal_connect(manager, "script-message-received::bare", G_CALLBACK(onMessage), &peer);
  webkit_user_content_manager_register_script_message_handler(manager, "bare");
  peer.view = WEBKIT_WEB_VIEW(webkit_web_view_new_with_user_content_manager(manager));
  g_object_unref(manager);

  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(peer.view));
  webkit_web_view_load_html(peer.view, kPage, nullptr);
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
