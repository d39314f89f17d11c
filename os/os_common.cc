#include "os/os_common.h"

#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace os {

namespace {

// The format characters (Unicode category Cf: among them the bidi
// controls, which reorder what follows them, and the invisible joiners and
// marks) and the line and paragraph separators U+2028 and U+2029 (Zl,
// Zp), first and last code point of each run, as of Unicode 15.
constexpr uint32_t kFormatRuns[][2] = {
    {0xAD, 0xAD},       {0x600, 0x605},     {0x61C, 0x61C},     {0x6DD, 0x6DD},
    {0x70F, 0x70F},     {0x890, 0x891},     {0x8E2, 0x8E2},     {0x180E, 0x180E},
    {0x200B, 0x200F},   {0x2028, 0x202E},   {0x2060, 0x2064},   {0x2066, 0x206F},
    {0xFEFF, 0xFEFF},   {0xFFF9, 0xFFFB},   {0x110BD, 0x110BD}, {0x110CD, 0x110CD},
    {0x13430, 0x1343F}, {0x1BCA0, 0x1BCA3}, {0x1D173, 0x1D17A}, {0xE0001, 0xE0001},
    {0xE0020, 0xE007F},
};

bool FormatOrSeparator(uint32_t code) {
  for (const auto& run : kFormatRuns) {
    if (code >= run[0] && code <= run[1]) return true;
  }
  return false;
}

// The length of the well-formed UTF-8 character at |bytes| (shortest form,
// no surrogate, at most U+10FFFF) that is not a control, format or
// separator character; 0 when there is none. The bytes end in a NUL.
size_t Utf8SequenceLength(const uint8_t* bytes) {
  const uint8_t lead = bytes[0];
  if (lead >= 0x20 && lead < 0x7F) return 1;
  size_t length = 0;
  uint32_t low = 0;  // the smallest code point of that length
  uint32_t code = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    low = 0x80;
    code = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    low = 0x800;
    code = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    low = 0x10000;
    code = lead & 0x07;
  } else {
    return 0;
  }
  for (size_t k = 1; k < length; ++k) {
    if ((bytes[k] & 0xC0) != 0x80) return 0;  // the NUL ends here too
    code = code << 6 | (bytes[k] & 0x3F);
  }
  const bool surrogate = code >= 0xD800 && code <= 0xDFFF;
  const bool control = (code >= 0x80 && code < 0xA0) || FormatOrSeparator(code);
  if (code < low || code > 0x10FFFF || surrogate || control) return 0;
  return length;
}

}  // namespace

std::string EscapeName(const char* name) {
  static const char kHex[] = "0123456789ABCDEF";
  const auto* bytes = reinterpret_cast<const uint8_t*>(name);
  std::string shown;
  for (size_t i = 0; bytes[i] != 0;) {
    const size_t length = Utf8SequenceLength(bytes + i);
    if (length == 0) {
      shown += "\\x";
      shown += kHex[bytes[i] >> 4];
      shown += kHex[bytes[i] & 0x0F];
      ++i;
    } else {
      shown.append(name + i, length);
      i += length;
    }
  }
  return shown;
}

void Message(const char* format, ...) {
  char small[256];
  std::va_list args;
  va_start(args, format);
  const int length = std::vsnprintf(small, sizeof(small), format, args);
  va_end(args);
  if (length < 0) return;
  std::string text;
  if (static_cast<size_t>(length) < sizeof(small)) {
    text.assign(small, static_cast<size_t>(length));
  } else {
    text.resize(static_cast<size_t>(length) + 1);
    va_start(args, format);
    std::vsnprintf(&text[0], text.size(), format, args);
    va_end(args);
    text.resize(static_cast<size_t>(length));
  }
  // Standard error has nowhere to report its own failure.
  WriteText(stderr, text.data(), text.size());
}

bool NameTemporary(const char* name, OutputFile* file) {
  static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  static uint64_t state = 0;
  const size_t length = std::strlen(name);
  if (length + 9 > sizeof(file->temporary)) return false;
  // Beside the name: in its folder, the dot before its last part.
  const char* slash = std::strrchr(name, '/');
  const size_t folder = slash == nullptr ? 0 : static_cast<size_t>(slash - name) + 1;
  if (state == 0) {
    state = static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
            reinterpret_cast<uintptr_t>(&state);
  }
  state = state * 6364136223846793005u + 1442695040888963407u;
  uint64_t bits = state >> 16;
  char* at = file->temporary;
  std::memcpy(at, name, folder);
  at += folder;
  *at++ = '.';
  std::memcpy(at, name + folder, length - folder);
  at += length - folder;
  *at++ = '.';
  for (int i = 0; i < 6; ++i, bits /= 62) *at++ = kLetters[bits % 62];
  *at = '\0';
  return true;
}

}  // namespace os
