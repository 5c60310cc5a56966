#include "host/main_window.h"

#include <iostream>
#include <memory>
#include <string>
#include <system_error>

#include "host/app_folders.h"
#include "host/window_geometry.h"
#include "host/window_title.h"

namespace zt::app {

namespace {

// What the window remembers of itself; freed with the window.
struct GeometryKeeper {
  std::filesystem::path file;
  WindowGeometry geometry;
};

// The icons beside the program: build/share or /usr/share, both ../share from bin/. They
// are read as files, which spares looking them up in the icon theme at start-up.
void setProgramIcon() {
  const std::filesystem::path theme = executableFolder() / ".." / "share" / "icons" / "hicolor";
  GList* icons = nullptr;
  for (const char* size : {"48x48", "256x256"}) {
    std::filesystem::path file = theme / size / "apps" / "zentrel.png";
    std::error_code error;
    if (!std::filesystem::exists(file, error)) continue;
    if (GdkPixbuf* icon = gdk_pixbuf_new_from_file(file.c_str(), nullptr)) icons = g_list_append(icons, icon);
  }
  if (icons == nullptr) {
    gtk_window_set_default_icon_name("zentrel");
    return;
  }
  gtk_window_set_default_icon_list(icons);
  g_list_free_full(icons, g_object_unref);
}

// The work area of the monitor the saved window was on (the nearest one when that one is
// gone), or of the primary monitor when no place was saved.
ScreenArea screenAreaFor(const WindowGeometry& geometry) {
  GdkDisplay* display = gdk_display_get_default();
  if (display == nullptr) return {};
  GdkMonitor* monitor = geometry.x && geometry.y
                            ? gdk_display_get_monitor_at_point(display, *geometry.x + geometry.width / 2,
                                                               *geometry.y + geometry.height / 2)
                            : gdk_display_get_primary_monitor(display);
  if (monitor == nullptr) monitor = gdk_display_get_monitor(display, 0);
  if (monitor == nullptr) return {};
  GdkRectangle area;
  gdk_monitor_get_workarea(monitor, &area);
  return ScreenArea{area.x, area.y, area.width, area.height};
}

gboolean onConfigure(GtkWidget* widget, GdkEventConfigure*, gpointer data) {
  auto* keeper = static_cast<GeometryKeeper*>(data);
  // A maximized window keeps the size it had before, for when it is restored.
  if (!keeper->geometry.maximized) {
    GtkWindow* window = GTK_WINDOW(widget);
    int x = 0, y = 0;
    gtk_window_get_size(window, &keeper->geometry.width, &keeper->geometry.height);
    gtk_window_get_position(window, &x, &y);
    keeper->geometry.x = x;
    keeper->geometry.y = y;
  }
  return FALSE;
}

gboolean onWindowState(GtkWidget*, GdkEventWindowState* event, gpointer data) {
  auto* keeper = static_cast<GeometryKeeper*>(data);
  keeper->geometry.maximized = (event->new_window_state & GDK_WINDOW_STATE_MAXIMIZED) != 0;
  return FALSE;
}

void onDestroy(GtkWidget*, gpointer data) {
  auto* keeper = static_cast<GeometryKeeper*>(data);
  std::string error;
  if (!saveWindowGeometry(keeper->file, keeper->geometry, error)) {
    std::cerr << "zentrel: the window's size is not remembered: " << error << "\n";
  }
}

}  // namespace

GtkWindow* createMainWindow(const LaunchOptions& options) {
  setProgramIcon();
  GtkWindow* window = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  gtk_window_set_title(window, windowTitle({options.left, options.right}).c_str());

  auto keeper = std::make_unique<GeometryKeeper>();
  keeper->file = windowGeometryFile();
  WindowGeometry saved = loadWindowGeometry(keeper->file);
  keeper->geometry = fitWindowGeometry(saved, screenAreaFor(saved));
  const WindowGeometry& geometry = keeper->geometry;
  gtk_window_set_default_size(window, geometry.width, geometry.height);
  if (geometry.x && geometry.y) gtk_window_move(window, *geometry.x, *geometry.y);
  if (geometry.maximized) gtk_window_maximize(window);

  GeometryKeeper* kept = keeper.release();
  g_object_set_data_full(G_OBJECT(window), "zentrel-geometry", kept,
                         [](gpointer data) { delete static_cast<GeometryKeeper*>(data); });
  g_signal_connect(window, "configure-event", G_CALLBACK(onConfigure), kept);
  g_signal_connect(window, "window-state-event", G_CALLBACK(onWindowState), kept);
  g_signal_connect(window, "destroy", G_CALLBACK(onDestroy), kept);
  return window;
}

}  // namespace zt::app
