// d88cut run as a user runs it: through its real binary, in a fresh
// directory, with standard output and standard error read through pipes.
#ifndef _WIN32
#include <pwd.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#else
#include <windows.h>
#endif

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/cut_table.h"
#include "tests/support/d88_test_image.h"
#include "tests/support/run_program.h"

namespace {

using d88test::DiskSpec;
using d88test::ExpectedCut;
using d88test::kCuts;
using d88test::ProgressLines;
using d88test::ReadFile;
using d88test::RunProgram;
using d88test::RunResult;
using d88test::SectorData;
using d88test::TempDir;

std::filesystem::path Path(const std::string& utf8) { return std::filesystem::u8path(utf8); }

const char kShiftJisOpenFailure[] =
    "\x83\x74\x83\x40\x83\x43\x83\x8B\x82\xF0\x83\x49\x81\x5B\x83\x76\x83\x93"
    "\x82\xC5\x82\xAB\x82\xDC\x82\xB9\x82\xF1\x2E\x0A";

RunResult RunD88cut(const std::vector<std::string>& args, const TempDir& cwd) {
  std::vector<std::string> argv = {D88CUT_PATH};
  argv.insert(argv.end(), args.begin(), args.end());
  return RunProgram(argv, cwd.path());
}

std::string WriteImage(const TempDir& dir, const std::vector<uint8_t>& bytes) {
  std::string path = dir.File("disk.d88");
  EXPECT_TRUE(d88test::WriteFile(path, bytes));
  return path;
}

void RemoveSector(DiskSpec* disk, int track, int record) {
  for (d88test::TrackSpec& t : disk->tracks) {
    if (t.index != track) continue;
    auto& sectors = t.sectors;
    sectors.erase(std::remove_if(sectors.begin(), sectors.end(),
                                 [&](const d88test::SectorSpec& s) { return s.r == record; }),
                  sectors.end());
  }
}

TEST(D88cutTest, RejectsBadCommandLinesAndUnreadableFiles) {
  TempDir images;
  const std::string empty = images.File("empty.d88");
  const std::string short687 = images.File("short.d88");
  ASSERT_TRUE(d88test::WriteFile(empty, {}));
  ASSERT_TRUE(d88test::WriteFile(short687, std::vector<uint8_t>(687, 0)));
  const std::string usage = "Usage: " + d88test::NativePath(D88CUT_PATH) + " [d88file]\n";
  const std::string help =
      usage + "Cuts twenty fixed files out of the first disk of a D88 floppy-disk image\n";
  const std::string version = std::string("d88cut (d88cut) ") + D88_VERSION +
                              "\n"
                              "Copyright (C) 2026 the d88cut authors\n"
                              "License MIT: <https://opensource.org/licenses/MIT>\n"
                              "This is free software: you are free to change and redistribute "
                              "it.\n"
                              "There is NO WARRANTY, to the extent permitted by law.\n";
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string err;
  };
  const Case cases[] = {
      {"no argument", {}, usage},
      {"two arguments", {empty, short687}, usage},
      {"--help and a name", {"--help", empty}, usage},
      {"-- alone", {"--"}, usage},
      {"-- and two names", {"--", empty, short687}, usage},
      // After --, and but for the four words, a name is the image.
      {"-- and a missing file named --help", {"--", "--help"}, kShiftJisOpenFailure},
      {"-- and a file", {"--", short687}, short687 + ": no disk image found\n"},
      {"a missing file named -x.d88", {"-x.d88"}, kShiftJisOpenFailure},
      {"a missing file named -", {"-"}, kShiftJisOpenFailure},
      {"a missing file named --he", {"--he"}, kShiftJisOpenFailure},
      {"missing file", {images.File("missing.d88")}, kShiftJisOpenFailure},
#ifdef _WIN32
      // Windows opens no directory as a file.
      {"a directory", {images.path()}, kShiftJisOpenFailure},
#else
      {"a directory", {images.path()}, images.path() + ": no disk image found\n"},
#endif
      {"empty file", {empty}, empty + ": no disk image found\n"},
      {"687 bytes", {short687}, short687 + ": no disk image found\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir cwd;
    const RunResult run = RunD88cut(c.args, cwd);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, c.err);
    EXPECT_TRUE(cwd.List().empty());
  }
  EXPECT_EQ(std::string(kShiftJisOpenFailure).size(), 30u);
  // The help and the version, on standard output with status 0.
  const std::pair<const char*, std::string> shown[] = {
      {"--help", help}, {"-h", help}, {"--version", version}, {"-V", version}};
  for (const auto& [option, out] : shown) {
    SCOPED_TRACE(option);
    TempDir cwd;
    const RunResult run = RunD88cut({option}, cwd);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out.compare(0, out.size(), out), 0) << run.out;
    EXPECT_EQ(run.err, "");
    EXPECT_TRUE(cwd.List().empty());
  }
}

