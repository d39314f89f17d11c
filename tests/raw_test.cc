// d88info --raw, --check and the dumps in the form of hexdump -C, through
// the real binary.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/d88_test_image.h"
#include "tests/support/run_program.h"

namespace {

using d88test::BuildDisk;
using d88test::DiskSpec;
using d88test::PlainDisk;
using d88test::RunResult;
using d88test::SectorData;
using d88test::TempDir;

class RawTest : public ::testing::Test {
 protected:
  RunResult Run(const std::vector<uint8_t>& bytes, std::vector<std::string> args) {
    EXPECT_TRUE(d88test::WriteFile(dir.File("disk.d88"), bytes));
    args.insert(args.begin(), D88INFO_PATH);
    args.push_back("disk.d88");
    return d88test::RunProgram(args, dir.path());
  }

  TempDir dir;
};

std::string Bytes(const std::vector<uint8_t>& bytes) {
  return std::string(bytes.begin(), bytes.end());
}

std::string Fill(size_t length) { return std::string(length, '\xE5'); }

// The sectors of a plain disk's tracks, R 1 up, as a raw image holds them.
std::string RawOf(const DiskSpec& disk) {
  std::string raw;
  for (const d88test::TrackSpec& track : disk.tracks) {
    for (const d88test::SectorSpec& s : track.sectors)
      raw += Bytes(SectorData(s.c, s.h, s.r, s.n, 128 << s.n));
  }
  return raw;
}

// The data of one sector and of one track, exactly as stored: the bytes of
// the file at the data offsets, short where the file ends.
TEST_F(RawTest, SectorAndTrackAsStored) {
  DiskSpec disk = PlainDisk(2, 3);
  disk.tracks[0].sectors[1].defaultData = false;
  disk.tracks[0].sectors[1].data.assign(100, 0x42);  // a short sector
  std::vector<uint8_t> bytes = BuildDisk(disk);
  const std::string file = Bytes(bytes);
  // Track 0 at 688: R 1 (256), R 2 (100), R 3 (256); track 1 after it.
  const size_t r1 = 688 + 16, r2 = r1 + 256 + 16, r3 = r2 + 100 + 16, t1 = r3 + 256;
  struct Case {
    std::vector<std::string> args;
    std::string out;
  };
  const Case cases[] = {
      {{"--track", "0", "--sector", "2", "--raw"}, file.substr(r2, 100)},
      {{"-t", "0", "--sector", "3", "--raw"}, file.substr(r3, 256)},
      {{"--raw", "--track", "0"},
       file.substr(r1, 256) + file.substr(r2, 100) + file.substr(r3, 256)},
      {{"--raw", "--track", "1"},
       file.substr(t1 + 16, 256) + file.substr(t1 + 288, 256) + file.substr(t1 + 560, 256)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args[1]);
    const RunResult run = Run(bytes, c.args);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out, c.out);
  }
  // The file ends 20 bytes into the last sector: those 20 bytes.
  bytes.resize(bytes.size() - 236);
  const RunResult cut = Run(bytes, {"--raw", "-t", "1", "--sector", "3"});
  EXPECT_EQ(cut.status, 0);
  EXPECT_EQ(cut.out, file.substr(t1 + 560, 20));
  const RunResult none = Run(bytes, {"--raw", "-t", "1", "--sector", "4"});
  EXPECT_EQ(none.status, 1);
  EXPECT_EQ(none.out, "");
  EXPECT_EQ(none.err, "d88info: disk.d88: track 1 has no sector at position 4 (it lists 3)\n");
  EXPECT_EQ(Run(bytes, {"--raw", "-t", "9"}).err, "d88info: disk.d88: no track 9\n");
}

