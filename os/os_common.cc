#include "os/os_common.h"

#include <chrono>
#include <cstring>

namespace os {

bool NameTemporary(const char* name, OutputFile* file) {
  static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  static uint64_t state = 0;
  const size_t length = std::strlen(name);
  if (length + 9 > sizeof(file->temporary)) return false;
  if (state == 0) {
    state = static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
            reinterpret_cast<uintptr_t>(&state);
  }
  state = state * 6364136223846793005u + 1442695040888963407u;
  uint64_t bits = state >> 16;
  char* at = file->temporary;
  *at++ = '.';
  std::memcpy(at, name, length);
  at += length;
  *at++ = '.';
  for (int i = 0; i < 6; ++i, bits /= 62) *at++ = kLetters[bits % 62];
  *at = '\0';
  return true;
}

}  // namespace os