// An image of any name is cut: after "--" one that looks like an option
// too, and without it one that begins with "-" but is none of the four.
TEST(D88cutTest, CutsAnImageOfAnyName) {
  const std::vector<uint8_t> sample = d88test::BuildDisk(d88test::SampleDisk());
  struct Case {
    std::string name;
    std::vector<std::string> args;
  };
  const Case cases[] = {
      {"--help", {"--", "--help"}}, {"-V", {"--", "-V"}}, {"--", {"--", "--"}},
      {"-x.d88", {"-x.d88"}},       {"-", {"-"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir cwd;
    ASSERT_TRUE(d88test::WriteFile(cwd.File(c.name), sample));
    const RunResult run = RunD88cut(c.args, cwd);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, ProgressLines());
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(cwd.List().size(), 21u);
  }
}

// The usage line shows the name the program was started under, escaped as
// every name in a message is: an ordinary name as it is.
TEST(D88cutTest, UsageLineShowsTheProgramNameEscaped) {
  TempDir dir;
  struct Case {
    std::string name;   // of a copy of the program
    std::string shown;  // in the usage line
  };
  const std::vector<Case> cases = {
      {"d88cut-copy", "d88cut-copy"},
      {"\xE5\x88\x87\xE3\x82\x8B", "\xE5\x88\x87\xE3\x82\x8B"},  // 切る
#ifndef _WIN32
      // Windows names hold no control character.
      {"d88\x1B"
       "cut",
       "d88\\x1B"
       "cut"},
      {"n\nl\x1B[31m", "n\\x0Al\\x1B[31m"},
      {"\x82\xA0", "\\x82\\xA0"},  // Shift_JIS
#endif
  };
#ifdef _WIN32
  const std::string suffix = ".exe";
#else
  const std::string suffix;
#endif
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    const std::string program = dir.File(c.name + suffix);
    ASSERT_TRUE(std::filesystem::copy_file(Path(d88test::NativePath(D88CUT_PATH)), Path(program)));
    const RunResult run = RunProgram({program, "a.d88", "b.d88"}, dir.path());
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err,
              "Usage: " + d88test::NativePath(dir.File(c.shown + suffix)) + " [d88file]\n");
  }
}

// On a terminal that shows UTF-8 the open failure is written in UTF-8, so
// that a person can read it; elsewhere it stays Shift_JIS.
// The table of the twenty files in man d88cut, row by row, is the cut list
// that the tests check the files against: the manual cannot drift from
// the cuts.
TEST(D88cutTest, ManPageTableIsTheCutList) {
  const std::vector<uint8_t> bytes = ReadFile(D88CUT_MAN);
  const std::string page(bytes.begin(), bytes.end());
  const size_t start = page.find("\n.TS\n");
  const size_t end = page.find("\n.TE\n", start);
  ASSERT_NE(start, std::string::npos) << D88CUT_MAN;
  ASSERT_NE(end, std::string::npos);
  // Rows after the header line and its rule "_": NAME;TRACK;C;H;R;N;SKIP;LENGTH.
  const std::string table = page.substr(start + 1, end - start);  // each line with its "\n"
  std::vector<std::string> rows;
  const size_t rule = table.find("\n_\n");
  ASSERT_NE(rule, std::string::npos);
  for (size_t at = rule + 3; at < table.size();) {
    const size_t eol = table.find('\n', at);
    rows.push_back(table.substr(at, eol - at));
    at = eol + 1;
  }
  std::vector<std::string> expected;
  for (const ExpectedCut& cut : kCuts) {
    expected.push_back(std::string(cut.name) + ";" + std::to_string(2 * cut.c + cut.h) + ";" +
                       std::to_string(cut.c) + ";" + std::to_string(cut.h) + ";" +
                       std::to_string(cut.r) + ";1;" + std::to_string(cut.skip) + ";" +
                       std::to_string(cut.length));
  }
  EXPECT_EQ(rows, expected);
}

TEST(D88cutTest, OpenFailureOnATerminalFollowsItsLocale) {
  TempDir dir;
  const std::string missing = dir.File("missing.d88");
  const RunResult utf8 = d88test::RunInTerminal({D88CUT_PATH, missing}, "C.UTF-8");
  if (utf8.status == d88test::kNoTerminal) GTEST_SKIP() << "no terminal to be had";
  EXPECT_EQ(utf8.status, 1);
  // The terminal turns the newline into CR LF.
  EXPECT_EQ(utf8.out,
            "\xE3\x83\x95\xE3\x82\xA1\xE3\x82\xA4\xE3\x83\xAB\xE3\x82\x92\xE3\x82"
            "\xAA\xE3\x83\xBC\xE3\x83\x97\xE3\x83\xB3\xE3\x81\xA7\xE3\x81\x8D\xE3"
            "\x81\xBE\xE3\x81\x9B\xE3\x82\x93.\r\n");
  const RunResult plain = d88test::RunInTerminal({D88CUT_PATH, missing}, "C");
  EXPECT_EQ(plain.status, 1);
  EXPECT_EQ(plain.out, std::string(kShiftJisOpenFailure, 29) + "\r\n");
}

// Checks that |file| holds the cut: its length, its first bytes taken from
// the start sector past the skip and its last bytes from the end sector.
void ExpectCut(const ExpectedCut& cut, const std::vector<uint8_t>& file) {
  SCOPED_TRACE(cut.name);
  ASSERT_EQ(file.size(), static_cast<size_t>(cut.length));
  const std::vector<uint8_t> first = SectorData(cut.c, cut.h, cut.r, 1, 256);
  EXPECT_TRUE(std::equal(first.begin() + cut.skip, first.end(), file.begin()));
  const std::vector<uint8_t> last = SectorData(cut.endC, cut.endH, cut.endR, 1, 256);
  EXPECT_TRUE(std::equal(last.begin(), last.begin() + cut.endBytes, file.end() - cut.endBytes));
}

TEST(D88cutTest, CutsTheTwentyFilesAndReplacesThemOnASecondRun) {
  TempDir cwd;
  const std::string image = WriteImage(cwd, d88test::BuildDisk(d88test::SampleDisk()));
  for (int pass = 0; pass < 2; ++pass) {
    SCOPED_TRACE(pass);
    const RunResult run = RunD88cut({image}, cwd);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, ProgressLines());
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(cwd.List().size(), 21u);  // the image and twenty files
    for (const ExpectedCut& cut : kCuts) ExpectCut(cut, ReadFile(cwd.File(cut.name)));
    // Before the second run: a longer stale file and a missing one.
    ASSERT_TRUE(d88test::WriteFile(cwd.File("BIOS"), std::vector<uint8_t>(9000, 1)));
    ASSERT_TRUE(std::filesystem::remove(Path(cwd.File("MUS01"))));
  }
}

