#include "i18n/i18n.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "os/os.h"

namespace i18n {

namespace {

// The first of |names| that is set and not empty, else |fallback|.
const char* FirstSet(std::initializer_list<const char*> names, const char* fallback) {
  for (const char* name : names) {
    if (name != nullptr && name[0] != '\0') return name;
  }
  return fallback;
}

// The language part of a locale name or a LANGUAGE entry ("ja" of
// "ja_JP.UTF-8@x"), or the whole name ("C", "POSIX") when it has no
// other parts.
std::string LanguageOf(const char* name, size_t length) {
  size_t end = 0;
  while (end < length && name[end] != '_' && name[end] != '.' && name[end] != '@') ++end;
  return std::string(name, end);
}

bool IsCLocale(const char* name) {
  const std::string language = LanguageOf(name, std::strlen(name));
  return language == "C" || language == "POSIX";
}

// Whether the locale |name| writes UTF-8: by the codeset it names
// ("UTF-8", "utf8" and the like), or by the system's word when it names
// none. The C locale without a codeset is ASCII.
bool WritesUtf8(const char* name, bool (*systemIsUtf8)()) {
  const char* dot = std::strchr(name, '.');
  if (dot == nullptr) return IsCLocale(name) ? false : systemIsUtf8();
  std::string codeset;
  for (const char* c = dot + 1; *c != '\0' && *c != '@'; ++c) {
    if (*c == '-' || *c == '_') continue;
    codeset += static_cast<char>(std::tolower(static_cast<unsigned char>(*c)));
  }
  return codeset == "utf8";
}

bool EnglishBefore(const CatalogueEntry& entry, const char* english) {
  return std::strcmp(entry.english, english) < 0;
}

}  // namespace

Language ChooseLanguage(const LocaleVariables& variables, const char* systemLocale,
                        bool (*systemIsUtf8)()) {
  const char* messages =
      FirstSet({variables.lcAll, variables.lcMessages, variables.lang}, systemLocale);
  if (IsCLocale(messages)) return Language::kEnglish;
  const char* wanted = FirstSet({variables.language}, messages);
  Language chosen = Language::kEnglish;
  for (const char* entry = wanted; *entry != '\0';) {
    const size_t length = std::strcspn(entry, ":");
    const std::string language = LanguageOf(entry, length);
    if (language == "ja") {
      chosen = Language::kJapanese;
      break;
    }
    if (language == "en" || language == "C" || language == "POSIX") break;
    entry += length;
    if (*entry == ':') ++entry;
  }
  if (chosen == Language::kJapanese) {
    const char* characters =
        FirstSet({variables.lcAll, variables.lcCtype, variables.lang}, systemLocale);
    if (!WritesUtf8(characters, systemIsUtf8)) chosen = Language::kEnglish;
  }
  return chosen;
}

Language CurrentLanguage() {
  static const Language language = [] {
    LocaleVariables variables;
    variables.language = std::getenv("LANGUAGE");
    variables.lcAll = std::getenv("LC_ALL");
    variables.lcMessages = std::getenv("LC_MESSAGES");
    variables.lcCtype = std::getenv("LC_CTYPE");
    variables.lang = std::getenv("LANG");
    return ChooseLanguage(variables, os::SystemLocale(), os::SystemLocaleIsUtf8);
  }();
  return language;
}

const char* Lookup(Language language, const char* english) {
  if (language != Language::kJapanese) return english;
  // A report looks up the same few messages on every line: the entry last
  // found for an address is kept, in a slot that the address chooses, and
  // taken again when its words are still those looked up.
  static const CatalogueEntry* answers[256];
  const CatalogueEntry*& answer = answers[(reinterpret_cast<uintptr_t>(english) >> 3) % 256];
  if (answer != nullptr && std::strcmp(answer->english, english) == 0) return answer->translated;
  const CatalogueEntry* end = kJapaneseCatalogue + kJapaneseCatalogueSize;
  const CatalogueEntry* found = std::lower_bound(kJapaneseCatalogue, end, english, EnglishBefore);
  if (found == end || std::strcmp(found->english, english) != 0) return english;
  answer = found;
  return found->translated;
}

const char* Tr(const char* english) { return Lookup(CurrentLanguage(), english); }

std::string Tr(const char* english, const std::vector<std::string>& args) {
  return Format(Tr(english), args);
}

std::string Format(const char* pattern, const std::vector<std::string>& args) {
  std::string text;
  const char* plain = pattern;  // the start of the words not yet copied
  for (const char* c = pattern; *c != '\0'; ++c) {
    const bool placeholder = c[0] == '{' && c[1] >= '1' && c[1] <= '9' && c[2] == '}';
    const size_t index = placeholder ? static_cast<size_t>(c[1] - '1') : 0;
    if (placeholder && index < args.size()) {
      text.append(plain, c).append(args[index]);
      c += 2;
      plain = c + 1;
    }
  }
  return text.append(plain);
}

}  // namespace i18n