// A track that the file ends inside gives the bytes that are there, says
// how many of how many, and gives 2, as the fills of a whole disk do; a
// track with no sector header to read is refused with the report's reason.
TEST_F(RawTest, TrackThatTheFileCutsShort) {
  const std::vector<uint8_t> whole = BuildDisk(PlainDisk(2, 3));
  const std::string file = Bytes(whole);
  // Track 1 at 1504: headers at 1504, 1776 and 2048, each followed by 256
  // bytes of data; the file ends at 2320.
  const size_t h1 = 1504, h2 = 1776, h3 = 2048;
  DiskSpec before = PlainDisk(2, 3);
  before.trackEntries[1] = -800;
  const std::string warning = "d88info: warning: disk 0, track 1: the file ends inside the track: ";
  const std::string refused = "d88info: disk.d88: track 1 cannot be read: ";
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    int status;
    std::string out;
    std::string err;
  };
  const auto cut = [&](size_t size) {
    std::vector<uint8_t> bytes = whole;
    bytes.resize(size);
    return bytes;
  };
  const Case cases[] = {
      {"whole", whole, 0,
       file.substr(h1 + 16, 256) + file.substr(h2 + 16, 256) + file.substr(h3 + 16, 256), ""},
      {"inside the last sector's data", cut(h3 + 16 + 20), 2,
       file.substr(h1 + 16, 256) + file.substr(h2 + 16, 256) + file.substr(h3 + 16, 20),
       warning + "532 of its 768 bytes are there\n"},
      {"inside the last header", cut(h3 + 8), 2,
       file.substr(h1 + 16, 256) + file.substr(h2 + 16, 256),
       warning +
           "2 of 3 sectors are there, 512 of 768 bytes, the missing one counted at 256 bytes\n"},
      {"inside a middle sector's data", cut(h2 + 16 + 100), 2,
       file.substr(h1 + 16, 256) + file.substr(h2 + 16, 100),
       warning +
           "2 of 3 sectors are there, 356 of 768 bytes, the missing one counted at 256 bytes\n"},
      {"inside the first sector's data", cut(h1 + 16 + 100), 2, file.substr(h1 + 16, 100),
       warning + "1 of 3 sectors are there, 100 of 768 bytes, the missing ones counted at 256 "
                 "bytes each\n"},
      {"inside the first header", cut(h1 + 10), 1, "",
       refused + "the file ends before the first sector header\n"},
      {"before the file", BuildDisk(before), 1, "",
       refused + "the track starts before the start of the file\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const RunResult run = Run(c.bytes, {"--raw", "--track", "1"});
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.err, c.err);
    EXPECT_EQ(run.out, c.out);
  }
}

// A disk whose one track, 163, holds |headers| headers R0 up of size code
// 7 and no data: a few bytes that claim 164 tracks of 16 KiB sectors.
DiskSpec HugeClaim(int headers) {
  DiskSpec disk;
  d88test::TrackSpec track;
  track.index = 163;
  for (int r = 0; r < headers; ++r) {
    d88test::SectorSpec sector;
    sector.r = r;
    sector.n = 7;
    sector.defaultData = false;
    track.sectors.push_back(sector);
  }
  disk.tracks.push_back(track);
  return disk;
}