// Images that are not quite the expected disk: each cut still runs, a short
// or failed one is reported on its own line, and no file holds a byte that
// its own run did not deliver.
TEST(D88cutTest, ReportsShortAndUnwritableCuts) {
  struct Case {
    const char* name;
    std::function<void(DiskSpec*)> change;
    size_t truncateAt;  // 0: the whole image
    std::function<void(const TempDir&)> prepare;
    int status;
    std::string err;
    std::map<std::string, std::vector<uint8_t>> files;  // empty: no file
  };
  const std::vector<uint8_t> r13 = SectorData(39, 1, 13, 1, 256);
  std::vector<uint8_t> r13r14 = r13;
  const std::vector<uint8_t> r14 = SectorData(39, 1, 14, 1, 256);
  r13r14.insert(r13r14.end(), r14.begin(), r14.end());
  const std::vector<uint8_t> old = {'o', 'l', 'd'};
  const std::vector<uint8_t> csmStart = [] {
    std::vector<uint8_t> bytes;
    for (int r = 1; r <= 4; ++r) {
      const std::vector<uint8_t> s = SectorData(9, 0, r, 1, 256);
      bytes.insert(bytes.end(), s.begin(), s.end());
    }
    return std::vector<uint8_t>(bytes.begin() + 6, bytes.end());
  }();
  const auto none = [](DiskSpec*) {};
  const auto nothing = [](const TempDir&) {};
  const Case cases[] = {
      {"last sector of ADPCM missing",
       [](DiskSpec* d) { RemoveSector(d, 140, 17); },
       0,
       nothing,
       2,
       "ADPCM: only 65280 of 65500 bytes could be read: track 140 has no sector C70 H0 R17 "
       "N1\n",
       {}},
      {"first sector of BIOS missing; an earlier BIOS stays",
       [](DiskSpec* d) { RemoveSector(d, 2, 9); },
       0,
       [&](const TempDir& dir) { d88test::WriteFile(dir.File("BIOS"), old); },
       2,
       "BIOS: only 0 of 4088 bytes could be read: track 2 has no sector C1 H0 R9 N1\n",
       {{"BIOS", old}}},
      {"second sector of MUS04 missing",
       [](DiskSpec* d) { RemoveSector(d, 79, 14); },
       0,
       nothing,
       2,
       "MUS04: only 256 of 512 bytes could be read: track 79 has no sector C39 H1 R14 N1\n",
       {{"MUS04", r13}}},
      {"short sector inside CSM",
       [](DiskSpec* d) {
         d88test::SectorSpec& s = d->tracks[18].sectors[4];  // R 5
         s.defaultData = false;
         s.data.assign(100, 0xEE);
       },
       0,
       nothing,
       2,
       "CSM: only 1018 of 3308 bytes could be read: sector C9 H0 R5 N1 of track 18 holds 100 "
       "bytes, 256 wanted\n",
       {{"CSM", csmStart}}},
      {"R 13 stored twice on track 79: the first wins",
       [](DiskSpec* d) {
         d88test::SectorSpec twin = d->tracks[79].sectors[12];
         twin.defaultData = false;
         twin.data.assign(256, 0xEE);
         d->tracks[79].sectors.push_back(twin);
       },
       0,
       nothing,
       0,
       "",
       {{"MUS04", r13r14}}},
      {"image cut off after track 99",
       none,
       688 + 100 * 18 * 272 + 5,
       nothing,
       2,
       "ADPCM: only 44800 of 65500 bytes could be read: the file ends before track 100\n",
       {}},
      {"counts that never end a walk ahead of BIOS's first sector",
       [](DiskSpec* d) {
         std::vector<d88test::SectorSpec> fillers(70000);
         for (d88test::SectorSpec& filler : fillers) {
           filler.sectorCount = 1;
           filler.defaultData = false;
         }
         fillers[0].sectorCount = 2;
         auto& sectors = d->tracks[2].sectors;
         sectors.insert(sectors.begin(), fillers.begin(), fillers.end());
       },
       0,
       nothing,
       2,
       "BIOS: only 0 of 4088 bytes could be read: track 2 has no sector C1 H0 R9 N1\n",
       {}},
      {"a directory named CSM",
       none,
       0,
       [](const TempDir& dir) { std::filesystem::create_directory(Path(dir.File("CSM"))); },
       2,
       "CSM: cannot write file: not a regular file\n",
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir cwd;
    DiskSpec disk = d88test::SampleDisk();
    c.change(&disk);
    std::vector<uint8_t> bytes = d88test::BuildDisk(disk);
    if (c.truncateAt != 0) bytes.resize(c.truncateAt);
    const std::string image = WriteImage(cwd, bytes);
    c.prepare(cwd);

    const RunResult run = RunD88cut({image}, cwd);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.out, ProgressLines());
    EXPECT_EQ(run.err, c.err);
    for (const ExpectedCut& cut : kCuts) {
      const std::string path = cwd.File(cut.name);
      const auto special = c.files.find(cut.name);
      const bool named =
          c.err.compare(0, std::string(cut.name).size() + 1, std::string(cut.name) + ":") == 0;
      if (special != c.files.end()) {
        EXPECT_EQ(ReadFile(path), special->second) << cut.name;
      } else if (named) {
        if (std::filesystem::is_regular_file(Path(path))) {
          // A short cut holds the bytes of its run that were read.
          const std::vector<uint8_t> file = ReadFile(path);
          EXPECT_LT(file.size(), static_cast<size_t>(cut.length)) << cut.name;
          const std::vector<uint8_t> first = SectorData(cut.c, cut.h, cut.r, 1, 256);
          EXPECT_TRUE(std::equal(first.begin() + cut.skip, first.end(), file.begin()));
        }
      } else {
        ExpectCut(cut, ReadFile(path));
      }
    }
  }
}

}  // namespace

