/*
 * Keeps a left selection in a small file and mirrors it in file-manager verbs. Selecting a path
 * stores it first, then writes a compare verb that names it; a later launch reads the file back to
 * learn the left side. Verb changes go through the context's VerbStore, whose deletions report
 * nothing, so only failed writes or an unopened selection file make a result false.
 */
#include "host/menu_verbs.h"

#include <fstream>
#include <iterator>
#include <system_error>

#include "protocol/protocol.h"

namespace zt::app {

namespace {

namespace stdfs = std::filesystem;

// A shortened name is 20 + 1 + 19 = 40 characters, the limit itself. Keep the limit at least head
// plus tail, or the two parts would overlap.
constexpr std::size_t kLongestShownName = 40;
constexpr std::size_t kShownHead = 20;
constexpr std::size_t kShownTail = 19;

// Splits valid UTF-8 into its characters (each one code point, as bytes).
std::vector<std::string> characters(const std::string& text) {
  std::vector<std::string> result;
  for (std::size_t index = 0; index < text.size();) {
    auto lead = static_cast<unsigned char>(text[index]);
    // The lead byte alone gives the length, so 0xE9 takes 3 bytes. A stray continuation byte would
    // be misread as a lead, hence the need for valid input.
    std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    result.push_back(text.substr(index, length));
    index += length;
  }
  return result;
}

void deleteFile(const stdfs::path& file) {
  std::error_code error;
  stdfs::remove(file, error);
}

}  // namespace

std::string selectionDisplayName(const std::string& path) {
  std::string name = stdfs::path(path).filename().string();
  // A path such as "/data/photos/" has an empty last component.
  if (name.empty()) name = path;
  auto shown = characters(repairUtf8(name));
  std::string result;
  if (shown.size() > kLongestShownName) {
    for (std::size_t index = 0; index < kShownHead; ++index) result += shown[index];
    result += "\u2026";
    // With 50 characters this keeps 0 to 19 and 31 to 49.
    for (std::size_t index = shown.size() - kShownTail; index < shown.size(); ++index) result += shown[index];
  } else {
    for (const auto& character : shown) result += character;
  }
  // Doubling follows shortening, so the limit counts visible characters and the cut cannot split a
  // pair: "R&D" becomes "R&&D".
  std::string doubled;
  for (char c : result) {
    doubled.push_back(c);
    if (c == '&') doubled.push_back('&');
  }
  return doubled;
}

std::string selectLabel(bool folders, bool chinese) {
  if (!chinese) return "Select as left to compare (Zentrel)";
  return folders ? "选为左侧对比文件夹 (Zentrel)" : "选为左侧对比文件 (Zentrel)";
}

std::string compareLabel(const std::string& displayName, bool chinese) {
  if (chinese) return "与\u201c" + displayName + "\u201d对比";
  return "Compare with \u201c" + displayName + "\u201d";
}

bool isChineseLocale(const char* lcAll, const char* lcMessages, const char* lang) {
  for (const char* value : {lcAll, lcMessages, lang}) {
    if (value == nullptr || value[0] == '\0') continue;
    std::string_view locale = value;
    // The first non-empty value decides alone: "en_US" in lcAll hides "zh_CN" in lang. The
    // separator test keeps out longer codes that merely begin with "zh".
    return locale.starts_with("zh") && (locale.size() == 2 || locale[2] == '_' || locale[2] == '.' || locale[2] == '@' ||
                                        locale[2] == '-');
  }
  return false;
}

bool installMenu(const MenuContext& context) {
  for (const char* key : {kOldSelectFilesKey, kOldSelectFoldersKey, kOldCompareFilesKey, kOldCompareFoldersKey}) {
    context.store.deleteVerb(key);
  }
  std::string icon = context.executable + ",0";
  VerbCommand command{context.executable, "--select-left"};
  // Both writes run before the results are joined, so a failure for files does not skip folders.
  bool files = context.store.writeVerb(kSelectFilesKey, selectLabel(false, context.chinese), icon, command);
  bool folders = context.store.writeVerb(kSelectFoldersKey, selectLabel(true, context.chinese), icon, command);
  return files && folders;
}

bool uninstallMenu(const MenuContext& context) {
  for (const char* key : {kSelectFilesKey, kSelectFoldersKey, kOldSelectFilesKey, kOldSelectFoldersKey,
                          kCompareFilesKey, kCompareFoldersKey, kOldCompareFilesKey, kOldCompareFoldersKey}) {
    context.store.deleteVerb(key);
  }
  deleteFile(context.selectionFile);
  return true;
}

bool selectLeft(const MenuContext& context, const std::string& path) {
  {
    // The inner block closes the stream, flushing the path before the verb that relies on it
    // appears.
    std::error_code error;
    stdfs::create_directories(context.selectionFile.parent_path(), error);
    std::ofstream file(context.selectionFile, std::ios::binary | std::ios::trunc);
    if (!file) return false;
    file << path;  // a failed write does not change the result
  }
  std::error_code error;
  // With an error code, a path that cannot be examined counts as a file instead of throwing.
  bool folder = stdfs::is_directory(stdfs::path(path), error);
  std::string label = compareLabel(selectionDisplayName(path), context.chinese);
  std::string icon = context.executable + ",0";
  VerbCommand command{context.executable, "--compare-with"};
  // One selection exists at a time, so the other kind's verb would still show an earlier name.
  context.store.deleteVerb(folder ? kCompareFilesKey : kCompareFoldersKey);
  return context.store.writeVerb(folder ? kCompareFoldersKey : kCompareFilesKey, label, icon, command);
}

std::string readLeftSelection(const stdfs::path& selectionFile) {
  std::ifstream file(selectionFile, std::ios::binary);
  if (!file) return {};
  std::string content((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  while (!content.empty() && (content.back() == '\r' || content.back() == '\n')) content.pop_back();
  return repairUtf8(content);
}

void cleanUpAtExit(const MenuContext& context) {
  // The select verbs stay, since they do not depend on a stored selection.
  for (const char* key : {kCompareFilesKey, kCompareFoldersKey, kOldCompareFilesKey, kOldCompareFoldersKey}) {
    context.store.deleteVerb(key);
  }
  deleteFile(context.selectionFile);
}

}  // namespace zt::app
