// d88info --files and d88cut --files through the real binaries, on real
// FAT12 disks that mtools makes, and the name rules of a cut by the
// directory.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <unistd.h>
#endif

#include <algorithm>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "extractor/file_cut.h"
#include "tests/support/d88_test_image.h"
#include "tests/support/fat_image.h"
#include "tests/support/run_program.h"

namespace {

using d88test::FatFile;
using d88test::FatGeometry;
using d88test::RunProgram;
using d88test::RunResult;
using d88test::TempDir;

// "  PATH: SIZE bytes, ..." lines of d88info --files: size by path.
std::map<std::string, long long> ListedSizes(const std::string& report) {
  std::map<std::string, long long> sizes;
  std::istringstream lines(report);
  for (std::string line; std::getline(lines, line);) {
    if (line.compare(0, 2, "  ") != 0) continue;
    const size_t colon = line.find(": ");
    if (colon == std::string::npos) continue;
    const std::string path = line.substr(2, colon - 2);
    if (path.back() == '/') continue;  // a folder
    sizes[path] = std::stoll(line.substr(colon + 2));
  }
  return sizes;
}

class FilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!d88test::HaveMtools()) GTEST_SKIP() << "mtools is not installed";
  }

  // Makes a FAT12 disk of |geometry| as work/disk.d88, after |change| has
  // had the D88 disk.
  void MakeDisk(const FatGeometry& geometry,
                void (*change)(d88test::DiskSpec*, int64_t) = nullptr) {
    raw = d88test::MakeFatImage(geometry, work.path(), &files);
    ASSERT_FALSE(raw.empty());
    d88test::DiskSpec disk = d88test::FatDisk(geometry, raw);
    if (change != nullptr) {
      // FRAG.BIN's third sector: after the hole it fills.
      const size_t size = size_t{128} << geometry.n;
      const FatFile& frag = files.back();
      int64_t third = -1;
      for (size_t at = 0; at + size <= raw.size(); at += size) {
        if (std::equal(frag.bytes.data() + 2 * size, frag.bytes.data() + 3 * size,
                       raw.data() + at)) {
          third = static_cast<int64_t>(at / size);
        }
      }
      ASSERT_GE(third, 0);
      change(&disk, third);
    }
    ASSERT_TRUE(d88test::WriteFile(work.File("disk.d88"), d88test::BuildImage({disk})));
  }

  RunResult Run(const char* program, std::vector<std::string> args) {
    args.insert(args.begin(), program);
    return RunProgram(args, out.path());
  }

  std::string Image() const { return work.File("disk.d88"); }

  TempDir work;  // the image and mtools' files
  TempDir out;   // where the programs run
  std::vector<FatFile> files;
  std::vector<uint8_t> raw;
};

TEST_F(FilesTest, EveryFileIsListedAndCutByteForByte) {
  for (const FatGeometry& geometry : d88test::FatGeometries()) {
    SCOPED_TRACE(geometry.name);
    MakeDisk(geometry);
    const RunResult list = Run(D88INFO_PATH, {"--files", "--check", Image()});
    EXPECT_EQ(list.status, 0) << list.out;
    EXPECT_EQ(list.err, "");
    EXPECT_NE(list.out.find("disk 0: file system FAT12"), std::string::npos) << list.out;
    const std::map<std::string, long long> sizes = ListedSizes(list.out);
    EXPECT_EQ(sizes.size(), files.size()) << list.out;
    for (const FatFile& file : files) {
      EXPECT_EQ(sizes.count(file.path) ? sizes.at(file.path) : -1,
                static_cast<long long>(file.bytes.size()))
          << file.path;
    }
    const RunResult cut = Run(D88CUT_PATH, {"--files", Image()});
    EXPECT_EQ(cut.status, 0) << cut.err;
    EXPECT_EQ(cut.err, "");
    for (const FatFile& file : files) {
      EXPECT_NE(cut.out.find("cutting ... " + file.path + "\n"), std::string::npos) << file.path;
      EXPECT_EQ(d88test::ReadFile(out.File(file.path)), file.bytes) << file.path;
    }
  }
}

