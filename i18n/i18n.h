// The language of the programs' messages: English, or Japanese from the
// catalogue that the build makes of po/ja.po and puts into the program.
//
// A message is marked in the source as Tr("English words"), which gives its
// words in the language chosen for this run, or TrNoop("...") where only
// the mark is wanted and Tr is applied later to the pointer. Placeholders
// are {1} to {9}: a translation may put them in any order, and the second
// form of Tr fills them in. The English text is the key of the catalogue,
// so a message that is changed is a new message.

#ifndef I18N_I18N_H_
#define I18N_I18N_H_

#include <cstddef>
#include <string>
#include <vector>

namespace i18n {

enum class Language { kEnglish, kJapanese };

// The locale variables of the environment, each null when it is not set.
struct LocaleVariables {
  const char* language = nullptr;    // LANGUAGE: a list such as "ja:en"
  const char* lcAll = nullptr;       // LC_ALL
  const char* lcMessages = nullptr;  // LC_MESSAGES
  const char* lcCtype = nullptr;     // LC_CTYPE
  const char* lang = nullptr;        // LANG
};

// The language that |variables| choose, in the order of precedence of the
// C library's locale and of gettext. The locale of messages is the first
// of LC_ALL, LC_MESSAGES and LANG that is set and not empty, and
// |systemLocale| when none is. When that locale is C or POSIX (with or
// without a codeset, as in "C.UTF-8") the language is English and LANGUAGE
// is not looked at; otherwise LANGUAGE, when set, names the languages to
// try in order, and else the locale itself names one. The first that is
// Japanese or English is taken, English when none is.
//
// Japanese is chosen only where it can be written as UTF-8: the locale of
// characters (the first of LC_ALL, LC_CTYPE and LANG, else |systemLocale|)
// names the codeset UTF-8, or names none and |systemIsUtf8| says that the
// system's locale of that name uses UTF-8. A Japanese locale of another
// codeset (ja_JP.eucJP, ja_JP.SJIS) gets English, as C does.
Language ChooseLanguage(const LocaleVariables& variables, const char* systemLocale,
                        bool (*systemIsUtf8)());

// The language of this run, chosen from the environment at the first call
// and kept.
Language CurrentLanguage();

// The words of |english| in |language|: the catalogue's translation, or
// |english| itself when the language is English or the catalogue has none.
const char* Lookup(Language language, const char* english);

// Marks |english| for the catalogue and gives its words in this run's
// language.
const char* Tr(const char* english);

// The same with its placeholders {1} to {9} replaced by |args|, the first
// for {1}. A placeholder without its argument stays as it is.
std::string Tr(const char* english, const std::vector<std::string>& args);

// Marks |english| for the catalogue and gives it unchanged, for a table or
// a result that Tr is applied to where it is shown.
constexpr const char* TrNoop(const char* english) { return english; }

// |pattern| with each {N} replaced by |args|[N - 1].
std::string Format(const char* pattern, const std::vector<std::string>& args);

// One message of the catalogue: the English words and their translation.
struct CatalogueEntry {
  const char* english;
  const char* translated;
};

// The Japanese catalogue, which the build makes from po/ja.po: its entries
// sorted by the bytes of their English words.
extern const CatalogueEntry kJapaneseCatalogue[];
extern const size_t kJapaneseCatalogueSize;

}  // namespace i18n

#endif  // I18N_I18N_H_
