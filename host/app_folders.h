// The folders the host reads and writes outside the compared files: where the executable
// lives, the user's data folder (XDG_DATA_HOME, else ~/.local/share) with the web view's
// own data below it, and the user's config folder. Plain queries; an unknown folder is an
// empty path.
#pragma once

#include <filesystem>

#include "host/launch_options.h"

namespace zt::app {

// The running executable's full path (/proc/self/exe), or empty when it cannot be read.
std::filesystem::path executablePath();
// Its folder; the current folder when the executable path cannot be read.
std::filesystem::path executableFolder();
// The folders the web folder search looks in.
SearchFolders searchFolders();

// $XDG_DATA_HOME when it is an absolute path, else $HOME/.local/share; empty when neither
// is known.
std::filesystem::path userDataFolder();
// $XDG_CONFIG_HOME when it is an absolute path, else $HOME/.config; empty when neither is
// known.
std::filesystem::path userConfigFolder();
// userDataFolder() + "Zentrel" + "WebKit" (cache and local storage of the pages), created
// when missing (failure ignored); empty when the data folder is unknown.
std::filesystem::path webViewDataFolder();

}  // namespace zt::app