TEST_F(FilesTest, MissingSectorCutsTheFileShortAndSaysWhere) {
  const FatGeometry& geometry = d88test::FatGeometries()[1];  // 2DD: 9 sectors a track
  MakeDisk(geometry, [](d88test::DiskSpec* disk, int64_t sector) {
    auto& sectors = disk->tracks[sector / 9].sectors;
    sectors.erase(sectors.begin() + sector % 9);
  });
  const FatFile& frag = files.back();
  const RunResult list = Run(D88INFO_PATH, {"--files", "--check", Image()});
  EXPECT_EQ(list.status, 2);
  EXPECT_NE(list.out.find("  FRAG.BIN: 2570 bytes, file, archive, "), std::string::npos);
  EXPECT_NE(list.out.find(", damaged\nwarning: disk 0, file FRAG.BIN: sector C"), std::string::npos)
      << list.out;
  EXPECT_EQ(Run(D88INFO_PATH, {"--files", Image()}).status, 0);
  // Under a Japanese locale the report tells the fault in Japanese, and the
  // JSON document's reason stays English, byte for byte. (mtools, and so
  // this test, run only where env does.)
  const auto japanese = [&](std::vector<std::string> args) {
    args.insert(args.begin(), {"LC_ALL=ja_JP.UTF-8", D88INFO_PATH});
    return Run("/usr/bin/env", args);
  };
  const std::string listedInJapanese = japanese({"--files", Image()}).out;
  EXPECT_NE(listedInJapanese.find("  FRAG.BIN: 2570 バイト、ファイル、アーカイブ、"),
            std::string::npos)
      << listedInJapanese;
  EXPECT_NE(listedInJapanese.find("、破損\n警告: ディスク 0、ファイル FRAG.BIN: セクタ C"),
            std::string::npos);
  EXPECT_EQ(japanese({"--files", "--json", Image()}).out,
            Run(D88INFO_PATH, {"--files", "--json", Image()}).out);

  const RunResult cut = Run(D88CUT_PATH, {"--files", Image()});
  EXPECT_EQ(cut.status, 2);
  const std::vector<uint8_t> before(frag.bytes.begin(), frag.bytes.begin() + 1024);
  EXPECT_EQ(d88test::ReadFile(out.File("FRAG.BIN")), before);
  EXPECT_NE(cut.err.find("FRAG.BIN: only 1024 of 2570 bytes could be read: track "),
            std::string::npos)
      << cut.err;
  EXPECT_NE(cut.err.find(" has no sector C"), std::string::npos) << cut.err;
  EXPECT_EQ(d88test::CountOf(cut.err, "\n"), 1u) << cut.err;
  for (const FatFile& file : files) {
    if (&file != &frag) {
      EXPECT_EQ(d88test::ReadFile(out.File(file.path)), file.bytes) << file.path;
    }
  }
}

TEST_F(FilesTest, AFolderThatCannotBeReadIsTold) {
  const FatGeometry& geometry =
      d88test::FatGeometries()[1];  // 2DD: data from sector 14, 2 a cluster
  MakeDisk(geometry);
  size_t entry = 0;
  for (size_t at = 7 * 512; at < 14 * 512 && entry == 0; at += 32) {
    if (std::equal(raw.data() + at, raw.data() + at + 11, "SUB        ")) entry = at;
  }
  ASSERT_NE(entry, 0u);
  const int sector = 14 + 2 * (raw[entry + 26] - 2);
  d88test::DiskSpec disk = d88test::FatDisk(geometry, raw);
  disk.tracks[sector / 9].sectors[sector % 9].r = 99;
  ASSERT_TRUE(d88test::WriteFile(Image(), d88test::BuildImage({disk})));
  const RunResult list = Run(D88INFO_PATH, {"--files", "--check", Image()});
  EXPECT_EQ(list.status, 2);
  EXPECT_NE(list.out.find("  SUB/: directory, "), std::string::npos) << list.out;
  EXPECT_NE(list.out.find("warning: disk 0, file SUB: sector C"), std::string::npos) << list.out;
  const RunResult cut = Run(D88CUT_PATH, {"--files", Image()});
  EXPECT_EQ(cut.status, 2);
  EXPECT_NE(cut.err.find("SUB: the folder could only be read in part: sector C"), std::string::npos)
      << cut.err;
  EXPECT_EQ(d88test::ReadFile(out.File("SUB/INNER.DAT")), std::vector<uint8_t>());
  EXPECT_EQ(d88test::ReadFile(out.File("FRAG.BIN")), files.back().bytes);
}