namespace {

#ifndef _WIN32
bool IsRegularFile(const std::string& path) {
  return std::filesystem::is_regular_file(std::filesystem::symlink_status(Path(path)));
}
#endif

// Each file is written to a temporary file and renamed over its name, so a
// file is replaced whole or left as it was; what is not a plain file of the
// cut, or is the image itself, is left alone.
TEST(D88cutTest, ReplacesEachFileWholeOrLeavesItAlone) {
  const std::vector<uint8_t> sample = d88test::BuildDisk(d88test::SampleDisk());
  const std::vector<uint8_t> old = {'o', 'l', 'd'};
  struct Case {
    const char* name;
    const char* image;  // its name in the directory of the run
    // Sets up the directory of the run and one elsewhere.
    std::function<void(const TempDir& cwd, const TempDir& elsewhere)> prepare;
    long long fileSizeLimit;
    int status;
    std::string err;
    // Checks what is left, after every cut has been checked as whole or
    // reported.
    std::function<void(const TempDir& cwd, const TempDir& elsewhere)> check;
  };
#ifndef _WIN32
  const auto noCheck = [](const TempDir&, const TempDir&) {};
  const std::string tooLarge = ": cannot write file: File too large\n";
#endif
#ifdef _WIN32
  // An earlier BIOS that another program holds open without letting it be
  // deleted: its new cut cannot take its place.
  HANDLE held = INVALID_HANDLE_VALUE;
#endif
  const Case cases[] = {
      {"the image named BIOS and a hard link FMDRV to it", "BIOS",
       [&](const TempDir& cwd, const TempDir&) {
         std::filesystem::create_hard_link(Path(cwd.File("BIOS")), Path(cwd.File("FMDRV")));
       },
       -1, 2,
       "BIOS: cannot write file: it is the image being read\n"
       "FMDRV: cannot write file: it is the image being read\n",
       [&](const TempDir& cwd, const TempDir&) { EXPECT_EQ(ReadFile(cwd.File("FMDRV")), sample); }},
#ifdef _WIN32
      {"an earlier BIOS held open", "disk.d88",
       [&](const TempDir& cwd, const TempDir&) {
         ASSERT_TRUE(d88test::WriteFile(cwd.File("BIOS"), old));
         held = CreateFileW(Path(cwd.File("BIOS")).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                            OPEN_EXISTING, 0, nullptr);
         ASSERT_NE(held, INVALID_HANDLE_VALUE);
       },
       -1, 2, "BIOS: cannot write file: " + d88test::SystemWords(ERROR_ACCESS_DENIED) + "\n",
       [&](const TempDir& cwd, const TempDir&) {
         CloseHandle(held);
         EXPECT_EQ(ReadFile(cwd.File("BIOS")), old);
       }},
#else
      {"a symlink to a file elsewhere", "disk.d88",
       [&](const TempDir& cwd, const TempDir& elsewhere) {
         ASSERT_TRUE(d88test::WriteFile(elsewhere.File("target"), old));
         ASSERT_EQ(symlink(elsewhere.File("target").c_str(), cwd.File("BIOS").c_str()), 0);
       },
       -1, 0, "",
       [&](const TempDir& cwd, const TempDir& elsewhere) {
         EXPECT_EQ(ReadFile(elsewhere.File("target")), old);
         EXPECT_TRUE(IsRegularFile(cwd.File("BIOS")));
       }},
      {"a dangling symlink", "disk.d88",
       [&](const TempDir& cwd, const TempDir& elsewhere) {
         ASSERT_EQ(symlink(elsewhere.File("nothing").c_str(), cwd.File("MUS01").c_str()), 0);
       },
       -1, 0, "",
       [&](const TempDir& cwd, const TempDir& elsewhere) {
         EXPECT_TRUE(elsewhere.List().empty());
         EXPECT_TRUE(IsRegularFile(cwd.File("MUS01")));
       }},
      {"the image named BIOS and a symlink FMDRV to it", "BIOS",
       [&](const TempDir& cwd, const TempDir&) {
         ASSERT_EQ(symlink("BIOS", cwd.File("FMDRV").c_str()), 0);
       },
       -1, 2,
       "BIOS: cannot write file: it is the image being read\n"
       "FMDRV: cannot write file: it is the image being read\n",
       [&](const TempDir& cwd, const TempDir&) { EXPECT_EQ(ReadFile(cwd.File("BIOS")), sample); }},
      {"a FIFO named CSM", "disk.d88",
       [&](const TempDir& cwd, const TempDir&) {
         ASSERT_EQ(mkfifo(cwd.File("CSM").c_str(), 0644), 0);
       },
       -1, 2, "CSM: cannot write file: not a regular file\n", noCheck},
      {"a file-size limit of 3 KiB", "disk.d88",
       [&](const TempDir& cwd, const TempDir&) {
         for (const char* name : {"BIOS", "FMDRV", "ADPCM"}) {
           ASSERT_TRUE(d88test::WriteFile(cwd.File(name), old));
         }
       },
       3072, 2,
       "BIOS" + tooLarge + "FMDRV" + tooLarge + "FMDRV2" + tooLarge + "CSM" + tooLarge + "ADPCM" +
           tooLarge,
       [&](const TempDir& cwd, const TempDir&) {
         for (const char* name : {"BIOS", "FMDRV", "ADPCM"}) {
           EXPECT_EQ(ReadFile(cwd.File(name)), old) << name;
         }
       }},
#endif
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir cwd;
    TempDir elsewhere;
    ASSERT_TRUE(d88test::WriteFile(cwd.File(c.image), sample));
    c.prepare(cwd, elsewhere);
    const std::vector<std::string> before = cwd.List();
    d88test::RunOptions options;
    options.fileSizeLimit = c.fileSizeLimit;
    const RunResult run = RunProgram({D88CUT_PATH, c.image}, cwd.path(), options);
    EXPECT_EQ(run.signal, 0);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.out, ProgressLines());
    EXPECT_EQ(run.err, c.err);
    for (const ExpectedCut& cut : kCuts) {
      if (run.err.find(std::string(cut.name) + ": ") == std::string::npos) {
        ExpectCut(cut, ReadFile(cwd.File(cut.name)));
      }
    }
    c.check(cwd, elsewhere);
    // No temporary file is left: the directory holds what it held and the
    // files that were cut.
    std::vector<std::string> expected = before;
    for (const ExpectedCut& cut : kCuts) {
      if (run.err.find(std::string(cut.name) + ": ") == std::string::npos) {
        expected.push_back(cut.name);
      }
    }
    std::sort(expected.begin(), expected.end());
    expected.erase(std::unique(expected.begin(), expected.end()), expected.end());
    EXPECT_EQ(cwd.List(), expected);
  }
}

