// What the process sets up once, at its start and before any request runs. Main thread,
// before other threads exist.
#pragma once

namespace zt::platform {

// Ignores SIGXFSZ: under a file-size limit a write then fails with EFBIG and the command's
// own failure path runs (removing its temporary file), where the signal's default action
// would kill the process in the middle of the write. Then removes what processes that died
// left behind (removeLeftoversOfDeadProcesses).
void prepareProcess();

}  // namespace zt::platform