TEST_F(FilesTest, NamesSelectFilesAndFolders) {
  MakeDisk(d88test::FatGeometries()[0]);
  struct Case {
    std::vector<std::string> names;
    std::vector<std::string> cut;
    int status;
    std::string err;
  };
  const Case cases[] = {
      {{"s1.bin"}, {"S1.BIN"}, 0, ""},
      // In the directory's order: SUB was made before the files.
      {{"S?.BIN", "*.txt"},
       {"SUB/DEEP/LEAF.TXT", "S0.BIN", "S1.BIN", "S2.BIN", "S3.BIN", "S4.BIN", "S5.BIN", "S6.BIN",
        "S7.BIN"},
       0,
       ""},
      {{"sub/deep"}, {"SUB/DEEP/LEAF.TXT"}, 0, ""},
      {{"FRAG.BIN", "NOTHERE.BIN"}, {"FRAG.BIN"}, 2, "NOTHERE.BIN: no such file on the disk\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.names[0]);
    TempDir here;
    std::vector<std::string> argv = {D88CUT_PATH, "--files", Image()};
    argv.insert(argv.end(), c.names.begin(), c.names.end());
    const RunResult run = RunProgram(argv, here.path());
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.err, c.err);
    std::string expected;
    for (const std::string& name : c.cut) expected += "cutting ... " + name + "\n";
    EXPECT_EQ(run.out, expected);
  }
}

TEST_F(FilesTest, UnsafeNamesAreWrittenUnderASafeSpelling) {
  MakeDisk(d88test::FatGeometries()[1]);
  // Entries renamed in the root directory (sector 7 on): each 8.3 name.
  const struct {
    const char* from;
    const char* to;
  } renames[] = {
      {"S0      BIN", "CON     TXT"},    {"S1      BIN", "A/B     C  "},
      {"S2      BIN", "\x01X      Y  "}, {"S3      BIN", "\xB1\xB2      X. "},
      {"S4      BIN", "S5      BIN"},
  };
  for (const auto& r : renames) {
    for (size_t at = 7 * 512; at < 14 * 512; at += 32) {
      if (std::equal(r.from, r.from + 11, raw.data() + at))
        std::copy(r.to, r.to + 11, raw.data() + at);
    }
  }
  ASSERT_TRUE(d88test::WriteFile(
      Image(), d88test::BuildImage({d88test::FatDisk(d88test::FatGeometries()[1], raw)})));
  const RunResult run =
      Run(D88CUT_PATH, {"--files", Image(), "CON.TXT", "A/B.C", "*X.Y", "*.X.", "S5.BIN"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err,
            "CON.TXT: written as _CON.TXT\n"
            "A/B.C: written as A%2FB.C\n"
            "\\x01X.Y: written as %01X.Y\n"
            "\xEF\xBD\xB1\xEF\xBD\xB2.X.: written as \xEF\xBD\xB1\xEF\xBD\xB2.X%2E\n"
            "S5.BIN: written as S5~2.BIN\n");
  const std::vector<std::string> written = {
      "%01X.Y", "A%2FB.C", "S5.BIN", "S5~2.BIN", "_CON.TXT", "\xEF\xBD\xB1\xEF\xBD\xB2.X%2E"};
  EXPECT_EQ(out.List(), written);
  // The renamed entry comes first in the directory.
  EXPECT_EQ(d88test::ReadFile(out.File("S5.BIN")), files[4].bytes);
  EXPECT_EQ(d88test::ReadFile(out.File("S5~2.BIN")), files[5].bytes);
}

#ifndef _WIN32
TEST_F(FilesTest, NoFileLeavesTheCurrentDirectory) {
  MakeDisk(d88test::FatGeometries()[2]);
  TempDir elsewhere;
  ASSERT_EQ(symlink(elsewhere.path().c_str(), out.File("SUB").c_str()), 0);
  const RunResult run = Run(D88CUT_PATH, {"--files", Image()});
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.err.find("SUB: cannot write file: cannot make folder SUB: a symlink stands there"),
            std::string::npos)
      << run.err;
  EXPECT_TRUE(elsewhere.List().empty());
  EXPECT_EQ(d88test::ReadFile(out.File("FRAG.BIN")), files.back().bytes);
}
#endif