// Signals during a run on a slow image (every walk passes a block of 65,535
// headers), sent once the first file is there: one the caller ignored stays
// ignored, and every signal that ends a program from outside is caught, so
// that the temporary file in flight is removed, and then ends the run by
// that signal with no temporary file left.
#ifndef _WIN32
// The signals that a process has a handler for (SigCgt) or ignores (SigIgn)
// as a mask by signal number, from /proc; false where there is no /proc.
bool SignalMask(int pid, const char* field, unsigned long long* mask) {
  std::FILE* in = std::fopen(("/proc/" + std::to_string(pid) + "/status").c_str(), "r");
  if (in == nullptr) return false;
  char line[256];
  bool found = false;
  const size_t length = std::strlen(field);
  while (!found && std::fgets(line, sizeof(line), in) != nullptr) {
    if (std::strncmp(line, field, length) == 0 && line[length] == ':') {
      found = std::sscanf(line + length + 1, "%llx", mask) == 1;
    }
  }
  std::fclose(in);
  return found;
}

bool InMask(unsigned long long mask, int signal) { return (mask >> (signal - 1) & 1) != 0; }
#endif

TEST(D88cutTest, SignalsDuringARun) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows has no signals to send; Ctrl-C reaches only a console";
#else
  struct Case {
    const char* name;
    int signal;
    bool ignored;
  };
  const Case cases[] = {
      {"a hangup ignored by the caller, as under nohup", SIGHUP, true},
      {"a termination", SIGTERM, false},
      {"an interrupt", SIGINT, false},
      {"a hangup", SIGHUP, false},
      {"a quit (Ctrl-\\)", SIGQUIT, false},
      {"an alarm (timeout -s ALRM)", SIGALRM, false},
      {"the CPU-time limit (ulimit -t)", SIGXCPU, false},
      {"user signal 1", SIGUSR1, false},
      {"user signal 2", SIGUSR2, false},
      {"the virtual timer", SIGVTALRM, false},
      {"the profiling timer", SIGPROF, false},
#ifdef SIGPOLL
      {"pollable I/O", SIGPOLL, false},
#elif defined(SIGIO)
      {"I/O possible", SIGIO, false},
#endif
#ifdef SIGPWR
      {"a power failure", SIGPWR, false},
#endif
#ifdef SIGRTMIN
      {"the first real-time signal", SIGRTMIN, false},
      {"the last real-time signal", SIGRTMAX, false},
#endif
      {"a quit ignored by the caller", SIGQUIT, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir cwd;
    ASSERT_TRUE(
        d88test::WriteFile(cwd.File("slow.d88"), d88test::BuildDisk(d88test::SharedBlockDisk())));
    d88test::RunOptions options;
    if (c.ignored) options.ignored = {c.signal};
    bool sent = false;
    bool masks = false;
    unsigned long long caught = 0;
    unsigned long long ignored = 0;
    options.whileRunning = [&](int pid) {
      // Up to ten seconds for the first file, then the signal.
      for (int i = 0; i < 10000 && access(cwd.File("BIOS").c_str(), F_OK) != 0; ++i) usleep(1000);
      // A temporary file lives for microseconds between two slow reads: what
      // shows that it would be removed is the handler that is in place.
      masks = SignalMask(pid, "SigCgt", &caught) && SignalMask(pid, "SigIgn", &ignored);
      sent = kill(pid, c.signal) == 0;
    };
    const RunResult run = RunProgram({D88CUT_PATH, "slow.d88"}, cwd.path(), options);
    ASSERT_TRUE(sent);
    if (masks) {
      EXPECT_EQ(InMask(caught, c.signal), !c.ignored);
      EXPECT_EQ(InMask(ignored, c.signal), c.ignored);
    }
    if (c.ignored) {
      EXPECT_EQ(run.signal, 0);
      EXPECT_EQ(run.status, 0);
      EXPECT_EQ(run.out, ProgressLines());
      for (const ExpectedCut& cut : kCuts) ExpectCut(cut, ReadFile(cwd.File(cut.name)));
    } else {
      EXPECT_EQ(run.signal, c.signal);
    }
    for (const std::string& name : cwd.List()) {
      EXPECT_NE(name[0], '.') << "a temporary file is left: " << name;
    }
  }
#endif
}

// A directory that cannot be written to: nothing is created in it. Root
// writes anywhere, so the case needs another user.
TEST(D88cutTest, ReadOnlyDirectoryGetsNoFile) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows has no read-only directories";
#else
  if (geteuid() == 0) GTEST_SKIP() << "root can write to a read-only directory";
  TempDir images;
  ASSERT_TRUE(
      d88test::WriteFile(images.File("disk.d88"), d88test::BuildDisk(d88test::SampleDisk())));
  TempDir cwd;
  ASSERT_EQ(chmod(cwd.path().c_str(), 0555), 0);
  const RunResult run = RunProgram({D88CUT_PATH, images.File("disk.d88")}, cwd.path());
  ASSERT_EQ(chmod(cwd.path().c_str(), 0755), 0);
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.out, ProgressLines());
  std::string err;
  for (const ExpectedCut& cut : kCuts) {
    err += std::string(cut.name) + ": cannot write file: Permission denied\n";
  }
  EXPECT_EQ(run.err, err);
  EXPECT_TRUE(cwd.List().empty());
