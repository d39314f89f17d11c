// d88cut run as a user runs it: through its real binary, in a fresh
// directory, with standard output and standard error read through pipes.
#ifndef _WIN32
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#else
#include <windows.h>
#endif

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "tests/cut_table.h"
#include "tests/d88_test_image.h"
#include "tests/run_program.h"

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

#ifdef _WIN32
// The system's words for a Windows error, as d88cut gives them.
std::string SystemWords(DWORD error) {
  wchar_t* words = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, 0, reinterpret_cast<wchar_t*>(&words), 0, nullptr);
  std::string text = std::filesystem::path(std::wstring(words, length)).u8string();
  LocalFree(words);
  while (!text.empty() &&
         (text.back() == '\n' || text.back() == '\r' || text.back() == ' ' || text.back() == '.')) {
    text.pop_back();
  }
  return text;
}
#endif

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
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string err;
  };
  const Case cases[] = {
      {"no argument", {}, usage},
      {"two arguments", {empty, short687}, usage},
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
}

// On a terminal that shows UTF-8 the open failure is written in UTF-8, so
// that a person can read it; elsewhere it stays Shift_JIS.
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
       -1, 2, "BIOS: cannot write file: " + SystemWords(ERROR_ACCESS_DENIED) + "\n",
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
// ignored, and a termination ends the run with no temporary file left.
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
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir cwd;
    ASSERT_TRUE(
        d88test::WriteFile(cwd.File("slow.d88"), d88test::BuildDisk(d88test::SharedBlockDisk())));
    d88test::RunOptions options;
    if (c.ignored) options.ignored = {c.signal};
    bool sent = false;
    options.whileRunning = [&](int pid) {
      // Up to ten seconds for the first file, then the signal.
      for (int i = 0; i < 10000 && access(cwd.File("BIOS").c_str(), F_OK) != 0; ++i) usleep(1000);
      sent = kill(pid, c.signal) == 0;
    };
    const RunResult run = RunProgram({D88CUT_PATH, "slow.d88"}, cwd.path(), options);
    ASSERT_TRUE(sent);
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
