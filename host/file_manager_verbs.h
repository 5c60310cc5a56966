// The verbs as file-manager actions under the user's data folder: for each verb key a
// Dolphin service-menu file (kio/servicemenus) and a section of a Nautilus script named by
// the verb's label (nautilus/scripts). Only files this program wrote are changed or
// removed. Main thread; write failures make writeVerb false, deletions ignore them.
#pragma once

#include <filesystem>
#include <string>

#include "host/launch_options.h"
#include "host/menu_verbs.h"

namespace zt::app {

class FileManagerVerbStore : public VerbStore {
 public:
  explicit FileManagerVerbStore(std::filesystem::path dataFolder);

  bool writeVerb(const std::string& key, const std::string& label, const std::string& icon,
                 const VerbCommand& command) override;
  void deleteVerb(const std::string& key) override;

  // Where the verb of a key is written.
  std::filesystem::path serviceMenuFile(const std::string& key) const;
  std::filesystem::path nautilusScriptsFolder() const;
  // The Nautilus script for a label: "&&" shown as "&", "/" (not allowed in a name) as "∕".
  std::filesystem::path nautilusScript(const std::string& label) const;

 private:
  bool writeServiceMenu(const std::string& key, const std::string& label, const VerbCommand& command) const;
  bool addScriptSection(const std::string& key, const std::string& label, const VerbCommand& command) const;
  void removeScriptSections(const std::string& key) const;

  std::filesystem::path dataFolder;
};

// The desktop-entry Exec value that runs `command` on one clicked local file (%f),
// quoted so that the file manager passes the executable path as one argument.
std::string serviceMenuExec(const VerbCommand& command);

// dataFolder + "Zentrel" + "left_selection.utf8"; the temporary folder's
// "zentrel_left_selection.utf8" when the data folder is unknown.
std::filesystem::path leftSelectionFile(const std::filesystem::path& dataFolder);

// The actions of the command line, over this user's file-manager verbs.
MenuActions fileManagerMenuActions();
// The clean-up after a normal window session.
void cleanUpMenuAtExit();

}  // namespace zt::app