#endif
}

// An output that its user may not write is left as it is, as opening it
// for writing would leave it: a read-only BIOS and a MUS01 of mode 000 keep
// their bytes, while a symlink to a read-only file is replaced as any
// symlink is. Root may write them, and replaces them. As root, the refusal
// is checked with a child that runs as the user nobody.
TEST(D88cutTest, OutputsTheUserMayNotWriteAreLeftAlone) {
  const std::vector<uint8_t> sample = d88test::BuildDisk(d88test::SampleDisk());
  const std::vector<uint8_t> old = {'o', 'l', 'd'};
  struct Runner {
    const char* name;
    bool root;  // runs as root, who may write any file
  };
  std::vector<Runner> runners = {{"as a user who may not write them", false}};
#ifdef _WIN32
  const std::string denied = d88test::SystemWords(ERROR_ACCESS_DENIED);
#else
  const std::string denied = "Permission denied";
  int user = -1;
  int group = -1;
  if (geteuid() == 0) {
    const passwd* nobody = getpwnam("nobody");
    if (nobody == nullptr) GTEST_SKIP() << "running as root, with no user nobody to run as";
    user = static_cast<int>(nobody->pw_uid);
    group = static_cast<int>(nobody->pw_gid);
    runners.push_back({"as root", true});
  }
#endif
  for (const Runner& runner : runners) {
    SCOPED_TRACE(runner.name);
    TempDir cwd;
    TempDir elsewhere;
    ASSERT_TRUE(d88test::WriteFile(cwd.File("disk.d88"), sample));
    for (const char* name : {"BIOS", "MUS01"}) ASSERT_TRUE(d88test::WriteFile(cwd.File(name), old));
    const auto readOnly = std::filesystem::perms::owner_read | std::filesystem::perms::group_read |
                          std::filesystem::perms::others_read;
    std::filesystem::permissions(Path(cwd.File("BIOS")), readOnly);
    std::filesystem::permissions(Path(cwd.File("MUS01")), std::filesystem::perms::none);
    d88test::RunOptions options;
#ifndef _WIN32
    ASSERT_TRUE(d88test::WriteFile(elsewhere.File("target"), old));
    std::filesystem::permissions(Path(elsewhere.File("target")), readOnly);
    ASSERT_EQ(symlink(elsewhere.File("target").c_str(), cwd.File("FMDRV").c_str()), 0);
    if (user >= 0 && !runner.root) {
      // The files are the user's own, in a directory the user may write.
      for (const char* name : {"", "/BIOS", "/MUS01", "/FMDRV"}) {
        ASSERT_EQ(lchown((cwd.path() + name).c_str(), static_cast<uid_t>(user),
                         static_cast<gid_t>(group)),
                  0);
      }
      options.user = user;
      options.group = group;
    }
#endif
    const RunResult run = RunProgram({D88CUT_PATH, "disk.d88"}, cwd.path(), options);
    if (run.status == 127) GTEST_SKIP() << "d88cut could not be started as the user nobody";
    EXPECT_EQ(run.signal, 0);
    EXPECT_EQ(run.out, ProgressLines());
    const std::vector<std::string> refused =
        runner.root ? std::vector<std::string>{} : std::vector<std::string>{"BIOS", "MUS01"};
    std::string err;
    for (const std::string& name : refused)
      err.append(name).append(": cannot write file: ").append(denied).append("\n");
    EXPECT_EQ(run.status, refused.empty() ? 0 : 2);
    EXPECT_EQ(run.err, err);
    for (const ExpectedCut& cut : kCuts) {
      if (std::find(refused.begin(), refused.end(), cut.name) != refused.end()) {
        EXPECT_EQ(ReadFile(cwd.File(cut.name)), old) << cut.name;
      } else {
        ExpectCut(cut, ReadFile(cwd.File(cut.name)));
      }
    }
#ifndef _WIN32
    EXPECT_EQ(ReadFile(elsewhere.File("target")), old);
    EXPECT_TRUE(IsRegularFile(cwd.File("FMDRV")));
#endif
    // No temporary file is left, and the refused files may be removed.
    EXPECT_EQ(cwd.List().size(), 21u);
    for (const char* name : {"BIOS", "MUS01"}) {
      std::filesystem::permissions(Path(cwd.File(name)), std::filesystem::perms::owner_all);
    }
  }
}

#ifndef _WIN32
// Makes a socket named |path|; false when the system gives none.
bool MakeSocket(const std::string& path) {
  sockaddr_un address = {};
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof(address.sun_path)) return false;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  if (fd < 0) return false;
  const bool bound = bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
  close(fd);
  return bound;
}
#endif

