// Copying one file's bytes into another open file, for replacing a file with a copy: the
// source is opened for reading (links followed), then read to its end. Caller's thread;
// failures are false (or a closed descriptor) with errno telling why.
#pragma once

#include <filesystem>

#include "platform/file_descriptor.h"

namespace zt::platform {

// The source opened for reading; not open on failure, with errno set.
FileDescriptor openForCopy(const std::filesystem::path& source);

// Copies everything from `from`'s position to its end into `to`; on failure answers false
// with `error` set to an errno value.
bool copyAll(int from, int to, int& error);

}  // namespace zt::platform
