// Hands the pages of a memory range back to the system while the allocation that holds them
// stays, for a writer that has finished with part of a large buffer before it can free the
// whole: reading the range afterwards gives unspecified bytes, so it may only be freed.
#pragma once

#include <cstddef>

namespace zt::platform {

// Releases the whole pages inside [base, base + bytes); partly covered pages stay. Does
// nothing where the system offers no such call.
void releasePages(void* base, std::size_t bytes);

}  // namespace zt::platform