// An image is read by position, which a FIFO, a pipe, a socket or a device
// cannot be: both programs refuse it at once in the same words, and never
// wait in the open for a FIFO's writer. A run that waited would be killed
// after ten seconds and fail.
TEST(D88cutTest, ImagesThatCannotBeReadByPositionAreRefusedAtOnce) {
#ifdef _WIN32
  GTEST_SKIP() << "FIFOs, sockets and /dev/stdin are POSIX";
#else
  TempDir dir;
  ASSERT_EQ(mkfifo(dir.File("fifo.d88").c_str(), 0644), 0);
  ASSERT_EQ(mkfifo(dir.File("fifo\x1B[1m.d88").c_str(), 0644), 0);
  const bool socketMade = MakeSocket(dir.File("socket.d88"));
  const std::vector<uint8_t> sample = d88test::BuildDisk(d88test::SampleDisk());
  struct Case {
    const char* name;
    std::string image;
    bool stdinPipe;     // standard input a pipe holding the first 60,000 bytes of an image
    std::string shown;  // the image's name in the message
  };
  std::vector<Case> cases = {
      {"a FIFO with no writer", "fifo.d88", false, "fifo.d88"},
      {"a FIFO with a control sequence in its name", "fifo\x1B[1m.d88", false, "fifo\\x1B[1m.d88"},
      {"a pipe as /dev/stdin", "/dev/stdin", true, "/dev/stdin"},
      {"a character device", "/dev/null", false, "/dev/null"},
  };
  if (socketMade) cases.push_back({"a socket", "socket.d88", false, "socket.d88"});
  const char kWords[] = ": not a regular file: it cannot be read by position\n";
  for (const char* program : {D88CUT_PATH, D88INFO_PATH}) {
    const bool info = std::string(program) == D88INFO_PATH;
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(program) + ": " + c.name);
      d88test::RunOptions options;
      options.timeoutSeconds = 10;
      options.stdinPipe = c.stdinPipe;
      if (c.stdinPipe) options.stdinBytes.assign(sample.begin(), sample.begin() + 60000);
      const RunResult run = RunProgram({program, c.image}, dir.path(), options);
      EXPECT_EQ(run.signal, 0);
      EXPECT_EQ(run.status, 1);
      EXPECT_EQ(run.out, "");
      EXPECT_EQ(run.err, (info ? "d88info: " : "") + c.shown + kWords);
    }
  }
  // Nothing was cut.
  EXPECT_EQ(dir.List().size(), socketMade ? 3u : 2u);
#endif
}

// Standard output that is the image itself, by its name, appended to or
// through a hard link, is refused before anything is cut: no output file,
// the image as it was.
TEST(D88cutTest, StandardOutputIntoTheImageIsRefused) {
  TempDir cwd;
  const std::vector<uint8_t> sample = d88test::BuildDisk(d88test::SampleDisk());
  ASSERT_TRUE(d88test::WriteFile(cwd.File("sample.d88"), sample));
  std::filesystem::create_hard_link(Path(cwd.File("sample.d88")), Path(cwd.File("link.d88")));
  struct Case {
    std::string image;
    std::string output;  // the file standard output is
    bool append;
    std::string shown;
  };
  const std::vector<Case> cases = {
      {"sample.d88", "sample.d88", true, "sample.d88"},
      {"sample.d88", "sample.d88", false, "sample.d88"},  // as 1<> opens it
      {"link.d88", "sample.d88", true, "link.d88"},
#ifndef _WIN32
      // Windows names hold no control character.
      {"n\x1B[31m.d88", "n\x1B[31m.d88", true, "n\\x1B[31m.d88"},
#endif
  };
#ifndef _WIN32
  ASSERT_TRUE(d88test::WriteFile(cwd.File("n\x1B[31m.d88"), sample));
#endif
  const std::vector<std::string> before = cwd.List();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.image + " > " + c.output);
    d88test::RunOptions options;
    options.stdoutPath = cwd.File(c.output);
    options.stdoutAppend = c.append;
    const RunResult run = RunProgram({D88CUT_PATH, c.image}, cwd.path(), options);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, c.shown + ": standard output is the image being read\n");
    EXPECT_EQ(ReadFile(cwd.File(c.output)), sample);
    EXPECT_EQ(cwd.List(), before);
  }
  // Another file takes the progress lines as always.
  ASSERT_TRUE(d88test::WriteFile(cwd.File("lines.txt"), {}));
  d88test::RunOptions options;
  options.stdoutPath = cwd.File("lines.txt");
  options.stdoutAppend = true;
  const RunResult run = RunProgram({D88CUT_PATH, "sample.d88"}, cwd.path(), options);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  const std::vector<uint8_t> lines = ReadFile(cwd.File("lines.txt"));
  EXPECT_EQ(std::string(lines.begin(), lines.end()), ProgressLines());
  EXPECT_EQ(cwd.List().size(), before.size() + 21);
}

// A file from which none of the twenty files reads a byte, a raw dump or
// noise or a disk of another layout, is cut as the reader sees it, and a
// last line says so and where to look; once one file reads, it is not said.
TEST(D88cutTest, SaysWhenNoneOfTheFilesCanBeRead) {
  const std::string none = ": none of the twenty files could be read; d88info ";
  d88test::DiskSpec track10 = d88test::SampleDisk();
  track10.tracks.erase(std::remove_if(track10.tracks.begin(), track10.tracks.end(),
                                      [](const d88test::TrackSpec& t) { return t.index != 10; }),
                       track10.tracks.end());
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    std::vector<std::string> args;  // the image's name last
    std::string last;               // the last line of standard error
    size_t files;                   // in the folder after the run, the image's included
  };
  const Case cases[] = {
      {"a raw dump",
       std::vector<uint8_t>(327680, 0xE5),
       {"raw.2d"},
       "raw.2d" + none + "raw.2d shows what the image holds\n",
       1},
      {"5 KB of noise",
       d88test::NoiseBytes(5120),
       {"noise.bin"},
       "noise.bin" + none + "noise.bin shows what the image holds\n",
       1},
      {"a D88 disk of two tracks",
       d88test::BuildDisk(d88test::PlainDisk(2, 16)),
       {"small.d88"},
       "small.d88" + none + "small.d88 shows what the image holds\n",
       1},
      {"a name that begins with -",
       d88test::NoiseBytes(5120),
       {"--", "-n.bin"},
       "-n.bin" + none + "-- -n.bin shows what the image holds\n",
       1},
#ifndef _WIN32
      // Windows names hold no control character.
      {"a name with a newline",
       d88test::NoiseBytes(5120),
       {"n\nl.bin"},
       "n\\x0Al.bin" + none + "n\\x0Al.bin shows what the image holds\n",
       1},
#endif
      {"a disk with MUS01's track alone",
       d88test::BuildDisk(track10),
       {"track10.d88"},
       "ADPCM: only 0 of 65500 bytes could be read: track 12 is absent\n",
       2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir cwd;
    ASSERT_TRUE(d88test::WriteFile(cwd.File(c.args.back()), c.bytes));
    const RunResult run = RunD88cut(c.args, cwd);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, ProgressLines());
    ASSERT_GE(run.err.size(), c.last.size());
    EXPECT_EQ(run.err.substr(run.err.size() - c.last.size()), c.last) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 20 + (c.files == 1 ? 1 : -1))
        << run.err;
    EXPECT_EQ(cwd.List().size(), c.files);
  }
}

