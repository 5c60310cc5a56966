/*
 * Stores menu verbs as files that two Linux file managers read. Each verb gets a Dolphin
 * service-menu file, named after its key, and a section in a Nautilus shell script, named after
 * its label, so verbs with equal labels share a script. Writing a verb first strips the key's old
 * sections from the scripts and then writes both forms; deleting removes both. Marker text inside
 * the files is how later runs recognise them, so no separate index is kept. The last functions
 * supply this store to the shared menu code.
 */
#include "host/file_manager_verbs.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <system_error>
#include <vector>

#include "host/app_folders.h"
#include "platform/atomic_replace.h"
#include "platform/file_descriptor.h"
#include "text/ascii_case.h"

namespace zt::app {

namespace {

namespace stdfs = std::filesystem;

// readScript compares a script's second line with this text exactly. Changing it makes scripts
// already on disk count as foreign, so they are neither extended nor removed.
constexpr const char* kScriptHeader = "# Written by zentrel for the Scripts menu; zentrel --uninstall-menu removes it.";
constexpr const char* kSectionMarker = "# zentrel-verb ";

struct KeyParts {
  bool folders = false;
  std::string verb;  // the last component of the key, e.g. "Zentrel1Select"
};

KeyParts partsOf(const std::string& key) {
  KeyParts parts;
  parts.folders = key.find("\\Directory\\") != std::string::npos;
  auto slash = key.find_last_of('\\');
  parts.verb = slash == std::string::npos ? key : key.substr(slash + 1);
  return parts;
}

// A desktop-entry string value: backslash and control characters escaped.
std::string desktopValue(const std::string& text) {
  std::string value;
  for (char c : text) {
    switch (c) {
      case '\\': value += "\\\\"; break;
      case '\n': value += "\\n"; break;
      case '\t': value += "\\t"; break;
      case '\r': value += "\\r"; break;
      default: value.push_back(c);
    }
  }
  return value;
}

// One argument of a shell command, single-quoted.
std::string shellQuote(const std::string& text) {
  // Nothing can be escaped inside single quotes, so a quote closes the string, adds an escaped
  // quote and reopens it: it's becomes 'it'\''s'.
  std::string quoted = "'";
  for (char c : text) {
    if (c == '\'') {
      quoted += "'\\''";
    } else {
      quoted.push_back(c);
    }
  }
  return quoted + "'";
}

// Written through a fresh "<file>.zt_tmp" (a link planted there is removed, never followed),
// flushed to disk and renamed over the file, so a verb is never left half written.
bool writeFile(const stdfs::path& file, const std::string& content, stdfs::perms permissions) {
  platform::ReplaceOptions options;
  options.temporaryName = platform::ReplaceOptions::TemporaryName::TargetWithSuffix;
  options.createMissingFolders = true;
  options.guardTarget = false;
  const auto mode = static_cast<mode_t>(permissions);
  const auto outcome = platform::replaceFile(file, options, [&](int descriptor, int& error) {
    // The mode is set on the open descriptor, before the rename, so the file never appears under
    // its final name without its permissions. errno is saved at once, before another call can
    // change it.
    if (platform::writeAll(descriptor, content) && ::fchmod(descriptor, mode) == 0) return true;
    error = errno;
    return false;
  });
  return outcome.ok();
}

// A missing or unreadable file gives an empty string, which holds no marker, so the callers treat
// it as not written by this program.
std::string readFile(const stdfs::path& file) {
  std::ifstream input(file, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(input)), std::istreambuf_iterator<char>());
}

constexpr auto kExecutablePermissions = stdfs::perms::owner_all | stdfs::perms::group_read | stdfs::perms::group_exec |
                                        stdfs::perms::others_read | stdfs::perms::others_exec;

// One Nautilus script: the sections (verb key + its command line) it holds.
struct ScriptSections {
  bool ours = false;
  std::vector<std::pair<std::string, std::string>> sections;
};

ScriptSections readScript(const stdfs::path& file) {
  ScriptSections script;
  std::istringstream lines(readFile(file));
  std::string line;
  std::getline(lines, line);  // "#!/bin/sh"
  std::getline(lines, line);
  script.ours = line == kScriptHeader;
  if (!script.ours) return script;
  while (std::getline(lines, line)) {
    if (!line.starts_with(kSectionMarker)) continue;
    // A section is two lines: the marker with the key, then the command. Other lines, such as the
    // argument test and the final exit, are skipped here because writeScript produces them anew.
    std::string command;
    std::getline(lines, command);
    script.sections.emplace_back(line.substr(std::string_view(kSectionMarker).size()), command);
  }
  return script;
}

bool writeScript(const stdfs::path& file, const ScriptSections& script) {
  // Taking out the last section removes the whole script, so no menu entry is left that does
  // nothing. A failed removal is ignored.
  if (script.sections.empty()) {
    std::error_code error;
    stdfs::remove(file, error);
    return true;
  }
  // Nautilus passes the selected local files as arguments; the first one is the clicked path.
  std::string content = std::string("#!/bin/sh\n") + kScriptHeader + "\n[ -n \"$1\" ] || exit 0\n";
  for (const auto& [key, command] : script.sections) content += kSectionMarker + key + "\n" + command + "\n";
  // A matching section replaces the shell through exec, so this line is reached only when no
  // section matched. It keeps the failed test of a folder section from becoming the script's exit
  // status.
  content += "exit 0\n";
  return writeFile(file, content, kExecutablePermissions);
}

}  // namespace

