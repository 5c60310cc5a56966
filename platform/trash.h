// Moves files and folders to the user's trash as desktop file managers do, so they can be
// restored from there: the item goes to <trash>/files and a <name>.trashinfo record with
// its original path and the deletion time goes to <trash>/info (freedesktop.org layout).
// Nothing is ever deleted: when no trash can take the item, it stays where it was.
// Items on the volume of the home trash ($XDG_DATA_HOME/Trash, else ~/.local/share/Trash)
// go there; items on another volume go to that volume's top-directory trash. Caller's
// thread; reads the environment on every call, so tests can point it elsewhere.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace zt::platform {

// True when the item (a link is moved itself, not its target) now lies in a trash.
bool moveToTrash(const std::filesystem::path& item);
// The same for the entry `name` of the open folder `folder`, whatever its path has become
// meanwhile; `shownPath` is the path the user knows it by, kept in the trash record.
bool moveToTrash(int folder, const std::string& name, const std::filesystem::path& shownPath);

// $XDG_DATA_HOME/Trash when that variable holds an absolute path, else
// $HOME/.local/share/Trash; empty when no home folder is known.
std::filesystem::path homeTrashDirectory();

// The trash of the volume whose top folder is `topDirectory`: "<top>/.Trash/<uid>" when
// "<top>/.Trash" is a real folder (not a link) with the sticky bit, else "<top>/.Trash-<uid>";
// either is created when missing and must be a folder of this user. Empty when neither works.
std::optional<std::filesystem::path> topDirectoryTrash(const std::filesystem::path& topDirectory);

// Moves the item into the given trash folder, creating it with files/ and info/ as needed.
bool moveIntoTrashDirectory(const std::filesystem::path& item, const std::filesystem::path& trashDirectory);

}  // namespace zt::platform