// Every name in a message is shown as d88info's report shows paths: UTF-8
// as it is, control bytes and bytes that are no UTF-8 as \xNN, so that no
// name can forge a line or reach the terminal as a control sequence.
TEST(D88cutTest, NamesInMessagesAreEscaped) {
  TempDir dir;
  struct Case {
    std::string image;
    std::string shown;
  };
  const std::vector<Case> cases = {
      {"plain.d88", "plain.d88"},
      {"\xE3\x83\x87\xE3\x82\xA3\xE3\x82\xB9\xE3\x82\xAF.d88",  // ディスク
       "\xE3\x83\x87\xE3\x82\xA3\xE3\x82\xB9\xE3\x82\xAF.d88"},
#ifndef _WIN32
      // Windows names are UTF-16 without control characters.
      {"n\nl\x1B[31m.d88", "n\\x0Al\\x1B[31m.d88"},
      {"\x82\xA0.d88", "\\x82\\xA0.d88"},  // Shift_JIS
      {"\xC2\x85.d88", "\\xC2\\x85.d88"},  // U+0085, a C1 control
#endif
      // Characters that reorder, hide or end a line: format characters and
      // the line and paragraph separators. Windows names may hold them.
      {"a\xE2\x80\xAE"
       "88d.exe",
       "a\\xE2\\x80\\xAE"
       "88d.exe"},  // U+202E, right-to-left override
      {"l\xE2\x80\xA8p\xE2\x80\xA9.d88", "l\\xE2\\x80\\xA8p\\xE2\\x80\\xA9.d88"},  // U+2028, U+2029
      {"\xE2\x81\xA6i\xE2\x81\xA9.d88", "\\xE2\\x81\\xA6i\\xE2\\x81\\xA9.d88"},    // U+2066, U+2069
      {"z\xE2\x80\x8Bw\xEF\xBB\xBF.d88", "z\\xE2\\x80\\x8Bw\\xEF\\xBB\\xBF.d88"},  // U+200B, U+FEFF
      {"s\xC2\xADh\xF3\xA0\x80\x81.d88",
       "s\\xC2\\xADh\\xF3\\xA0\\x80\\x81.d88"},  // U+00AD, U+E0001
      // Their neighbours are printable.
      {"\xE2\x80\xAF\xE2\x80\xA7\xE2\x81\xB0.d88", "\xE2\x80\xAF\xE2\x80\xA7\xE2\x81\xB0.d88"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    ASSERT_TRUE(d88test::WriteFile(dir.File(c.image), std::vector<uint8_t>(100, 0)));
    const RunResult run = RunProgram({D88CUT_PATH, c.image}, dir.path());
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, c.shown + ": no disk image found\n");
  }
  EXPECT_EQ(dir.List().size(), cases.size());
}

#ifndef _WIN32
// Started with standard output closed (">&-"), d88cut opens the image under
// another number, cuts every file and tells that the progress lines were
// lost; with standard input or error closed it runs as always. So does a
// program started with none of the three.
TEST(D88cutTest, CutsEveryFileWithAStandardDescriptorClosed) {
  struct Case {
    std::vector<int> closed;
    int status;
    std::string out;
    std::string err;
  };
  const Case cases[] = {
      {{1}, 2, "", "d88cut: cannot write the progress lines: Bad file descriptor\n"},
      {{0}, 0, ProgressLines(), ""},
      {{2}, 0, ProgressLines(), ""},
      {{0, 1, 2}, 2, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.closed.size() == 1 ? c.closed[0] : -1);
    TempDir cwd;
    ASSERT_TRUE(
        d88test::WriteFile(cwd.File("sample.d88"), d88test::BuildDisk(d88test::SampleDisk())));
    d88test::RunOptions options;
    options.closedDescriptors = c.closed;
    const RunResult run = RunProgram({D88CUT_PATH, "sample.d88"}, cwd.path(), options);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.out, c.out);
    EXPECT_EQ(run.err, c.err);
    EXPECT_EQ(cwd.List().size(), 21u);
    for (const ExpectedCut& cut : kCuts) ExpectCut(cut, ReadFile(cwd.File(cut.name)));
  }
}
#endif

// Japanese names, as many images and folders of this tool's users have: an
// image named in Japanese, in a folder named in Japanese, cut from there.
TEST(D88cutTest, JapaneseNames) {
  TempDir top;
  const std::string folder = top.File("\xE4\xBD\x9C\xE6\xA5\xAD");  // 作業
  ASSERT_TRUE(std::filesystem::create_directory(Path(folder)));
  const std::string image = "\xE3\x83\x87\xE3\x82\xA3\xE3\x82\xB9\xE3\x82\xAF.d88";  // ディスク
  ASSERT_TRUE(d88test::WriteFile(folder + "/" + image, d88test::BuildDisk(d88test::SampleDisk())));
  const RunResult run = RunProgram({D88CUT_PATH, image}, folder);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, ProgressLines());
  EXPECT_EQ(run.err, "");
  for (const ExpectedCut& cut : kCuts) ExpectCut(cut, ReadFile(folder + "/" + cut.name));
  // The same image by its full path, from elsewhere.
  TempDir cwd;
  EXPECT_EQ(RunProgram({D88CUT_PATH, folder + "/" + image}, cwd.path()).status, 0);
  EXPECT_EQ(cwd.List().size(), 20u);
}

}  // namespace