std::string serviceMenuExec(const VerbCommand& command) {
  // Inside double quotes the Exec rules escape ", `, $ and \; a percent sign is doubled.
  std::string quoted = "\"";
  // For example, /opt/a$b/50% becomes "/opt/a\$b/50%%". The %f is added after the closing quote,
  // since field codes must not stand inside a quoted argument.
  for (char c : command.executable) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted.push_back('\\');
    quoted.push_back(c);
    if (c == '%') quoted.push_back('%');
  }
  quoted += "\"";
  return quoted + " " + command.option + " %f";
}

FileManagerVerbStore::FileManagerVerbStore(stdfs::path folder) : dataFolder(std::move(folder)) {}

// The suffix keeps a file verb and a folder verb with the same last key component apart:
// Zentrel1Select gives zentrel1select-files.desktop or zentrel1select-folders.desktop.
stdfs::path FileManagerVerbStore::serviceMenuFile(const std::string& key) const {
  KeyParts parts = partsOf(key);
  return dataFolder / "kio" / "servicemenus" / (text::lowerAscii(parts.verb) + (parts.folders ? "-folders" : "-files") + ".desktop");
}

stdfs::path FileManagerVerbStore::nautilusScriptsFolder() const { return dataFolder / "nautilus" / "scripts"; }

stdfs::path FileManagerVerbStore::nautilusScript(const std::string& label) const {
  std::string name;
  // The label "a && b/c" becomes the name "a & b∕c"; a single & is kept as it is.
  for (std::size_t index = 0; index < label.size(); ++index) {
    if (label[index] == '&' && index + 1 < label.size() && label[index + 1] == '&') {
      name.push_back('&');  // Nautilus shows names literally: no mnemonic doubling
      ++index;
    } else if (label[index] == '/') {
      name += "\u2215";
    } else {
      name.push_back(label[index]);
    }
  }
  // These names would point at the scripts folder itself or its parent instead of a file in it.
  if (name.empty() || name == "." || name == "..") name = "Zentrel";
  return nautilusScriptsFolder() / name;
}

bool FileManagerVerbStore::writeServiceMenu(const std::string& key, const std::string& label,
                                            const VerbCommand& command) const {
  KeyParts parts = partsOf(key);
  std::string action = text::lowerAscii(parts.verb);
  // Two layers of escaping, in this order: first the Exec quoting, then the string escaping that a
  // reader undoes first. A $ in the path thus becomes \$ and ends up in the file as \\$.
  std::string exec = desktopValue(serviceMenuExec(command));
  // Dolphin reads MimeType and Actions; Type=Application with NoDisplay keeps the file a
  // valid desktop entry that no application menu lists.
  std::string content = "[Desktop Entry]\n"
                        "Type=Application\n"
                        "Name=Zentrel\n"
                        "NoDisplay=true\n"
                        "Exec=" + exec + "\n"
                        "MimeType=" + std::string(parts.folders ? "inode/directory;" : "all/allfiles;") + "\n"
                        "Actions=" + action + ";\n"
                        "X-KDE-ServiceTypes=KonqPopupMenu/Plugin\n"
                        "X-KDE-Priority=TopLevel\n"
                        "X-Zentrel-Verb=" + desktopValue(key) + "\n"
                        "\n"
                        "[Desktop Action " + action + "]\n"
                        "Name=" + desktopValue(label) + "\n"
                        "Icon=document-compare\n"
                        "Exec=" + exec + "\n";
  // Dolphin runs service menus from the user's folder only when they are executable.
  return writeFile(serviceMenuFile(key), content, kExecutablePermissions);
}

