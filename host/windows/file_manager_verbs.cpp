// The verbs as Explorer reads them: one registry key per verb under HKEY_CURRENT_USER
// (so no administrator rights are needed), with the label, icon and selection model as
// values and the command line as the default value of its "command" subkey.
#include "host/file_manager_verbs.h"

#include <windows.h>

#include <string>
#include <system_error>

#include "host/app_folders.h"

namespace zt::app {

namespace stdfs = std::filesystem;

namespace {

std::wstring wide(const std::string& utf8) { return stdfs::path(utf8).native(); }

// Creates or opens the key and sets one string value (the default value for an empty
// name), stored with its terminating null character.
bool setStringValue(const std::wstring& key, const wchar_t* name, const std::wstring& value) {
  HKEY handle = nullptr;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr, &handle,
                      nullptr) != ERROR_SUCCESS)
    return false;
  const auto bytes = static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t));
  const bool written =
      RegSetValueExW(handle, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()), bytes) == ERROR_SUCCESS;
  RegCloseKey(handle);
  return written;
}

class RegistryVerbStore : public VerbStore {
 public:
  bool writeVerb(const std::string& key, const std::string& label, const std::string& icon,
                 const VerbCommand& command) override {
    const std::wstring verbKey = wide(key);
    // Explorer puts the clicked path for %1; the quotes keep a path with spaces one argument.
    const std::wstring commandLine = L"\"" + wide(command.executable) + L"\" " + wide(command.option) + L" \"%1\"";
    // Every step is tried, whatever an earlier one gave.
    const bool labelWritten = setStringValue(verbKey, L"MUIVerb", wide(label));
    const bool iconWritten = setStringValue(verbKey, L"Icon", wide(icon));
    const bool modelWritten = setStringValue(verbKey, L"MultiSelectModel", L"Single");
    const bool commandWritten = setStringValue(verbKey + L"\\command", nullptr, commandLine);
    return labelWritten && iconWritten && modelWritten && commandWritten;
  }

  void deleteVerb(const std::string& key) override { RegDeleteTreeW(HKEY_CURRENT_USER, wide(key).c_str()); }
};

// Chinese when the primary language of the user interface is (any variant of) Chinese.
bool userInterfaceIsChinese() { return PRIMARYLANGID(GetUserDefaultUILanguage()) == LANG_CHINESE; }

struct MenuEnvironment {
  RegistryVerbStore store;
  stdfs::path selectionFile = leftSelectionFile(userDataFolder());
  std::string executable = executablePath().string();
  bool chinese = userInterfaceIsChinese();

  MenuContext context() { return MenuContext{store, selectionFile, executable, chinese}; }
};

}  // namespace

stdfs::path leftSelectionFile(const stdfs::path& dataFolder) {
  if (dataFolder.empty()) {
    std::error_code error;
    return stdfs::temp_directory_path(error) / "zentrel_left_selection.utf8";
  }
  return dataFolder / "Zentrel" / "left_selection.utf8";
}

MenuActions fileManagerMenuActions() { return menuActionsOver<MenuEnvironment>(); }

void cleanUpMenuAtExit() { cleanUpOver<MenuEnvironment>(); }

}  // namespace zt::app