// A whole disk as a raw sector image: its tracks in index order, in each
// the layout's records in R order; what is missing is filled with 0xE5 and
// told, and a disk of no one layout is refused.
TEST_F(RawTest, DiskAsARawImage) {
  const std::string sectorFill = " bytes of 0xE5 stand in for it\n";
  struct Case {
    const char* name;
    std::function<DiskSpec()> disk;
    int status;
    std::function<std::string(const DiskSpec&)> out;
    std::string err;
  };
  const Case cases[] = {
      {"a plain disk", [] { return PlainDisk(4, 16); }, 0, RawOf, ""},
      {"interleaved records",
       [] {
         DiskSpec disk = PlainDisk(2, 4);
         for (d88test::TrackSpec& t : disk.tracks) std::swap(t.sectors[0], t.sectors[2]);
         return disk;
       },
       0, [](const DiskSpec&) { return RawOf(PlainDisk(2, 4)); }, ""},
      {"a missing sector",
       [] {
         DiskSpec disk = PlainDisk(4, 16);
         disk.tracks[2].sectors.erase(disk.tracks[2].sectors.begin() + 4);  // R 5
         return disk;
       },
       2,
       [](const DiskSpec&) {
         std::string raw = RawOf(PlainDisk(4, 16));
         return raw.replace((2 * 16 + 4) * 256, 256, Fill(256));
       },
       "d88info: warning: disk 0, track 2: no sector R5: 256" + sectorFill},
      {"an empty track and an absent one",
       [] {
         DiskSpec disk = PlainDisk(4, 16);
         disk.tracks[3].sectors.resize(1);
         disk.tracks[3].sectors[0].sectorCount = 0;
         disk.trackEntries[1] = 0;
         return disk;
       },
       2,
       [](const DiskSpec&) {
         std::string raw = RawOf(PlainDisk(4, 16));
         return raw.replace(16 * 256, 16 * 256, Fill(16 * 256))
             .replace(48 * 256, 16 * 256, Fill(16 * 256));
       },
       "d88info: warning: disk 0, track 1: absent: 16 x 256" + sectorFill +
           "d88info: warning: disk 0, track 3: no sector to read: 16 x 256" + sectorFill},
      {"one head: a track per cylinder",
       [] {
         DiskSpec disk;
         for (int c = 0; c < 3; ++c) disk.tracks.push_back(d88test::PlainTrack(2 * c, c, 0, 1, 16));
         return disk;
       },
       0, RawOf, ""},
      {"FM sectors on track 0",
       [] {
         DiskSpec disk = PlainDisk(4, 8, 3);
         disk.tracks[0] = d88test::PlainTrack(0, 0, 0, 1, 26, 0);
         return disk;
       },
       1, [](const DiskSpec&) { return std::string(); },
       "d88info: disk.d88: disk 0 has no uniform layout: track 0 has sectors of N 0, track 1 of N "
       "3\n"},
      {"a record outside the layout",
       [] {
         DiskSpec disk = PlainDisk(4, 16);
         disk.tracks[1].sectors[3].r = 0xF5;
         return disk;
       },
       1, [](const DiskSpec&) { return std::string(); },
       "d88info: disk.d88: disk 0 has no uniform layout: track 1 holds R245, outside the "
       "layout's R1-16\n"},
      // A raw image holds what a floppy can: 12,500 bytes a track, what
      // 2HD holds in a revolution, however few bytes of the file claim more.
      {"12 x 1024 bytes a track", [] { return PlainDisk(2, 12, 3); }, 0, RawOf, ""},
      {"13 x 1024 bytes a track", [] { return PlainDisk(2, 13, 3); }, 1,
       [](const DiskSpec&) { return std::string(); },
       "d88info: disk.d88: disk 0: a track of its layout would hold 13 x 1024 = 13312 bytes, "
       "more than the 12500 any floppy track holds\n"},
      {"track 163 alone, of 256 empty headers R0-255 of 16 KiB", [] { return HugeClaim(256); }, 1,
       [](const DiskSpec&) { return std::string(); },
       "d88info: disk.d88: disk 0: a track of its layout would hold 256 x 16384 = 4194304 bytes, "
       "more than the 12500 any floppy track holds\n"},
      {"track 163 alone, of one empty header of 16 KiB", [] { return HugeClaim(1); }, 1,
       [](const DiskSpec&) { return std::string(); },
       "d88info: disk.d88: disk 0: a track of its layout would hold 1 x 16384 = 16384 bytes, "
       "more than the 12500 any floppy track holds\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const DiskSpec disk = c.disk();
    const RunResult run = Run(BuildDisk(disk), {"--raw"});
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.err, c.err);
    EXPECT_TRUE(run.out == c.out(disk)) << run.out.size() << " bytes";
  }
}

TEST_F(RawTest, BadRequests) {
  const std::vector<uint8_t> bytes = BuildDisk(PlainDisk(2, 2));
  const std::string tryHelp = "\nTry 'd88info --help' for more information.\n";
  const RunResult json = Run(bytes, {"--raw", "--json"});
  EXPECT_EQ(json.status, 1);
  EXPECT_EQ(json.err, "d88info: --raw writes bytes, not a report: not with --json" + tryHelp);
  EXPECT_EQ(Run(bytes, {"--raw", "-t", "0", "--dump"}).err,
            "d88info: --raw writes bytes, not a report: not with --dump" + tryHelp);
  EXPECT_EQ(Run(std::vector<uint8_t>(4096, 0xE5), {"--raw"})
                .err.compare(0, 50, "d88info: disk.d88: does not look like a D88 image:"),
            0);
}

