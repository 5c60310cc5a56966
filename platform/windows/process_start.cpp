#include "platform/process_start.h"

#include "platform/process_leftovers.h"

namespace zt::platform {

// Windows has no file-size signal: a write past a quota fails as a plain error already.
void prepareProcess() { removeLeftoversOfDeadProcesses(); }

}  // namespace zt::platform
