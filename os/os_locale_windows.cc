// The port layer's locale on Windows.

#include <windows.h>

#include "os/os.h"

namespace os {

const char* SystemLocale() {
  return PRIMARYLANGID(GetUserDefaultUILanguage()) == LANG_JAPANESE ? "ja" : "en";
}

bool SystemLocaleIsUtf8() { return true; }

}  // namespace os