// The raw bytes and the picture are not written onto a terminal.
TEST_F(RawTest, BinaryFormsRefuseATerminal) {
  ASSERT_TRUE(d88test::WriteFile(dir.File("disk.d88"), BuildDisk(PlainDisk(2, 2))));
  const struct {
    const char* option;
    std::string err;
  } cases[] = {
      {"--raw", "d88info: --raw writes binary data: redirect it to a file\r\n"},
      {"--svg", "d88info: --svg writes an SVG document: redirect it to a file\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.option);
    const RunResult terminal =
        d88test::RunInTerminal({D88INFO_PATH, c.option, dir.File("disk.d88")}, "C");
    if (terminal.status == d88test::kNoTerminal) GTEST_SKIP() << "no terminal to be had";
    EXPECT_EQ(terminal.status, 1);
    EXPECT_EQ(terminal.out, c.err);
  }
}

// --check: 2 when the report gives any warning, in text and JSON alike.
TEST_F(RawTest, CheckTellsASoundImage) {
  DiskSpec cut = PlainDisk(2, 2);
  std::vector<uint8_t> truncated = BuildDisk(cut);
  truncated.resize(truncated.size() - 100);
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    int status;
  };
  std::vector<Case> cases = {
      {"sound", BuildDisk(PlainDisk(2, 2)), 0},
      {"cut off", truncated, 2},
      {"no D88 image", std::vector<uint8_t>(4096, 0xE5), 1},
  };
  const std::filesystem::path images = D88_SHARED_IMAGES;
  const std::pair<const char*, int> real[] = {
      {"SOS_TEST.d88", 0}, {"HuBASIC_Format_2D.d88", 2}, {"Legacy89DiskKit_test_truncated.d88", 2}};
  for (const auto& [name, status] : real) {
    if (std::filesystem::exists(images / name)) {
      cases.push_back({name, d88test::ReadFile((images / name).u8string()), status});
    }
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Run(c.bytes, {"--check"}).status, c.status);
    EXPECT_EQ(Run(c.bytes, {}).status, c.status == 1 ? 1 : 0) << "without --check";
#ifdef D88_HAVE_JSON
    const RunResult json = Run(c.bytes, {"--check", "--json"});
    EXPECT_EQ(json.status, c.status);
    EXPECT_NE(json.out.find(c.status == 0 ? "\"sound\":true}" : "\"sound\":false}"),
              std::string::npos);
#endif
  }
}

// The real images as raw images: 40 x 2 x 16 x 256 bytes, every block the
// stored data of its sector; the cut-off one with its 15 missing sectors
// filled and told.
TEST_F(RawTest, RealImagesAsRawImages) {
  const std::filesystem::path images = D88_SHARED_IMAGES;
  if (!std::filesystem::exists(images / "SOS_TEST.d88")) {
    GTEST_SKIP() << "no real images at " << images.u8string();
  }
  for (const char* name :
       {"HuBASIC_Format_2D.d88", "SOS_TEST.d88", "Legacy89DiskKit_test_truncated.d88"}) {
    SCOPED_TRACE(name);
    const std::vector<uint8_t> bytes = d88test::ReadFile((images / name).u8string());
    const RunResult run = Run(bytes, {"--raw"});
    ASSERT_EQ(run.out.size(), 327680u);
    const bool truncated = std::string(name).find("truncated") != std::string::npos;
    EXPECT_EQ(run.status, truncated ? 2 : 0);
    // Every track of these images stores R 1-16 in order from its entry.
    for (int t = 0; t < 80; ++t) {
      const uint32_t entry = bytes[32 + 4 * t] | bytes[33 + 4 * t] << 8 | bytes[34 + 4 * t] << 16;
      for (int r = 0; r < 16; ++r) {
        const size_t at = entry + r * 272 + 16;
        const std::string stored =
            at + 256 <= bytes.size() ? Bytes(bytes).substr(at, 256) : Fill(256);
        ASSERT_TRUE(run.out.compare((t * 16 + r) * 256, 256, stored) == 0) << t << " R" << r + 1;
      }
    }
    if (truncated) {
      EXPECT_EQ(run.err,
                "d88info: warning: disk 0, track 79: no sector R2: 256 bytes of 0xE5 stand in for "
                "it\n"
                "d88info: warning: disk 0, track 79: no sector R3: 256 bytes of 0xE5 stand in for "
                "it\n"
                "d88info: warning: disk 0, track 79: no sector R4: 256 bytes of 0xE5 stand in for "
                "it\n"
                "d88info: warning: disk 0: ... and 12 more sectors that are not there, filled the "
                "same way\n");
    }
  }
}

