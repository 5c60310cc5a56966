#include "platform/memory_release.h"

// Heap memory on Windows cannot give pages back while its block stays allocated; they are
// returned when the buffer is freed.
namespace zt::platform {

void releasePages(void*, std::size_t) {}

}  // namespace zt::platform
