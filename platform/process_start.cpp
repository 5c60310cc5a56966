/*
 * Prepares signal handling and clears old leftovers before other work begins.
 */
#include "platform/process_start.h"

#include <csignal>

#include "platform/process_leftovers.h"

namespace zt::platform {

void prepareProcess() {
  std::signal(SIGXFSZ, SIG_IGN);
  removeLeftoversOfDeadProcesses();
}

}  // namespace zt::platform