// The dump of a sector in the form of hexdump -C: a line that repeats the
// one before is shown once, then "*"; the end offset closes it; -v shows
// every line.
TEST_F(RawTest, DumpInTheFormOfHexdump) {
  DiskSpec disk = PlainDisk(1, 3);
  disk.tracks[0].sectors[0].defaultData = false;
  disk.tracks[0].sectors[0].data.assign(256, 0xE5);  // one byte repeated
  disk.tracks[0].sectors[1].defaultData = false;
  disk.tracks[0].sectors[1].data.assign(40, 0x41);  // not a multiple of 16
  std::vector<uint8_t> bytes = BuildDisk(disk);
  bytes.resize(bytes.size() - 256 + 20);  // R 3 cut off after 20 bytes
  struct Case {
    std::vector<std::string> args;
    std::string dump;
  };
  const std::string line =
      "  e5 e5 e5 e5 e5 e5 e5 e5  e5 e5 e5 e5 e5 e5 e5 e5  |................|\n";
  std::string every;
  for (int k = 0; k < 16; ++k) {
    char offset[16];
    std::snprintf(offset, sizeof(offset), "%08x", 0x2c0 + 16 * k);
    every += offset + line;
  }
  const Case cases[] = {
      {{"-t", "0", "--sector", "1"},
       "sector 1 (C0 H0 R1 N1): 256 of 256 bytes at 0x000002c0\n"
       "000002c0" +
           line + "*\n000003c0\n"},
      {{"-t", "0", "--sector", "1", "--no-squeeze"},
       "sector 1 (C0 H0 R1 N1): 256 of 256 bytes at 0x000002c0\n" + every + "000003c0\n"},
      {{"-t", "0", "--sector", "2", "-v"},
       "sector 2 (C0 H0 R2 N1): 40 of 40 bytes at 0x000003d0\n"
       "000003d0  41 41 41 41 41 41 41 41  41 41 41 41 41 41 41 41  |AAAAAAAAAAAAAAAA|\n"
       "000003e0  41 41 41 41 41 41 41 41  41 41 41 41 41 41 41 41  |AAAAAAAAAAAAAAAA|\n"
       "000003f0  41 41 41 41 41 41 41 41                           |AAAAAAAA|\n"
       "000003f8\n"},
      {{"-t", "0", "--sector", "2"},
       "sector 2 (C0 H0 R2 N1): 40 of 40 bytes at 0x000003d0\n"
       "000003d0  41 41 41 41 41 41 41 41  41 41 41 41 41 41 41 41  |AAAAAAAAAAAAAAAA|\n"
       "*\n"
       "000003f0  41 41 41 41 41 41 41 41                           |AAAAAAAA|\n"
       "000003f8\n"},
      {{"-t", "0", "--sector", "3"},
       "sector 3 (C0 H0 R3 N1): 20 of 256 bytes at 0x00000408\n"
       "00000408  00 00 03 01 34 35 36 37  38 39 3a 3b 3c 3d 3e 3f  |....456789:;<=>?|\n"
       "00000418  40 41 42 43                                       |@ABC|\n"
       "0000041c\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.back());
    const RunResult run = Run(bytes, c.args);
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.out.find("\n" + c.dump), std::string::npos) << run.out;
  }
}

// Line for line what hexdump -C -s OFFSET -n LENGTH shows of the same
// bytes, on sectors of the real images, the sample and a fixture.
TEST_F(RawTest, DumpEqualsHexdump) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows has no hexdump to compare with";
#endif
  const char kHexdump[] = "/usr/bin/hexdump";
  if (!std::filesystem::exists(kHexdump)) GTEST_SKIP() << "no hexdump to compare with";
  std::vector<std::pair<std::string, std::vector<uint8_t>>> files = {
      {"sample", BuildDisk(d88test::SampleDisk())}};
  const std::filesystem::path images = D88_SHARED_IMAGES;
  for (const char* name :
       {"HuBASIC_Format_2D.d88", "SOS_TEST.d88", "Legacy89DiskKit_test_truncated.d88"}) {
    if (std::filesystem::exists(images / name)) {
      files.push_back({name, d88test::ReadFile((images / name).u8string())});
    }
  }
  for (const auto& [name, bytes] : files) {
    for (const auto& [track, sector] :
         {std::pair<int, int>{0, 1}, {0, 15}, {1, 1}, {3, 7}, {79, 1}, {79, 16}}) {
      SCOPED_TRACE(name + " track " + std::to_string(track) + " sector " + std::to_string(sector));
      const RunResult run =
          Run(bytes, {"-t", std::to_string(track), "--sector", std::to_string(sector)});
      const std::string heading = "\nsector " + std::to_string(sector) + " (";
      const size_t at = run.out.find(heading);
      if (at == std::string::npos) continue;  // not on this track
      const size_t lineEnd = run.out.find('\n', at + 1);
      // "... N of S bytes at 0xOFFSET"
      const std::string head = run.out.substr(at + 1, lineEnd - at - 1);
      const long long length = std::stoll(head.substr(head.find("): ") + 3));
      const long long offset = std::stoll(head.substr(head.rfind("0x") + 2), nullptr, 16);
      const RunResult hexdump =
          d88test::RunProgram({kHexdump, "-C", "-s", std::to_string(offset), "-n",
                               std::to_string(length), dir.File("disk.d88")},
                              dir.path());
      ASSERT_FALSE(hexdump.out.empty());
      // The track's warnings may follow the dump.
      EXPECT_EQ(run.out.substr(lineEnd + 1, hexdump.out.size()), hexdump.out);
    }
  }
}

}  // namespace
