#include "d88/d88_version.h"

namespace d88 {

const char* GetLibraryVersion() { return D88_VERSION_STRING; }

}  // namespace d88
