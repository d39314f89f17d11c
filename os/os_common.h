// What the two forms of the port layer share; not part of its interface.
// os_common.cc also holds the parts of the interface that need no system:
// EscapeName and Message.

#ifndef OS_OS_COMMON_H_
#define OS_OS_COMMON_H_

#include "os/os.h"

namespace os {

// Names the temporary file that is to take |name|'s place: ".NAME." and six
// random letters and digits, another six at each call, so that a name
// that is taken is tried again with others. The random part comes from the
// clock, a counter and an address: no system call is needed. False when
// the name does not fit the OutputFile.
bool NameTemporary(const char* name, OutputFile* file);

}  // namespace os

#endif  // OS_OS_COMMON_H_