bool FileManagerVerbStore::addScriptSection(const std::string& key, const std::string& label,
                                            const VerbCommand& command) const {
  stdfs::path file = nautilusScript(label);
  std::error_code error;
  ScriptSections script;
  if (stdfs::exists(file, error)) {
    script = readScript(file);
    if (!script.ours) return false;  // a script of the user's own with that name stays
  }
  // With && the command runs when the first argument is a directory, with || when it is not. A
  // file verb and a folder verb with the same label can therefore share one script without both
  // starting.
  KeyParts parts = partsOf(key);
  // Nautilus offers scripts on everything: each section runs only for its own kind.
  std::string line = std::string("[ -d \"$1\" ] ") + (parts.folders ? "&&" : "||") + " exec " +
                     shellQuote(command.executable) + " " + command.option + " \"$1\"";
  script.sections.emplace_back(key, line);
  return writeScript(file, script);
}

void FileManagerVerbStore::removeScriptSections(const std::string& key) const {
  std::error_code error;
  // A missing scripts folder sets error in the constructor, so the loop body never runs.
  for (stdfs::directory_iterator entry(nautilusScriptsFolder(), error), end; !error && entry != end;
       entry.increment(error)) {
    if (!entry->is_regular_file(error)) continue;
    ScriptSections script = readScript(entry->path());
    if (!script.ours) continue;
    auto before = script.sections.size();
    std::erase_if(script.sections, [&](const auto& section) { return section.first == key; });
    // Scripts that don't hold the key are left unwritten.
    if (script.sections.size() != before) writeScript(entry->path(), script);
  }
}

bool FileManagerVerbStore::writeVerb(const std::string& key, const std::string& label, const std::string&,
                                     const VerbCommand& command) {
  // Must come before the new section is added. The label may have changed since the last write,
  // which would leave the key in a script of the old name, and with the same label the key would
  // be listed twice. The icon argument is unused, as the service menu names a fixed icon.
  removeScriptSections(key);
  // Both results are taken before they are combined, so a failed service menu doesn't stop the
  // script from being written.
  bool serviceMenu = writeServiceMenu(key, label, command);
  bool script = addScriptSection(key, label, command);
  return serviceMenu && script;
}

void FileManagerVerbStore::deleteVerb(const std::string& key) {
  std::error_code error;
  stdfs::path file = serviceMenuFile(key);
  // The leading newline makes the marker match only at the start of a line. A file without it
  // stays in place.
  if (readFile(file).find("\nX-Zentrel-Verb=") != std::string::npos) stdfs::remove(file, error);
  removeScriptSections(key);
}

stdfs::path leftSelectionFile(const stdfs::path& dataFolder) {
  if (dataFolder.empty()) {
    std::error_code error;
    stdfs::path temporary = stdfs::temp_directory_path(error);
    return (error ? stdfs::path("/tmp") : temporary) / "zentrel_left_selection.utf8";
  }
  return dataFolder / "Zentrel" / "left_selection.utf8";
}

namespace {

// Gathers what a MenuContext is built from. Verbs and selection file both start from
// userDataFolder(), and the locale variables are passed in their POSIX order of precedence, as
// null where unset.
struct MenuEnvironment {
  FileManagerVerbStore store;
  stdfs::path selectionFile;
  std::string executable;
  bool chinese;

  MenuEnvironment()
      : store(userDataFolder()),
        selectionFile(leftSelectionFile(userDataFolder())),
        executable(executablePath().string()),
        chinese(isChineseLocale(std::getenv("LC_ALL"), std::getenv("LC_MESSAGES"), std::getenv("LANG"))) {}

  MenuContext context() { return MenuContext{store, selectionFile, executable, chinese}; }
};

}  // namespace

// Hands over the environment as a type, not an object, so creating it is left to the template.
MenuActions fileManagerMenuActions() { return menuActionsOver<MenuEnvironment>(); }

void cleanUpMenuAtExit() { cleanUpOver<MenuEnvironment>(); }

}  // namespace zt::app
