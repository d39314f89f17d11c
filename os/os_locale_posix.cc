// The port layer's locale on POSIX systems.

#include <langinfo.h>

#include <clocale>
#include <cstring>
#include <string>

#include "os/os.h"

namespace os {

const char* SystemLocale() { return "C"; }

bool SystemLocaleIsUtf8() {
  const char* current = std::setlocale(LC_CTYPE, nullptr);
  const std::string saved = current != nullptr ? current : "C";
  bool utf8 = false;
  if (std::setlocale(LC_CTYPE, "") != nullptr) {
    utf8 = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
  }
  std::setlocale(LC_CTYPE, saved.c_str());
  return utf8;
}

}  // namespace os
