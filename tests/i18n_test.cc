// The language of the messages: the choice by the locale variables, the
// catalogue built into the programs, and d88cut run under a Japanese and
// under the C locale, whose stdout, files and statuses must not differ.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "i18n/i18n.h"
#include "tests/support/d88_test_image.h"
#include "tests/support/run_program.h"

namespace {

using d88test::DiskSpec;
using d88test::RunResult;
using d88test::TempDir;
using i18n::Language;

bool Utf8() { return true; }
bool NotUtf8() { return false; }

TEST(I18nTest, LanguageFollowsTheLocaleVariables) {
  const Language en = Language::kEnglish;
  const Language ja = Language::kJapanese;
  struct Case {
    const char* name;
    i18n::LocaleVariables variables;  // language, LC_ALL, LC_MESSAGES, LC_CTYPE, LANG
    const char* system;
    bool systemUtf8;
    Language expected;
  };
  const Case cases[] = {
      {"nothing set", {}, "C", true, en},
      {"LANG", {nullptr, nullptr, nullptr, nullptr, "ja_JP.UTF-8"}, "C", false, ja},
      {"codeset spelt utf8", {nullptr, nullptr, nullptr, nullptr, "ja_JP.utf8"}, "C", false, ja},
      {"no region", {nullptr, nullptr, nullptr, nullptr, "ja.UTF-8"}, "C", false, ja},
      {"modifier", {nullptr, nullptr, nullptr, nullptr, "ja_JP.UTF-8@x"}, "C", false, ja},
      {"English", {nullptr, nullptr, nullptr, nullptr, "en_US.UTF-8"}, "C", true, en},
      {"no catalogue", {nullptr, nullptr, nullptr, nullptr, "de_DE.UTF-8"}, "C", true, en},
      {"POSIX", {nullptr, nullptr, nullptr, nullptr, "POSIX"}, "C", true, en},
      {"LC_ALL over LANG", {nullptr, "ja_JP.UTF-8", nullptr, nullptr, "C"}, "C", false, ja},
      {"LC_ALL=C over LANG", {nullptr, "C", nullptr, nullptr, "ja_JP.UTF-8"}, "C", true, en},
      {"LC_ALL=C.UTF-8", {nullptr, "C.UTF-8", nullptr, nullptr, "ja_JP.UTF-8"}, "C", true, en},
      {"empty LC_ALL is unset", {nullptr, "", nullptr, nullptr, "ja_JP.UTF-8"}, "C", false, ja},
      {"LC_MESSAGES over LANG",
       {nullptr, nullptr, "ja_JP.UTF-8", nullptr, "en_US.UTF-8"},
       "C",
       false,
       ja},
      {"LC_MESSAGES English",
       {nullptr, nullptr, "en_US.UTF-8", nullptr, "ja_JP.UTF-8"},
       "C",
       false,
       en},
      {"LANGUAGE over the locale",
       {"ja", nullptr, nullptr, nullptr, "en_US.UTF-8"},
       "C",
       false,
       ja},
      {"LANGUAGE's first known",
       {"fr:ja_JP", nullptr, nullptr, nullptr, "en_US.UTF-8"},
       "C",
       false,
       ja},
      {"LANGUAGE English first",
       {"en:ja", nullptr, nullptr, nullptr, "ja_JP.UTF-8"},
       "C",
       false,
       en},
      {"LANGUAGE of no catalogue",
       {"fr:de", nullptr, nullptr, nullptr, "ja_JP.UTF-8"},
       "C",
       false,
       en},
      {"empty LANGUAGE is unset", {"", nullptr, nullptr, nullptr, "ja_JP.UTF-8"}, "C", false, ja},
      {"LANGUAGE under LC_ALL=C", {"ja", "C", nullptr, nullptr, nullptr}, "C", true, en},
      {"LANGUAGE under C.UTF-8", {"ja", nullptr, nullptr, nullptr, "C.UTF-8"}, "C", true, en},
      {"LANGUAGE alone", {"ja", nullptr, nullptr, nullptr, nullptr}, "C", true, en},
      {"EUC-JP", {nullptr, nullptr, nullptr, nullptr, "ja_JP.eucJP"}, "C", true, en},
      {"Shift_JIS", {nullptr, nullptr, nullptr, nullptr, "ja_JP.SJIS"}, "C", true, en},
      {"no codeset, system UTF-8", {nullptr, nullptr, nullptr, nullptr, "ja_JP"}, "C", true, ja},
      {"no codeset, system EUC-JP", {nullptr, nullptr, nullptr, nullptr, "ja_JP"}, "C", false, en},
      {"characters of LC_CTYPE",
       {nullptr, nullptr, "ja_JP.UTF-8", "ja_JP.eucJP", "ja_JP.UTF-8"},
       "C",
       true,
       en},
      {"characters of LC_ALL over LC_CTYPE",
       {nullptr, "ja_JP.UTF-8", nullptr, "C", nullptr},
       "C",
       false,
       ja},
      {"characters of the C locale",
       {nullptr, nullptr, "ja_JP.UTF-8", nullptr, nullptr},
       "C",
       true,
       en},
      // Windows: the user's interface language where nothing is set.
      {"Japanese interface", {}, "ja", true, ja},
      {"English interface", {}, "en", true, en},
      {"Japanese interface, LANG=C", {nullptr, nullptr, nullptr, nullptr, "C"}, "ja", true, en},
      {"English interface, LANG",
       {nullptr, nullptr, nullptr, nullptr, "ja_JP.UTF-8"},
       "en",
       true,
       ja},
      {"English interface, LANGUAGE", {"ja", nullptr, nullptr, nullptr, nullptr}, "en", true, ja},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(i18n::ChooseLanguage(c.variables, c.system, c.systemUtf8 ? Utf8 : NotUtf8),
              c.expected)
        << c.name;
  }
}

TEST(I18nTest, CatalogueIsSortedAndFound) {
  ASSERT_GT(i18n::kJapaneseCatalogueSize, 0u);
  for (size_t i = 0; i < i18n::kJapaneseCatalogueSize; ++i) {
    const i18n::CatalogueEntry& entry = i18n::kJapaneseCatalogue[i];
    SCOPED_TRACE(entry.english);
    if (i > 0) {
      EXPECT_LT(std::strcmp(i18n::kJapaneseCatalogue[i - 1].english, entry.english), 0);
    }
    EXPECT_STRNE(entry.translated, entry.english);
    EXPECT_EQ(i18n::Lookup(Language::kJapanese, entry.english), entry.translated);
    EXPECT_EQ(i18n::Lookup(Language::kEnglish, entry.english), entry.english);
  }
  const char* unknown = "no such message";
  EXPECT_EQ(i18n::Lookup(Language::kJapanese, unknown), unknown);
  EXPECT_STREQ(i18n::Lookup(Language::kJapanese, "track {1} is absent"),
               "トラック {1} は存在しません");
}

TEST(I18nTest, FormatFillsPlaceholdersInAnyOrder) {
  struct Case {
    const char* pattern;
    std::vector<std::string> args;
    const char* expected;
  };
  const Case cases[] = {
      {"{1}: only {2} of {3}", {"BIOS", "0", "4088"}, "BIOS: only 0 of 4088"},
      {"{1}: {3} バイト中 {2} バイト", {"BIOS", "0", "4088"}, "BIOS: 4088 バイト中 0 バイト"},
      {"{2}{1}{2}", {"a", "b"}, "bab"},
      // An argument is put in as it is, braces and all.
      {"{1} and {2}", {"{2}", "x"}, "{2} and x"},
      // No argument for {3}; braces that are no placeholder.
      {"{1} {3} {0} {a} {", {"x"}, "x {3} {0} {a} {"},
      {"no placeholder", {}, "no placeholder"},
  };
  for (const Case& c : cases) {
    const std::string text = i18n::Format(c.pattern, c.args);
    EXPECT_EQ(text, c.expected) << c.pattern;
  }
}

// Sets the environment variable |name| to |value| for the programs that a
// test runs; null unsets it.
void SetVariable(const char* name, const char* value) {
#ifdef _WIN32
  _putenv_s(name, value != nullptr ? value : "");
#else
  if (value != nullptr) {
    setenv(name, value, 1);
  } else {
    unsetenv(name);
  }
#endif
}

// The programs that the tests run speak English unless a test names
// another locale, whatever the locale of the one who runs the tests: every
// test of this binary expects their English words.
class EnglishByDefault : public ::testing::Environment {
 public:
  void SetUp() override {
    SetVariable("LC_ALL", "C.UTF-8");
    SetVariable("LANGUAGE", nullptr);
  }
};
const ::testing::Environment* const kEnglishByDefault =
    ::testing::AddGlobalTestEnvironment(new EnglishByDefault);

// A run of |program| under LC_ALL=|locale|, with what it left in its
// directory. The programs choose by the name of the locale, so the run
// needs no locale installed.
struct LocaleRun {
  RunResult result;
  std::map<std::string, std::vector<uint8_t>> files;
};

LocaleRun RunIn(const char* program, const char* locale, const std::vector<std::string>& args,
                const std::function<void(const TempDir&)>& prepare) {
  SetVariable("LC_ALL", locale);
  TempDir cwd;
  prepare(cwd);
  std::vector<std::string> argv = {program};
  argv.insert(argv.end(), args.begin(), args.end());
  LocaleRun run;
  run.result = d88test::RunProgram(argv, cwd.path());
  SetVariable("LC_ALL", "C.UTF-8");
  for (const std::string& name : cwd.List()) {
    run.files[name] = std::filesystem::is_regular_file(std::filesystem::u8path(cwd.File(name)))
                          ? d88test::ReadFile(cwd.File(name))
                          : std::vector<uint8_t>{'d', 'i', 'r'};
  }
  return run;
}

// Under a Japanese locale d88cut tells its errors in Japanese; its progress
// lines, its files, its exit status and the Shift_JIS line of a failed open
// are those of the C locale, byte for byte.
TEST(I18nTest, D88cutSpeaksJapaneseAndCutsTheSame) {
  TempDir images;
  const auto write = [&](const char* name, const std::vector<uint8_t>& bytes) {
    EXPECT_TRUE(d88test::WriteFile(images.File(name), bytes));
    return images.File(name);
  };
  DiskSpec missing = d88test::SampleDisk();
  auto& track140 = missing.tracks[140].sectors;
  track140.erase(track140.begin() + 16);  // R 17
  std::vector<uint8_t> cutOff = d88test::BuildDisk(d88test::SampleDisk());
  cutOff.resize(688 + 100 * 18 * 272 + 5);
  DiskSpec shortSector = d88test::SampleDisk();
  d88test::SectorSpec& s = shortSector.tracks[18].sectors[4];  // R 5
  s.defaultData = false;
  s.data.assign(100, 0xEE);
  const std::string sample = write("sample.d88", d88test::BuildDisk(d88test::SampleDisk()));
  const std::string empty = write("empty.d88", {});
  const std::string absentSector = write("missing.d88", d88test::BuildDisk(missing));
  const std::string truncated = write("cut.d88", cutOff);
  const std::string shortData = write("short.d88", d88test::BuildDisk(shortSector));
  const auto nothing = [](const TempDir&) {};
  const auto directoryBios = [](const TempDir& dir) {
    std::filesystem::create_directory(std::filesystem::u8path(dir.File("BIOS")));
  };
  const char kShiftJisOpenFailure[] =
      "\x83\x74\x83\x40\x83\x43\x83\x8B\x82\xF0\x83\x49\x81\x5B\x83\x76\x83\x93"
      "\x82\xC5\x82\xAB\x82\xDC\x82\xB9\x82\xF1\x2E\x0A";
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::function<void(const TempDir&)> prepare;
    std::string japanese;  // standard error under ja_JP.UTF-8
  };
  const Case cases[] = {
      {"no argument", {}, nothing, "使い方: " + d88test::NativePath(D88CUT_PATH) + " [d88file]\n"},
      {"missing file", {images.File("none.d88")}, nothing, kShiftJisOpenFailure},
      {"empty file", {empty}, nothing, empty + ": ディスクイメージが見つかりません\n"},
      {"whole image", {sample}, nothing, ""},
      {"sector missing",
       {absentSector},
       nothing,
       "ADPCM: 65500 バイト中 65280 バイトしか読めませんでした: トラック 140 にセクタ C70 H0 "
       "R17 N1 がありません\n"},
      {"cut off",
       {truncated},
       nothing,
       "ADPCM: 65500 バイト中 44800 バイトしか読めませんでした: トラック 100 より前でファイル"
       "が終わっています\n"},
      {"short sector",
       {shortData},
       nothing,
       "CSM: 3308 バイト中 1018 バイトしか読めませんでした: トラック 18 のセクタ C9 H0 R5 N1 "
       "は 100 バイトしかなく、256 バイトに足りません\n"},
      {"directory in the way",
       {sample},
       directoryBios,
       "BIOS: ファイルを書き込めません: 通常のファイルではありません\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const LocaleRun english = RunIn(D88CUT_PATH, "C.UTF-8", c.args, c.prepare);
    const LocaleRun japanese = RunIn(D88CUT_PATH, "ja_JP.UTF-8", c.args, c.prepare);
    // A Japanese locale that does not write UTF-8 gets English.
    const LocaleRun eucJp = RunIn(D88CUT_PATH, "ja_JP.eucJP", c.args, c.prepare);
    EXPECT_EQ(eucJp.result.err, english.result.err);
    EXPECT_EQ(japanese.result.err, c.japanese);
    EXPECT_EQ(japanese.result.status, english.result.status);
    EXPECT_EQ(japanese.result.out, english.result.out);
    EXPECT_TRUE(japanese.files == english.files);
    // The English words are another text wherever a message is translated.
    EXPECT_EQ(japanese.result.err == english.result.err,
              c.japanese.empty() || c.japanese == kShiftJisOpenFailure);
  }
}

// --help is for people and follows the language, on standard output;
// --version does not. A file that holds no disk gets the twenty reasons and
// a last line in Japanese, and cuts and exits as in English; --files
// refuses it in Japanese.
TEST(I18nTest, D88cutHelpAndLastLineInJapanese) {
  const auto nothing = [](const TempDir&) {};
  const LocaleRun help = RunIn(D88CUT_PATH, "ja_JP.UTF-8", {"--help"}, nothing);
  const LocaleRun englishHelp = RunIn(D88CUT_PATH, "C.UTF-8", {"--help"}, nothing);
  EXPECT_EQ(help.result.status, 0);
  EXPECT_EQ(help.result.err, "");
  const std::string usage = "使い方: " + d88test::NativePath(D88CUT_PATH) + " [d88file]\n";
  EXPECT_EQ(help.result.out.compare(0, usage.size(), usage), 0) << help.result.out;
  EXPECT_NE(help.result.out.find("\n  -h, --help         このヘルプを表示して終了します\n"),
            std::string::npos)
      << help.result.out;
  EXPECT_EQ(d88test::CountOf(help.result.out, "\n"),
            d88test::CountOf(englishHelp.result.out, "\n"));

  const LocaleRun version = RunIn(D88CUT_PATH, "ja_JP.UTF-8", {"--version"}, nothing);
  const LocaleRun englishVersion = RunIn(D88CUT_PATH, "C.UTF-8", {"--version"}, nothing);
  EXPECT_EQ(version.result.status, 0);
  EXPECT_EQ(version.result.out, englishVersion.result.out);

  TempDir images;
  const std::string noise = images.File("noise.bin");
  ASSERT_TRUE(d88test::WriteFile(noise, d88test::NoiseBytes(5120)));
  const LocaleRun japanese = RunIn(D88CUT_PATH, "ja_JP.UTF-8", {noise}, nothing);
  const LocaleRun english = RunIn(D88CUT_PATH, "C.UTF-8", {noise}, nothing);
  EXPECT_EQ(japanese.result.status, english.result.status);
  EXPECT_EQ(japanese.result.out, english.result.out);
  EXPECT_TRUE(japanese.files == english.files);
  EXPECT_EQ(d88test::CountOf(japanese.result.err, "バイトしか読めませんでした: "), 20u);
  const std::string last = noise +
                           ": 20 個のファイルはどれも読めませんでした（イメージの内容は d88info " +
                           noise + " で表示できます）\n";
  ASSERT_GE(japanese.result.err.size(), last.size());
  EXPECT_EQ(japanese.result.err.substr(japanese.result.err.size() - last.size()), last);

  // --files on it: the refusal and its reasons in Japanese, the same status.
  const LocaleRun files = RunIn(D88CUT_PATH, "ja_JP.UTF-8", {"--files", noise}, nothing);
  const LocaleRun englishFiles = RunIn(D88CUT_PATH, "C.UTF-8", {"--files", noise}, nothing);
  const std::string refusal = noise + ": no file system recognised: ";
  ASSERT_EQ(englishFiles.result.err.compare(0, refusal.size(), refusal), 0);
  const std::string reason = "必要なトラックに同じサイズのセクタがありません";
  EXPECT_EQ(files.result.err, noise + ": ファイルシステムを認識できません: FAT12: " + reason +
                                  "；N88-BASIC: " + reason + "；Hu-BASIC: " + reason +
                                  "；F-BASIC: " + reason + "\n");
  EXPECT_EQ(files.result.status, englishFiles.result.status);
  EXPECT_EQ(files.result.out, englishFiles.result.out);
}

// d88info under a Japanese locale: its usage errors, refusals, --help and
// text report in Japanese; its JSON, --raw bytes, --version and statuses
// those of the C locale, byte for byte.
TEST(I18nTest, D88infoSpeaksJapaneseAndWritesTheSameData) {
  TempDir images;
  const auto write = [&](const char* name, const std::vector<uint8_t>& bytes) {
    EXPECT_TRUE(d88test::WriteFile(images.File(name), bytes));
    return images.File(name);
  };
  const std::string sample = write("sample.d88", d88test::BuildDisk(d88test::SampleDisk()));
  const std::string hostile = write("chained.d88", d88test::ChainedHeadersImage());
  const std::string noise = write("noise.bin", d88test::NoiseBytes(5120));
  std::vector<uint8_t> cut = d88test::BuildDisk(d88test::SampleDisk());
  cut.resize(500000);  // inside track 101
  const std::string truncated = write("truncated.d88", cut);
  const auto nothing = [](const TempDir&) {};
  const std::string tryHelp = "詳しくは 'd88info --help' を実行してください。\n";
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string out;  // in standard output under ja_JP.UTF-8; "" for the C locale's bytes
    std::string err;  // standard error under ja_JP.UTF-8; "" for the C locale's bytes
  };
  const Case cases[] = {
      {"help", {"--help"}, "  -h, --help                 このヘルプを表示して終了します\n", ""},
      {"version", {"--version"}, "", ""},
      {"unknown option",
       {"--bogus"},
       "",
       "d88info: 認識できないオプションです: '--bogus'\n" + tryHelp},
      {"bad track",
       {"--track", "x", sample},
       "",
       "d88info: --track にはトラック番号 0～163 を指定します（'x' は指定できません）\n" + tryHelp},
      {"conflict",
       {"--svg", "--json", sample},
       "",
       "d88info: --svg は図を描きます: --json とは併用できません\n" + tryHelp},
      {"no image", {}, "", "d88info: ディスクイメージが指定されていません\n" + tryHelp},
      {"missing disk",
       {"--disk", "3", sample},
       "",
       "d88info: " + sample +
           ": ディスク 3 はありません: ファイルにはディスクが 1 個しかありません\n"},
      {"report", {sample}, "ディスク 0: 存在するトラックは 160 個です\n", ""},
      {"track",
       {"--track", "0", sample},
       "\n  セクタ    C    H    R    N   個数     密度     削除    状態  サイズ  オフセット  "
       "状態の意味\n       1    0    0    1    1     18     0x00     0x00    0x00    256  "
       "0x000002c0  正常\n",
       ""},
      {"absent track",
       {"--track", "163", sample},
       "トラック 163: 存在しないトラック",
       "d88info: " + sample + ": トラック 163 はありません\n"},
      {"hostile",
       {hostile},
       "\n警告: ディスク 0、トラック 0: …このトラックには同様の警告がほかに 1021 件あります\n",
       ""},
      {"not D88", {noise}, noise + " は D88 イメージではないようです: 最初のディスクヘッダの", ""},
      {"files of no file system",
       {"--files", sample},
       "ディスク 0: ファイルシステムを認識できません（FAT12: ブートレコードも ID "
       "も目印もありません；",
       ""},
      {"json", {"--json", sample}, "", ""},
      {"json of the hostile image", {"--json", hostile}, "", ""},
      {"json of no D88 image", {"--json", noise}, "", ""},
      {"files as JSON", {"--files", "--json", sample}, "", ""},
      {"raw disk", {"--raw", sample}, "", ""},
      {"raw track", {"--raw", "--track", "5", hostile}, "", ""},
      {"raw track cut short",
       {"--raw", "--track", "101", truncated},
       "",
       "d88info: 警告: ディスク 0 のトラック 101: "
       "トラックの途中でファイルが終わっています。4608 バイト中 4528 バイトがあります\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const LocaleRun english = RunIn(D88INFO_PATH, "C.UTF-8", c.args, nothing);
    const LocaleRun japanese = RunIn(D88INFO_PATH, "ja_JP.UTF-8", c.args, nothing);
    EXPECT_EQ(japanese.result.status, english.result.status);
    if (c.out.empty()) {
      EXPECT_EQ(japanese.result.out, english.result.out);
    } else {
      EXPECT_NE(japanese.result.out.find(c.out), std::string::npos) << japanese.result.out;
      EXPECT_EQ(d88test::CountOf(japanese.result.out, "\n"),
                d88test::CountOf(english.result.out, "\n"));
    }
    EXPECT_EQ(japanese.result.err, c.err.empty() ? english.result.err : c.err);
  }
}

#ifndef _WIN32
// On a terminal whose locale is Japanese and UTF-8 the words are its UTF-8.
TEST(I18nTest, D88cutSpeaksJapaneseOnATerminal) {
  const RunResult run = d88test::RunInTerminal({D88CUT_PATH}, "ja_JP.UTF-8");
  if (run.status == d88test::kNoTerminal) GTEST_SKIP() << "no terminal to be had";
  EXPECT_EQ(run.status, 1);
  // The terminal turns the newline into CR LF.
  EXPECT_EQ(run.out, std::string("使い方: ") + D88CUT_PATH + " [d88file]\r\n");
}
#endif

}  // namespace
