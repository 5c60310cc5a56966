// The four commands the host answers itself, before anything is queued: pickFile,
// saveFile, getLaunchFiles and openExternal. What does not need a window lives here and
// is shared by the desktop window and the stdio driver; the dialogs live with the window.
#pragma once

#include <string>

#include "core/protocol.h"

namespace zt::app {

enum class HostCommand { None, PickFile, SaveFile, GetLaunchFiles, OpenExternal };

// Which host command a parsed page message is: an object whose "type" is "pickFile",
// "saveFile" or "getLaunchFiles", or "openExternal" with a string "url". Anything else
// (openExternal without a string url included) goes to the request queue.
HostCommand hostCommandOf(const Json& message);

// The request's "id", or null.
Json requestId(const Json& message);

// {"path", "name", "size"} for a launch path; size follows links, 0 for a folder, a
// missing path or one whose size cannot be read.
Json fileInfo(const std::string& path);

// The launchFiles reply; empties both launch paths, so a second call answers null twice.
Json launchFilesReply(const Json& id, std::string& launchLeft, std::string& launchRight);

// Only addresses starting with "https://" or "http://" (case-sensitive) are opened.
bool isOpenableExternalUrl(const std::string& url);

// {"type":"externalOpened","id":id,"ok":true}: the answer whatever was opened.
Json externalOpenedReply(const Json& id);

// The replies of a dialog that could not be created.
Json pickFileFailedReply(const Json& id);
Json saveFileFailedReply(const Json& id);

}  // namespace zt::app
