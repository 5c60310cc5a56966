// The pieces of the commands the host answers itself, before anything is queued: pickFile,
// saveFile, getLaunchFiles, openExternal, closeWindow, takeDroppedFiles, and the two that act on dialog choices,
// setCompareRoots and writeSavedFile. The request road (request_road.h) answers them with
// these; the dialogs themselves live with the window. Parameters are read through the
// one parameter reader.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "protocol/parameter_reader.h"
#include "protocol/protocol.h"

namespace zt::app {

// The launchFiles reply ({"path", "name", "size"} per launch path, size 0 for a folder or
// a path whose size cannot be read); empties both launch paths, so a second call answers null twice.
Json launchFilesReply(const Json& id, std::string& launchLeft, std::string& launchRight);

// Only addresses starting with "https://" or "http://" (case-sensitive) are opened.
bool isOpenableExternalUrl(const std::string& url);

// {"type":"externalOpened","id":id,"ok":true}: the answer whatever was opened.
Json externalOpenedReply(const Json& id);

// closeWindow: the page decided to leave (its unsaved edits saved or dropped); the window
// then closes as its close button does. {"type":"windowClosing","id":id,"ok":true}.
Json windowClosingReply(const Json& id);

// takeDroppedFiles: {"type":"filesDropped","id":id,"files":[{"path","name","size","folder"}]}
// for the paths the window saw dropped, in drop order; an empty list when there were none.
Json filesDroppedReply(const Json& id, const std::vector<std::string>& paths);

// setCompareRoots: makes two paths the file-system roots, only when both were chosen in
// this process's own pickFile dialogs, or they are the roots in force swapped. The paths of a request, when both are strings
// (else the reader holds the fault).
struct CompareRoots {
  std::string left;
  std::string right;
};
std::optional<CompareRoots> compareRootsOf(ParameterReader& parameters);
// The answer once the roots were replaced; the refusal for other paths.
Json compareRootsSetReply(const Json& id, const CompareRoots& roots);
Json compareRootsRefusedReply(const Json& id);

enum class DialogKind { Open, Save };

// One file type choice of a dialog: its shown name and its name patterns.
struct FileFilter {
  std::string name;
  std::vector<std::string> patterns;
};

// What a pickFile or saveFile message asks of its dialog.
struct DialogRequest {
  DialogKind kind = DialogKind::Open;
  Json id;
  std::optional<std::string> title;
  std::vector<FileFilter> filters;          // elements without string "name" and "spec" skipped
  std::optional<std::string> defaultName;   // saveFile only
  std::optional<std::string> defaultExt;    // saveFile only
  bool folder = false;                      // pickFile with "folder": true chooses a folder
};

// Reads "title", "filters" and, for a save, "defaultName" and "defaultExt", for an open
// "folder"; a member of the wrong type is the reader's fault.
DialogRequest dialogRequestOf(ParameterReader& parameters, const Json& id, DialogKind kind);

// The patterns of a filter "spec": split at ";", blanks trimmed, empty ones dropped; "*.*"
// (every file, as such lists write it) becomes "*" so names without a dot match too.
std::vector<std::string> filterPatterns(const std::string& spec);

// The chosen name with "." + defaultExt appended when its last component has no dot.
std::string withDefaultExtension(const std::string& path, const std::string& defaultExt);

enum class DialogStatus {
  Chosen,        // `path` holds the chosen file-system path
  Cancelled,
  CreateFailed,  // the dialog could not be made
  Failed,        // it ran but gave no usable path
};

struct DialogOutcome {
  DialogStatus status = DialogStatus::Cancelled;
  std::string path;
};

// filePicked / fileSaved / the dialog's error reply, for the request's id.
Json dialogReply(const DialogRequest& request, const DialogOutcome& outcome);

}  // namespace zt::app
