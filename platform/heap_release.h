// Hands memory the allocator holds free back to the system. Worker threads that parsed parts
// of a big document leave their freed buffers in allocator pools of their own, which no
// other thread reuses soon; returning them lowers the resident memory of what follows.
#pragma once

namespace zt::platform {

// Returns the free pages of every allocator pool; a no-op where the allocator offers no
// such call. Costs a walk of the pools: call it once after a large piece of work.
void releaseFreedHeap();

}  // namespace zt::platform
