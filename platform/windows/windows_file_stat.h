// FileStat from what Windows reports about a file: its attribute bits, size and last-write
// time. Shared by the Windows sources of platform/ that read attributes their own way
// (an open handle, a directory search).
#pragma once

#include <windows.h>

#include <cstdint>
#include <filesystem>

#include "platform/file_stat.h"

namespace zt::platform {

// Milliseconds since 1970 of a FILETIME (100-nanosecond steps since 1601); 0 before 1970.
std::int64_t millisecondsSince1970(const FILETIME& time);

// A reparse point counts as a symbolic link (Windows links and junctions both are).
FileStat fileStatOf(DWORD attributes, std::uint64_t size, const FILETIME& lastWrite);

// The attributes of an open file; exists == false when they cannot be read.
FileStat fileStatOfHandle(HANDLE file);

// Opens a path for reading attributes only, following links (folders too); the handle is
// INVALID_HANDLE_VALUE on failure, with GetLastError telling why.
HANDLE openForAttributes(const wchar_t* path);

// Where an open file or folder is now, links and junctions followed, in its ordinary form
// ("C:\a", "\\server\share\a") rather than the "\\?\" one the system reports; empty when
// the system cannot say.
std::filesystem::path finalPathOf(HANDLE file);

}  // namespace zt::platform
