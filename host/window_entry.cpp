// The window library's one export: a C entry that runs the window session, looked up by
// name after the library is loaded (window_library.h). No exception leaves it.
#include <exception>
#include <iostream>
#include <type_traits>

#include "host/desktop_app.h"
#include "host/window_library.h"

extern "C" __attribute__((visibility("default"))) int zentrel_run_window(int* argc, char*** argv,
                                                                         const zt::app::LaunchOptions* options) {
  try {
    return zt::app::runDesktopApp(*argc, *argv, *options);
  } catch (const std::exception& failure) {
    std::cerr << "zentrel: the window stopped: " << failure.what() << "\n";
  } catch (...) {
    std::cerr << "zentrel: the window stopped on an unknown failure\n";
  }
  return 1;
}

// The entry's type and the name the loader looks it up by must not drift apart.
static_assert(std::is_same_v<decltype(&zentrel_run_window), zt::app::WindowEntry>);