// The command lines of d88cut --files that cut nothing, and why.
TEST(FilesCommandLine, RefusalsTellWhy) {
  TempDir dir;
  ASSERT_TRUE(
      d88test::WriteFile(dir.File("plain.d88"), d88test::BuildDisk(d88test::PlainDisk(4, 16))));
  const std::string usage = "Usage: " + d88test::NativePath(D88CUT_PATH) + " [d88file]\n";
  const struct {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{"--files"}, usage},
      {{"--files", "--"}, usage},
      {{"--files", "--", "plain.d88", "X"},
       "plain.d88: no file system recognised: FAT12: no boot record, ID or mark of it; "
       "N88-BASIC: its parameters disagree with the sector headers; Hu-BASIC: its parameters "
       "disagree with the sector headers; F-BASIC: its parameters disagree with the sector "
       "headers\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.size());
    std::vector<std::string> argv = {D88CUT_PATH};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    const RunResult run = RunProgram(argv, dir.path());
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, c.err);
    EXPECT_EQ(run.out, "");
  }
  EXPECT_EQ(dir.List(), std::vector<std::string>{"plain.d88"});
}

TEST(FileCutNames, SafeSpellings) {
  const struct {
    std::string raw;
    const char* safe;
    bool changed;
  } cases[] = {
      {"GAME.BAS", "GAME.BAS", false},
      {"..", "%2E%2E", true},
      {".", "%2E", true},
      {"", "_", true},
      {"NAME. ", "NAME%2E%20", true},
      {"a\\b:c*d?e\"f<g>h|i", "a%5Cb%3Ac%2Ad%3Fe%22f%3Cg%3Eh%7Ci", true},
      {"nul", "_nul", true},
      {"Com1.txt", "_Com1.txt", true},
      {"COM10", "COM10", false},
      {"\x83\x51\x81\x5B\x83\x80", "\xE3\x82\xB2\xE3\x83\xBC\xE3\x83\xA0", false},
      {"\x81", "%81", true},
      {std::string("A\0B", 3), "A%00B", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.safe);
    bool changed = false;
    EXPECT_EQ(filecut::SafeName(c.raw, &changed), c.safe);
    EXPECT_EQ(changed, c.changed);
  }
}

TEST(FileCutNames, PatternsMatchWithinOneName) {
  const struct {
    const char* pattern;
    const char* name;
    bool fold;
    bool matches;
  } cases[] = {
      {"*.BAS", "GAME.BAS", false, true},
      {"*.bas", "GAME.BAS", true, true},
      {"*.bas", "GAME.BAS", false, false},
      {"G?ME.*", "GAME.BAS", false, true},
      {"*", "SUB/FILE", false, false},
      {"SUB/*", "SUB/FILE", false, true},
      {"*A*B*", "XAYBZ", false, true},
      {"A*", "", false, false},
      {"", "", false, true},
      {"?", "/", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.pattern) + " " + c.name);
    EXPECT_EQ(filecut::MatchName(c.pattern, c.name, c.fold), c.matches);
  }
}

}  // namespace
