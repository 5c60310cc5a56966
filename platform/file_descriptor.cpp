#include "platform/file_descriptor.h"

#include <unistd.h>

namespace zt::platform {

bool FileDescriptor::close() {
  if (descriptor < 0) return true;
  return ::close(std::exchange(descriptor, -1)) == 0;
}

}  // namespace zt::platform
