// Nothing to compile yet beyond the constants in the header; keeps the library non-empty.
#include "platform/platform_info.h"
