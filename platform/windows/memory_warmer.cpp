#include "platform/memory_warmer.h"

// Windows has no call that populates anonymous pages for writing without touching them,
// so the warmer starts no thread and the writer faults its pages in itself.
namespace zt::platform {

MemoryWarmer::MemoryWarmer(void* base, std::size_t bytes, std::size_t lead)
    : base(static_cast<char*>(base)), bytes(bytes), lead(lead) {}

MemoryWarmer::~MemoryWarmer() { stop(); }

void MemoryWarmer::stop() {}

void MemoryWarmer::finish(std::size_t) {}

void MemoryWarmer::advance(std::size_t) {}

void MemoryWarmer::run() {}

}  // namespace zt::platform
