/*
 * Turns paths, dialog outcomes and request ids into JSON replies, and request parameters into
 * plain structs. Launch, drop and dialog replies describe a path through the same fileInfo, so
 * name and size follow one rule. A dialog takes two steps: dialogRequestOf gathers what to show,
 * and dialogReply later answers from that request, whose id and kind shape the reply. Nothing is
 * remembered between calls.
 */
#include "host/host_commands.h"

#include <filesystem>
#include <system_error>

namespace zt::app {

namespace {

// {"path", "name", "size"} for a path; size follows links.
Json fileInfo(const std::string& path) {
  namespace stdfs = std::filesystem;
  stdfs::path asPath(path);
  // "/data/set/" has an empty filename, so its parent path "/data/set" gives "set"; for "/" both
  // are empty and the name stays empty.
  std::string name = asPath.filename().string();
  if (name.empty()) name = asPath.parent_path().filename().string();  // a path ending in "/"
  std::error_code error;
  std::uintmax_t size = 0;
  if (stdfs::is_regular_file(asPath, error)) {
    size = stdfs::file_size(asPath, error);
    // file_size reports a failure as the largest uintmax_t, which must not reach the page as a
    // size.
    if (error) size = 0;
  }
  return Json{{"path", path}, {"name", name}, {"size", static_cast<std::uint64_t>(size)}};
}

Json pickFileFailedReply(const Json& id) {
  return makeErrorReply(id, "DIALOG_FAILED", "Failed to create file open dialog.");
}

Json saveFileFailedReply(const Json& id) {
  return makeErrorReply(id, "DIALOG_FAILED", "Failed to create file save dialog.");
}

}  // namespace

Json launchFilesReply(const Json& id, std::string& launchLeft, std::string& launchRight) {
  // Has to be built before the clearing below, since fileInfo reads the paths from the caller's
  // strings.
  Json reply{{"type", "launchFiles"},
             {"id", id},
             {"left", launchLeft.empty() ? Json(nullptr) : fileInfo(launchLeft)},
             {"right", launchRight.empty() ? Json(nullptr) : fileInfo(launchRight)}};
  launchLeft.clear();
  launchRight.clear();
  return reply;
}

bool isOpenableExternalUrl(const std::string& url) {
  return url.starts_with("https://") || url.starts_with("http://");
}

Json externalOpenedReply(const Json& id) { return Json{{"type", "externalOpened"}, {"id", id}, {"ok", true}}; }

Json windowClosingReply(const Json& id) { return Json{{"type", "windowClosing"}, {"id", id}, {"ok", true}}; }

Json filesDroppedReply(const Json& id, const std::vector<std::string>& paths) {
  Json files = Json::array();
  for (const std::string& path : paths) {
    Json info = fileInfo(path);
    std::error_code error;
    // With the error_code overload a path that vanished since the drop does not throw: it stays in
    // the list with size 0 and "folder" false.
    info["folder"] = std::filesystem::is_directory(path, error);
    files.push_back(std::move(info));
  }
  return Json{{"type", "filesDropped"}, {"id", id}, {"files", std::move(files)}};
}

std::optional<CompareRoots> compareRootsOf(ParameterReader& parameters) {
  parameters.requireStrings({"left", "right"}, " paths");
  if (!parameters.ok()) return std::nullopt;
  return CompareRoots{parameters.string("left"), parameters.string("right")};
}

Json compareRootsSetReply(const Json& id, const CompareRoots& roots) {
  return Json{{"type", "compareRootsSet"}, {"id", id}, {"left", roots.left}, {"right", roots.right}};
}

Json compareRootsRefusedReply(const Json& id) {
  return makeErrorReply(id, "ROOTS_REFUSED", "Only files and folders chosen in this program's dialogs can be compared.");
}

// The request comes back even when the reader has recorded a fault, so the caller has to check the
// reader before using it.
DialogRequest dialogRequestOf(ParameterReader& parameters, const Json& id, DialogKind kind) {
  DialogRequest request;
  request.kind = kind;
  request.id = id;
  request.title = parameters.optionalString("title");
  if (kind == DialogKind::Save) {
    request.defaultName = parameters.optionalString("defaultName");
    request.defaultExt = parameters.optionalString("defaultExt");
  } else {
    request.folder = parameters.boolean("folder", false);
  }
  if (const Json* filters = parameters.optionalArray("filters")) {
    // A filter the page got wrong is left out; the dialog still opens.
    for (const auto& element : *filters) {
      if (!element.is_object()) continue;
      auto name = element.find("name");
      auto spec = element.find("spec");
      if (name == element.end() || !name->is_string() || spec == element.end() || !spec->is_string()) continue;
      // A spec without a usable pattern, such as " ; ", still adds its filter, with an empty
      // pattern list.
      request.filters.push_back({name->get<std::string>(), filterPatterns(spec->get<std::string>())});
    }
  }
  return request;
}

std::vector<std::string> filterPatterns(const std::string& spec) {
  std::vector<std::string> patterns;
  std::size_t start = 0;
  // For "*.db; *.*;" (size 10) the pieces start at 0, 5 and 10 and give "*.db", "*" and nothing;
  // start then becomes 11 and the loop ends.
  while (start <= spec.size()) {
    std::size_t end = spec.find(';', start);
    if (end == std::string::npos) end = spec.size();
    std::string pattern = spec.substr(start, end - start);
    auto first = pattern.find_first_not_of(" \t");
    auto last = pattern.find_last_not_of(" \t");
    // A piece of blanks alone has no first character to keep, and substr(npos) would throw, so it
    // becomes empty here.
    pattern = first == std::string::npos ? std::string() : pattern.substr(first, last - first + 1);
    if (pattern == "*.*") pattern = "*";
    if (!pattern.empty()) patterns.push_back(pattern);
    start = end + 1;
  }
  return patterns;
}

std::string withDefaultExtension(const std::string& path, const std::string& defaultExt) {
  std::string extension = defaultExt;
  while (!extension.empty() && extension.front() == '.') extension.erase(extension.begin());
  if (extension.empty()) return path;
  auto slash = path.find_last_of('/');
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  // Only the last component is searched: "/a.b/report" with "csv" becomes "/a.b/report.csv", while
  // "v1.2" and ".profile" stay as they are, as does a path ending in "/".
  if (name.empty() || name.find('.') != std::string::npos) return path;
  return path + "." + extension;
}

Json dialogReply(const DialogRequest& request, const DialogOutcome& outcome) {
  bool open = request.kind == DialogKind::Open;
  switch (outcome.status) {
    case DialogStatus::Cancelled:
      return Json{{"type", open ? "filePicked" : "fileSaved"}, {"id", request.id}, {"cancelled", true}};
    case DialogStatus::Chosen: {
      // A choice without a path is answered like Failed, with the DIALOG_ERROR reply after the
      // switch.
      if (outcome.path.empty()) break;
      Json info = fileInfo(outcome.path);
      Json reply{{"type", open ? "filePicked" : "fileSaved"},
                 {"id", request.id},
                 {"cancelled", false},
                 {"path", info["path"]},
                 {"name", info["name"]}};
      // Only filePicked carries a size; the file named for a save may not exist yet.
      if (open) reply["size"] = info["size"];
      return reply;
    }
    case DialogStatus::CreateFailed:
      return open ? pickFileFailedReply(request.id) : saveFileFailedReply(request.id);
    case DialogStatus::Failed:
      break;
  }
  return makeErrorReply(request.id, "DIALOG_ERROR",
                        open ? "Could not read selected file path." : "Could not get save file path.");
}

}  // namespace zt::app
