// The two file-manager verbs: "Select as left to compare" on every file and folder, and
// after a selection "Compare with “name”" on the selection's kind, removed again when a
// window session ends. The algorithms work on named verb keys through a VerbStore, so the
// rules hold whatever file manager stores the verbs. Main thread, at start-up and exit;
// failures only decide the result (and so the exit code).
#pragma once

#include <filesystem>
#include <string>

#include "host/launch_options.h"

namespace zt::app {

// What a verb runs: the executable with one option and the clicked path as its own
// argument (never interpreted by a shell).
struct VerbCommand {
  std::string executable;
  std::string option;
};

// Where verbs live. A key names one verb of one class ("*" files, "Directory" folders).
class VerbStore {
 public:
  virtual ~VerbStore() = default;
  // Creates or replaces the verb; true when all of it was written.
  virtual bool writeVerb(const std::string& key, const std::string& label, const std::string& icon,
                         const VerbCommand& command) = 0;
  // Removes the verb when it exists; failures are ignored.
  virtual void deleteVerb(const std::string& key) = 0;
};

inline constexpr const char* kSelectFilesKey = "Software\\Classes\\*\\shell\\Zentrel1Select";
inline constexpr const char* kSelectFoldersKey = "Software\\Classes\\Directory\\shell\\Zentrel1Select";
inline constexpr const char* kCompareFilesKey = "Software\\Classes\\*\\shell\\Zentrel2Compare";
inline constexpr const char* kCompareFoldersKey = "Software\\Classes\\Directory\\shell\\Zentrel2Compare";
inline constexpr const char* kOldSelectFilesKey = "Software\\Classes\\*\\shell\\ZentrelSelectLeft";
inline constexpr const char* kOldSelectFoldersKey = "Software\\Classes\\Directory\\shell\\ZentrelSelectLeft";
inline constexpr const char* kOldCompareFilesKey = "Software\\Classes\\*\\shell\\ZentrelCompareWith";
inline constexpr const char* kOldCompareFoldersKey = "Software\\Classes\\Directory\\shell\\ZentrelCompareWith";

struct MenuContext {
  VerbStore& store;
  std::filesystem::path selectionFile;  // holds the left selection, UTF-8, no line end
  std::string executable;               // full path of this program
  bool chinese = false;                 // labels in Chinese
};

// Writes both select verbs (after removing the earlier key names); true when both were written.
bool installMenu(const MenuContext& context);
// Removes every verb and the selection; always true.
bool uninstallMenu(const MenuContext& context);
// Stores the path as the left selection and writes the compare verb for its kind (removing
// the other kind's); false when the selection file cannot be opened or the verb not written.
bool selectLeft(const MenuContext& context, const std::string& path);
// The stored selection without its trailing line ends (malformed UTF-8 repaired), or empty.
std::string readLeftSelection(const std::filesystem::path& selectionFile);
// After a normal window session: removes the compare verbs and the selection.
void cleanUpAtExit(const MenuContext& context);

// The command line's actions and the clean-up, each over a fresh `Environment`: an object
// holding this user's verb store, selection file, program and language, whose context()
// gives the MenuContext. Nothing is read before an action runs.
template <typename Environment>
MenuActions menuActionsOver() {
  return MenuActions{
      [] {
        Environment environment;
        return installMenu(environment.context());
      },
      [] {
        Environment environment;
        return uninstallMenu(environment.context());
      },
      [](const std::string& path) {
        Environment environment;
        return selectLeft(environment.context(), path);
      },
      [] { return readLeftSelection(Environment().context().selectionFile); },
  };
}

template <typename Environment>
void cleanUpOver() {
  Environment environment;
  cleanUpAtExit(environment.context());
}

// The selection's name in a label: its last component (the whole path when that is empty),
// shortened to 20 + "…" + 19 characters when longer than 40, every "&" doubled.
std::string selectionDisplayName(const std::string& path);
std::string selectLabel(bool folders, bool chinese);
std::string compareLabel(const std::string& displayName, bool chinese);

// Chinese when the first set of LC_ALL, LC_MESSAGES and LANG names the language "zh".
bool isChineseLocale(const char* lcAll, const char* lcMessages, const char* lang);

}  // namespace zt::app
