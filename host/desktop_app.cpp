#include "host/desktop_app.h"

#include <gtk/gtk.h>

#include <cstdlib>
#include <iostream>
#include <memory>
#include <optional>
#include <variant>

#include "host/main_window.h"
#include "host/scripted_dialogs.h"
#include "host/web_view_host.h"

namespace zt::app {

namespace {

// Test answers are honoured only in a driven session, so no environment setting can
// make a person's window skip its dialogs.
std::variant<std::optional<ScriptedDialogs>, std::string> scriptedDialogsFor(const LaunchOptions& options) {
  const char* file = std::getenv(kDialogAnswersVariable);
  if (!options.automation || file == nullptr || file[0] == '\0') return std::optional<ScriptedDialogs>();
  auto loaded = ScriptedDialogs::load(file);
  if (auto* error = std::get_if<std::string>(&loaded)) return *error;
  return std::optional<ScriptedDialogs>(std::move(std::get<ScriptedDialogs>(loaded)));
}

}  // namespace

int runDesktopApp(int& argc, char**& argv, const LaunchOptions& options) {
  // The pages are text and tables, which Skia paints sooner on the CPU than through GL: on
  // software GL (a virtual display, a remote session) the GL path adds about half a second
  // before the first frame. Compositing stays on the GPU. Set while this is the only
  // thread, before the web process that inherits it starts; a value the user set is kept.
  setenv("WEBKIT_SKIA_ENABLE_CPU_RENDERING", "1", 0);
  g_set_prgname(kProgramClass);
  if (!gtk_init_check(&argc, &argv)) {
    std::cerr << "zentrel: cannot open a display for the window (is DISPLAY or WAYLAND_DISPLAY set?).\n"
                 "  Under a desktop session start it from there; without one, 'zentrel --stdio' answers\n"
                 "  page messages on standard input and output.\n";
    return 1;
  }
  auto scripted = scriptedDialogsFor(options);
  if (auto* error = std::get_if<std::string>(&scripted)) {
    std::cerr << "zentrel: " << *error << "\n";
    return 1;
  }

  GtkWidget* window = GTK_WIDGET(createMainWindow(options));
  g_signal_connect(window, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer) {
                     if (gtk_main_level() > 0) gtk_main_quit();
                   }), nullptr);

  auto host = std::make_unique<WebViewHost>(GTK_WINDOW(window), options,
                                            std::move(std::get<std::optional<ScriptedDialogs>>(scripted)));
  gtk_widget_show(window);
  if (!host->initialize()) {
    host.reset();
    gtk_widget_destroy(window);
    return 1;
  }
  gtk_main();
  int exitStatus = host->exitStatus();

  // The worker drains and joins inside; texts it posts from now on are dropped. The main
  // loop does not run again: deliveries still queued in it go with the process.
  host.reset();
  return exitStatus;
}

}  // namespace zt::app
