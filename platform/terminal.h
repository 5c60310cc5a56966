// What the command line asks of the system about where its output goes: whether a
// standard stream is a terminal, and the environment settings it honours. Plain queries,
// any thread.
#pragma once

#include <optional>
#include <string>

namespace zt::platform {

enum class StandardStream { output, error };

// True when the stream is a terminal (a person is likely watching it); false for files,
// pipes and a closed stream.
bool isTerminal(StandardStream stream);

// The value of the environment variable `name`; nothing when it is not set (an empty
// value is a value).
std::optional<std::string> environmentValue(const char* name);

}  // namespace zt::platform
