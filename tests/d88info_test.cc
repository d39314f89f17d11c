// d88info run through its real binary on built images, and its name
// conversion.
#ifdef _WIN32
#include <windows.h>
#endif

#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "inspector/disk_report.h"
#include "tests/support/d88_test_image.h"
#include "tests/support/run_program.h"

namespace {

using d88test::BuildDisk;
using d88test::BuildImage;
using d88test::CountOf;
using d88test::DiskSpec;
using d88test::PlainDisk;
using d88test::RunResult;
using d88test::TempDir;

RunResult RunD88info(const std::vector<std::string>& args, const TempDir& cwd) {
  std::vector<std::string> argv = {D88INFO_PATH};
  argv.insert(argv.end(), args.begin(), args.end());
  return d88test::RunProgram(argv, cwd.path());
}

DiskSpec TwoByTwo(const char* name) {
  DiskSpec disk = PlainDisk(2, 2);  // 688 + 4 * 272 = 1776 bytes
  disk.name = name;
  return disk;
}

// Disk 0, whose track 1 starts inside track 0, then a disk whose two
// tracks start where disk 0's do.
std::vector<uint8_t> RepeatsOverlappingTracks() {
  DiskSpec repeat;
  repeat.sizeField = 688;
  repeat.trackEntries = {{0, 688 - 1776}, {1, 688 + 272 - 1776}};
  DiskSpec first = PlainDisk(2, 2);
  first.trackEntries = {{1, 688 + 272}};
  return BuildImage({first, repeat});
}

class D88infoTest : public ::testing::Test {
 protected:
  RunResult Run(const std::vector<uint8_t>& bytes, std::vector<std::string> args) {
    const std::string path = dir.File("disk.d88");
    EXPECT_TRUE(d88test::WriteFile(path, bytes));
    args.push_back("disk.d88");
    return RunD88info(args, dir);
  }

  TempDir dir;
};

TEST_F(D88infoTest, ListsDisksAndTracks) {
  const RunResult run = Run(BuildDisk(TwoByTwo("TWO")), {});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out,
            "disk.d88: 1776 bytes, 1 disk\n"
            "disk 0: offset 0x00000000, size 1776, media 2DD (0x10), protect no, name \"TWO\"\n"
            "disk 0: 2 tracks present\n"
            "  track   0 at 0x000002b0: 2 sectors, C0 H0 R1-2 N1\n"
            "  track   1 at 0x000004d0: 2 sectors, C0 H1 R1-2 N1\n"
            "disk 0: layout: 1 cylinder x 2 heads, 2 x 256-byte sectors, double density\n");
}

TEST_F(D88infoTest, ListsOneTracksSectorHeaders) {
  DiskSpec disk = TwoByTwo("TWO");
  disk.tracks[1].sectors[1].density = 0x40;
  const RunResult run = Run(BuildDisk(disk), {"--track", "1"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(
      run.out,
      "disk.d88: 1776 bytes, 1 disk\n"
      "disk 0: offset 0x00000000, size 1776, media 2DD (0x10), protect no, name \"TWO\"\n"
      "track 1 at 0x000004d0: 2 sectors\n"
      "  sector    C    H    R    N  count  density  deleted  status   size  data at     status "
      "means\n"
      "       1    0    1    1    1      2     0x00     0x00    0x00    256  0x000004e0  normal\n"
      "       2    0    1    2    1      2     0x40     0x00    0x00    256  0x000005f0  normal\n");
  const RunResult absent = Run(BuildDisk(disk), {"--track", "7"});
  EXPECT_EQ(absent.status, 1);
  EXPECT_EQ(absent.err, "d88info: disk.d88: no track 7\n");
  EXPECT_NE(absent.out.find("\ntrack 7: absent (table entry 0, disk size 1776)\n"),
            std::string::npos)
      << absent.out;
  EXPECT_EQ(absent.out.find("  sector "), std::string::npos);
}

TEST_F(D88infoTest, ShowsEachDiskOfAMultiDiskFile) {
  DiskSpec second = PlainDisk(1, 3, 0);
  second.name = "SECOND";
  second.mediaType = 0x20;
  second.writeProtect = 0x10;
  const std::vector<uint8_t> bytes = BuildImage({TwoByTwo("FIRST"), second});
  const RunResult all = Run(bytes, {});
  EXPECT_EQ(all.status, 0);
  EXPECT_NE(all.out.find("disk.d88: 2896 bytes, 2 disks\n"), std::string::npos) << all.out;
  EXPECT_NE(all.out.find("disk 0: 2 tracks present\n"), std::string::npos);
  EXPECT_NE(all.out.find("disk 1: offset 0x000006f0, size 1120, media 2HD (0x20), "
                         "protect protected (0x10), name \"SECOND\"\n"
                         "disk 1: 1 track present\n"
                         "  track   0 at 0x000009a0: 3 sectors, C0 H0 R1-3 N0\n"),
            std::string::npos)
      << all.out;

  const RunResult one = Run(bytes, {"--disk", "1"});
  EXPECT_EQ(one.status, 0);
  EXPECT_EQ(one.out.find("disk 0"), std::string::npos);
  EXPECT_NE(one.out.find("disk 1: 1 track present"), std::string::npos);

  const RunResult missing = Run(bytes, {"--disk", "2"});
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.out, "");
  EXPECT_EQ(missing.err, "d88info: disk.d88: no disk 2: the file holds 2 disks\n");
}

TEST_F(D88infoTest, WarnsOfEachAnomaly) {
  struct Case {
    const char* name;
    std::function<void(DiskSpec*)> change;
    std::function<void(std::vector<uint8_t>*)> patch;
    std::string warning;
  };
  const auto same = [](DiskSpec*) {};
  const auto asBuilt = [](std::vector<uint8_t>*) {};
  const Case cases[] = {
      {"size past the end of the file", [](DiskSpec* d) { d->sizeField = 1876; }, asBuilt,
       "disk 0: size field 1876 runs past the end of the file by 100 bytes"},
      {"bytes after the last disk", same,
       [](std::vector<uint8_t>* b) { b->resize(b->size() + 10, 0xE5); },
       "disk 0: the last disk ends at 0x000006f0, 10 bytes before the end of the file"},
      {"size 0", [](DiskSpec* d) { d->sizeField = 0; }, asBuilt,
       "disk 0: size field 0 is below the header length 688: the next disk starts at the "
       "same offset"},
      {"size below the header", [](DiskSpec* d) { d->sizeField = 500; }, asBuilt,
       "disk 0: size field 500 is below the header length 688"},
      {"file cut inside sector data", [](DiskSpec* d) { d->sizeField = 1776; },
       [](std::vector<uint8_t>* b) { b->resize(1776 - 156); },
       "disk 0, track 1, sector 2 (C0 H1 R2 N1): the file ends inside its data: 100 of 256 "
       "bytes are there"},
      {"file cut between sectors", [](DiskSpec* d) { d->sizeField = 1776; },
       [](std::vector<uint8_t>* b) { b->resize(1776 - 272); },
       "disk 0, track 1, sector 2: the file ends inside the track: 1 of 2 sectors are there"},
      {"track past the end of its disk", [](DiskSpec* d) { d->sizeField = 1476; }, asBuilt,
       "disk 0, track 1, sector 1 (C0 H1 R1 N1): the track runs past the end of disk 0 at "
       "0x000005c4"},
      {"sector count varies", [](DiskSpec* d) { d->tracks[0].sectors[0].sectorCount = 5; }, asBuilt,
       "disk 0, track 0, sector 2 (C0 H0 R2 N1): sector count 2 differs from 5 in the first "
       "header"},
      {"sector count 0", [](DiskSpec* d) { d->tracks[1].sectors[0].sectorCount = 0; }, asBuilt,
       "disk 0, track 1, sector 1 (C0 H1 R1 N1): sector count 0: the track reads as empty"},
      {"data size not 128 << N",
       [](DiskSpec* d) {
         d->tracks[0].sectors[1].defaultData = false;
         d->tracks[0].sectors[1].data.assign(200, 0);
       },
       asBuilt, "disk 0, track 0, sector 2 (C0 H0 R2 N1): data size 200, not 256 (128 << N)"},
      {"C/H/R/N twice", [](DiskSpec* d) { d->tracks[0].sectors[1].r = 1; }, asBuilt,
       "disk 0, track 0, sector 2 (C0 H0 R1 N1): the same C/H/R/N as sector 1, which reads "
       "find first"},
      {"status", [](DiskSpec* d) { d->tracks[1].sectors[1].status = 0xB0; }, asBuilt,
       "disk 0, track 1, sector 2 (C0 H1 R2 N1): status 0xb0 (data CRC error)"},
      {"deleted mark", [](DiskSpec* d) { d->tracks[1].sectors[0].deleted = 0x10; }, asBuilt,
       "disk 0, track 1, sector 1 (C0 H1 R1 N1): deleted-data mark 0x10"},
      {"older 160-entry header", [](DiskSpec* d) { d->trackEntries[0] = 672; }, asBuilt,
       "disk 0: the first track entry is 672: the header has the older 160-entry track "
       "table, and entries 160-163 are read from the first track"},
      {"entry above the disk size", [](DiskSpec* d) { d->trackEntries[5] = 5000; }, asBuilt,
       "disk 0, track 5: table entry 5000 is beyond the disk size 1776: the track is not "
       "read"},
      {"negative entry", [](DiskSpec* d) { d->trackEntries[1] = -100; }, asBuilt,
       "disk 0, track 1: table entry 4294967196 is 2^31 or more: reads take it as -100"},
      {"entry before the file", [](DiskSpec* d) { d->trackEntries[1] = -800; }, asBuilt,
       "disk 0, track 1: the track starts before the start of the file"},
      {"name field without NUL", [](DiskSpec* d) { d->name = "0123456789ABCDEFG"; }, asBuilt,
       "disk 0: the name field has no NUL: its 17th byte is 0x47, and the name is cut to 16 "
       "bytes"},
      {"more than 64 disks", same,
       [](std::vector<uint8_t>* b) { *b = BuildImage(std::vector<DiskSpec>(70)); },
       "disk 63: the file goes on after it, but only 64 disks are read"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DiskSpec disk = TwoByTwo("TWO");
    c.change(&disk);
    std::vector<uint8_t> bytes = BuildDisk(disk);
    c.patch(&bytes);
    const RunResult run = Run(bytes, {});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_NE(run.out.find("warning: " + c.warning + "\n"), std::string::npos) << run.out;
  }
  const RunResult clean = Run(BuildDisk(TwoByTwo("TWO")), {});
  EXPECT_EQ(clean.out.find("warning"), std::string::npos) << clean.out;
}

// Shapes of real images that a listing must show as reads see them.
TEST_F(D88infoTest, ShowsRealShapesAsReadsSeeThem) {
  // A blank formatted disk: tracks 80-83 hold one header with a count of 0.
  const auto blankTail = [](DiskSpec* d) {
    for (int t = 80; t < 84; ++t) {
      d88test::TrackSpec track;
      track.index = t;
      track.sectors.resize(1);
      track.sectors[0].sectorCount = 0;
      track.sectors[0].r = 0;
      track.sectors[0].n = 0;
      track.sectors[0].defaultData = false;
      d->tracks.push_back(track);
    }
  };
  struct Case {
    const char* name;
    std::function<std::vector<uint8_t>()> image;
    std::vector<std::string> args;
    int status;
    std::vector<std::string> lines;   // each a whole line of the output
    std::vector<std::string> absent;  // parts no line may hold
  };
  const Case cases[] = {
      {"blank tracks with a count of 0",
       [&] {
         DiskSpec disk = PlainDisk(80, 16);
         disk.mediaType = 0x00;
         blankTail(&disk);
         return BuildDisk(disk);
       },
       {},
       0,
       {"  track  80 at 0x000552b0: empty (sector count 0 in its first header)",
        "warning: disk 0, track 80, sector 1 (C0 H0 R0 N0): sector count 0: the track reads "
        "as empty",
        "  track  83 at 0x000552e0: empty (sector count 0 in its first header)",
        "disk 0: layout: 40 cylinders x 2 heads, 16 x 256-byte sectors, double density"},
       {"R0,0", "differs"}},
      {"blank tracks ending disk 0 of two",
       [&] {
         DiskSpec first = PlainDisk(4, 2);
         blankTail(&first);
         return BuildImage({first, PlainDisk(2, 2)});
       },
       {},
       0,
       {"  track  83 at 0x00000b60: empty (sector count 0 in its first header)",
        "disk 1: 2 tracks present"},
       {"R0,0", "past the end of disk 0"}},
      {"one empty track in full",
       [&] {
         DiskSpec disk = PlainDisk(80, 16);
         blankTail(&disk);
         return BuildDisk(disk);
       },
       {"--track", "81"},
       0,
       {"track 81 at 0x000552c0: empty (sector count 0 in its first header)",
        "       1    0    0    0    0      0     0x00     0x00    0x00      0  0x000552d0  normal",
        "warning: disk 0, track 81, sector 1 (C0 H0 R0 N0): sector count 0: the track reads "
        "as empty"},
       {"       2 "}},
      {"a raw dump, no D88 file",
       [] { return std::vector<uint8_t>(327680, 0xE5); },
       {},
       1,
       {"disk.d88 does not look like a D88 image: the smallest track entry of its first disk "
        "header is 3857049061, where a D88 header has its length, 688 (or 672 in the older "
        "form)"},
       {"bytes, 1 disk", "  track ", "warning"}},
      {"2HD tracks under the 2D media byte",
       [] {
         DiskSpec disk = PlainDisk(4, 8, 3);
         disk.mediaType = 0x00;
         return BuildDisk(disk);
       },
       {},
       0,
       {"disk 0: layout: 2 cylinders x 2 heads, 8 x 1024-byte sectors, double density",
        "warning: disk 0: the layout cannot be of media 2D (0x00): track 0 holds 8192 bytes of "
        "sector data, more than the 6250 a 2D or 2DD track can hold; it fits 2HD"},
       {}},
      // The figure is the sum of the data sizes, not the count times the
      // first sector's size (16 x 256).
      {"one 256-byte and fifteen 1024-byte sectors under the 2D media byte",
       [] {
         DiskSpec disk = PlainDisk(2, 1);
         disk.mediaType = 0x00;
         for (int r = 2; r <= 16; ++r) {
           disk.tracks[1].sectors.push_back(d88test::PlainTrack(1, 0, 1, r, 1, 3).sectors[0]);
         }
         return BuildDisk(disk);
       },
       {},
       0,
       {"warning: disk 0: the layout cannot be of media 2D (0x00): track 1 holds 15616 bytes of "
        "sector data, more than the 6250 a 2D or 2DD track can hold; it fits 2HD"},
       {}},
      {"head-1 sectors under the 1D media byte",
       [] {
         DiskSpec disk = PlainDisk(4, 16);
         disk.mediaType = 0x30;
         return BuildDisk(disk);
       },
       {},
       0,
       {"warning: disk 0: the layout cannot be of media 1D (0x30): track 1 holds head-1 "
        "sectors, and 1D disks have one side; it fits 2D"},
       {}},
      {"80 cylinders under the 2D media byte",
       [] {
         DiskSpec disk = PlainDisk(160, 1);
         disk.mediaType = 0x00;
         return BuildDisk(disk);
       },
       {},
       0,
       {"disk 0: layout: 80 cylinders x 2 heads, 1 x 256-byte sectors, double density",
        "warning: disk 0: the layout cannot be of media 2D (0x00): its sectors name 80 "
        "cylinders, more than the 42 that 2D disks are read with (40, and a few more); it fits "
        "2DD"},
       {}},
      {"43 cylinders under the 2D media byte",
       [] {
         DiskSpec disk = PlainDisk(86, 1);
         disk.mediaType = 0x00;
         return BuildDisk(disk);
       },
       {},
       0,
       {"warning: disk 0: the layout cannot be of media 2D (0x00): its sectors name 43 "
        "cylinders, more than the 42 that 2D disks are read with (40, and a few more); it fits "
        "2DD"},
       {}},
      {"42 cylinders under the 2D media byte",
       [] {
         DiskSpec disk = PlainDisk(84, 1);
         disk.mediaType = 0x00;
         return BuildDisk(disk);
       },
       {},
       0,
       {"disk 0: layout: 42 cylinders x 2 heads, 1 x 256-byte sectors, double density"},
       {"warning"}},
      {"single-density sectors among double-density ones",
       [] {
         DiskSpec disk = PlainDisk(2, 4);
         disk.tracks[0].sectors[0].density = 0x40;
         disk.tracks[1].sectors[3].density = 0x01;
         return BuildDisk(disk);
       },
       {},
       0,
       {"disk 0: layout: 1 cylinder x 2 heads, 4 x 256-byte sectors, mixed density (1 single, 6 "
        "double, 1 other sectors)"},
       {}},
      // No header is listed twice: a track names the headers listed
      // before, and their warnings are told once, where they are listed.
      {"a track that starts inside another",
       [] {
         DiskSpec disk = PlainDisk(2, 2);
         disk.tracks[0].sectors[1].status = 0xB0;
         disk.trackEntries[1] = 688 + 272;
         return BuildDisk(disk);
       },
       {},
       0,
       {"  track   1 at 0x000003c0: 2 sectors, C0 H1 R1 N1; sector 1 already listed from track 0",
        "warning: disk 0, track 0, sector 2 (C0 H0 R2 N1): status 0xb0 (data CRC error)",
        "warning: disk 0, track 1: the track (0x000003c0-0x000005e0) overlaps track 0 "
        "(0x000002b0-0x000004d0) in the file"},
       {"track 1, sector"}},
      {"a track that starts at another's offset",
       [] {
         DiskSpec disk = PlainDisk(2, 2);
         disk.tracks[0].sectors[1].status = 0xB0;
         disk.trackEntries[1] = 688;
         return BuildDisk(disk);
       },
       {},
       0,
       {"  track   1 at 0x000002b0: 2 sectors, the same as track 0",
        "warning: disk 0, track 0, sector 2 (C0 H0 R2 N1): status 0xb0 (data CRC error)"},
       {"track 1, sector"}},
      {"a track that runs into one listed before",
       [] {
         DiskSpec disk = PlainDisk(2, 2);
         disk.tracks[0].sectors[1].status = 0xB0;
         disk.trackEntries[0] = 688 + 272;
         disk.trackEntries[1] = 688;
         return BuildDisk(disk);
       },
       {},
       0,
       {"  track   0 at 0x000003c0: 2 sectors, C/H/R/N 0/0/2/1 0/1/1/1",
        "  track   1 at 0x000002b0: 2 sectors, C0 H0 R1 N1; sector 2 already listed from track 0",
        "warning: disk 0, track 0, sector 1 (C0 H0 R2 N1): status 0xb0 (data CRC error)"},
       {"track 1, sector"}},
      {"a disk that repeats another's tracks",
       [] {
         DiskSpec repeat;
         repeat.sizeField = 688;
         repeat.trackEntries = {{0, 688 - 1776}, {1, 688 + 544 - 1776}};
         DiskSpec first = PlainDisk(2, 2);
         first.tracks[0].sectors[1].status = 0xB0;
         return BuildImage({first, repeat});
       },
       {},
       0,
       {"  track   0 at 0x000002b0: 2 sectors, all already listed from disk 0, track 0",
        "  track   1 at 0x000004d0: 2 sectors, all already listed from disk 0, track 1",
        "warning: disk 0, track 0, sector 2 (C0 H0 R2 N1): status 0xb0 (data CRC error)"},
       {"disk 1, track 0, sector"}},
      // The other warnings of a track are facts of the walk from its offset,
      // told once, at the first track that makes it; an overlap of two
      // walks is told once too. They still count for --check.
      {"three tracks at one offset",
       [] {
         DiskSpec disk = PlainDisk(3, 2);
         disk.trackEntries = {{1, 688}, {2, 688}};
         return BuildDisk(disk);
       },
       {"--check"},
       2,
       {"  track   2 at 0x000002b0: 2 sectors, the same as track 0",
        "warning: disk 0, track 1: the track (0x000002b0-0x000004d0) overlaps track 0 "
        "(0x000002b0-0x000004d0) in the file"},
       {"warning: disk 0, track 2"}},
      // A track whose listing points to headers listed before tells one
      // warning of a kind, then counts the rest.
      {"a track that starts inside one track and ends inside the next",
       [] {
         DiskSpec disk = PlainDisk(4, 2);
         disk.trackEntries = {{3, 688 + 272}};
         return BuildDisk(disk);
       },
       {},
       0,
       {"  track   3 at 0x000003c0: 2 sectors, all already listed from track 0",
        "warning: disk 0, track 3: the track (0x000003c0-0x000005e0) overlaps track 0 "
        "(0x000002b0-0x000004d0) in the file",
        "warning: disk 0, track 3: ... and 1 more like it on this track"},
       {"overlaps track 1"}},
      {"a disk that repeats overlapping tracks",
       RepeatsOverlappingTracks,
       {"--check"},
       2,
       {"warning: disk 0, track 1: the track (0x000003c0-0x000005e0) overlaps track 0 "
        "(0x000002b0-0x000004d0) in the file",
        "warning: disk 1, track 1: table entry 4294966480 is 2^31 or more: reads take it as -816"},
       {"disk 1, track 1: the track"}},
      {"a disk that repeats overlapping tracks, shown alone",
       RepeatsOverlappingTracks,
       {"--disk", "1"},
       0,
       {"warning: disk 1, track 1: the track (0x000003c0-0x000005e0) overlaps track 0 "
        "(0x000002b0-0x000004d0) in the file"},
       {}},
      {"a track of exactly 1024 sectors",
       [] {
         DiskSpec disk;
         disk.tracks.push_back(d88test::PlainTrack(0, 0, 0, 1, 1024, 0));
         return BuildDisk(disk);
       },
       {},
       0,
       {},
       {"more than 1024"}},
      {"a track of 1025 sectors",
       [] {
         DiskSpec disk;
         disk.tracks.push_back(d88test::PlainTrack(0, 0, 0, 1, 1025, 0));
         return BuildDisk(disk);
       },
       {},
       0,
       {"warning: disk 0, track 0: more than 1024 sector headers: the listing stops"},
       {}},
      // Of a kind that has more than three on a track, three are told and
      // the rest counted: sector counts that differ too.
      {"five sector counts that differ from the first",
       [] {
         DiskSpec disk = PlainDisk(1, 6);
         disk.tracks[0].sectors[0].sectorCount = 9;
         return BuildDisk(disk);
       },
       {},
       0,
       {"warning: disk 0, track 0, sector 4 (C0 H0 R4 N1): sector count 6 differs from 9 in the "
        "first header",
        "warning: disk 0, track 0: ... and 2 more like it on this track"},
       {"sector 5 (C0 H0 R5 N1): sector count"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const RunResult run = Run(c.image(), c.args);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.err, "");
    const std::string out = "\n" + run.out;
    for (const std::string& line : c.lines) {
      EXPECT_NE(out.find("\n" + line + "\n"), std::string::npos) << line << "\n"
                                                                 << run.out.substr(0, 3000);
    }
    for (const std::string& part : c.absent) {
      EXPECT_EQ(run.out.find(part), std::string::npos) << part << "\n" << run.out.substr(0, 3000);
    }
  }
  // The listing says what 1024 sectors are, not more.
  DiskSpec full;
  full.tracks.push_back(d88test::PlainTrack(0, 0, 0, 1, 1024, 0));
  EXPECT_NE(Run(BuildDisk(full), {}).out.find(": 1024 sectors, "), std::string::npos);
}

TEST_F(D88infoTest, RejectsBadCommandLinesAndUnreadableFiles) {
  ASSERT_TRUE(d88test::WriteFile(dir.File("short.d88"), std::vector<uint8_t>(687, 0)));
  ASSERT_TRUE(d88test::WriteFile(dir.File("disk.d88"), BuildDisk(TwoByTwo("TWO"))));
#ifndef _WIN32
  // Windows names are UTF-16 without control characters.
  ASSERT_TRUE(d88test::WriteFile(dir.File("n\nl\x1B[31m.d88"), BuildDisk(TwoByTwo("TWO"))));
#endif
  const std::string usage =
      "usage: d88info [--disk N] [--track T [--dump] [--sector K] [--no-squeeze]]\n"
      "               [--json] [--check] [--] IMAGE\n";
  const std::string tryHelp = "\nTry 'd88info --help' for more information.\n";
#ifdef _WIN32
  // In Windows' own words, as a failed write of d88cut is told.
  const std::string noFile = d88test::SystemWords(ERROR_FILE_NOT_FOUND);
#else
  const std::string noFile = "No such file or directory";
#endif
  struct Case {
    std::vector<std::string> args;
    std::string err;
  };
  // Wrong command lines in the words of the GNU tools, each followed by
  // where to find help; then files that cannot be read as an image.
  const Case cases[] = {
      {{}, "d88info: no image given" + tryHelp},
      {{"disk.d88", "short.d88"},
       "d88info: one image at a time: 'short.d88' is one too many" + tryHelp},
      {{"--frobnicate", "disk.d88"}, "d88info: unrecognized option '--frobnicate'" + tryHelp},
      {{"--d", "1", "disk.d88"},
       "d88info: option '--d' is ambiguous; possibilities: '--disk' '--dump'" + tryHelp},
      {{"--help=foo"}, "d88info: option '--help' doesn't allow an argument" + tryHelp},
      {{"--js=1", "disk.d88"}, "d88info: option '--json' doesn't allow an argument" + tryHelp},
      {{"--disk"}, "d88info: option '--disk' requires an argument" + tryHelp},
      {{"disk.d88", "--sec"}, "d88info: option '--sector' requires an argument" + tryHelp},
      {{"disk.d88", "-t"}, "d88info: option requires an argument -- 't'" + tryHelp},
      {{"-x.d88"}, "d88info: invalid option -- 'x'" + tryHelp},
      {{"--json", "-qV"}, "d88info: invalid option -- 'q'" + tryHelp},
      // After "--" every word is a name.
      {{"--", "disk.d88", "-d", "1"},
       "d88info: one image at a time: '-d' is one too many" + tryHelp},
      {{"--dump", "disk.d88"}, "d88info: --dump and --sector need --track" + tryHelp},
      {{"--raw", "--check", "disk.d88"},
       "d88info: --raw writes bytes, not a report: not with --check" + tryHelp},
      {{"-v", "--raw", "-t", "0", "disk.d88"},
       "d88info: --raw writes bytes, not a report: not with -v (--no-squeeze)" + tryHelp},
      {{"--raw", "--no-squeeze", "disk.d88"},
       "d88info: --raw writes bytes, not a report: not with -v (--no-squeeze)" + tryHelp},
      // -v widens dumps only.
      {{"-v", "disk.d88"},
       "d88info: -v (--no-squeeze) widens dumps: it needs --dump or --sector" + tryHelp},
      {{"--track", "0", "--no-squeeze", "disk.d88"},
       "d88info: -v (--no-squeeze) widens dumps: it needs --dump or --sector" + tryHelp},
      {{"--track", "0", "--sector", "0", "disk.d88"},
       "d88info: --sector takes a sector position from 1 to 1024, not '0'" + tryHelp},
      {{"--disk", "1", "disk.d88"}, "d88info: disk.d88: no disk 1: the file holds 1 disk\n"},
      {{"--disk", "-1", "disk.d88"},
       "d88info: --disk takes a disk number from 0 to 63, not '-1'" + tryHelp},
      {{"--track", "164", "disk.d88"},
       "d88info: --track takes a track index from 0 to 163, not '164'" + tryHelp},
      {{"--track", "1x", "disk.d88"},
       "d88info: --track takes a track index from 0 to 163, not '1x'" + tryHelp},
      {{"missing.d88"}, "d88info: missing.d88: " + noFile + "\n"},
      {{"."}, "d88info: .: not a regular file\n"},
      {{"short.d88"},
       "d88info: short.d88: no disk image found: the file is shorter than a disk header\n"},
      // Every name and word of the command line in a message is shown as
      // the report shows paths: control bytes and what is no UTF-8 as \xNN.
      {{"\xE3\x83\x87.d88"}, "d88info: \xE3\x83\x87.d88: " + noFile + "\n"},
#ifndef _WIN32
      {{"--disk", "5", "n\nl\x1B[31m.d88"},
       "d88info: n\\x0Al\\x1B[31m.d88: no disk 5: the file holds 1 disk\n"},
      {{"MISSING\x1B]0;x\x07-NAME"},
       "d88info: MISSING\\x1B]0;x\\x07-NAME: No such file or directory\n"},
      {{"\x82\xA0.d88"}, "d88info: \\x82\\xA0.d88: No such file or directory\n"},
      {{"disk.d88", "x\ny"}, "d88info: one image at a time: 'x\\x0Ay' is one too many" + tryHelp},
      {{"--frob\x1B[2J", "disk.d88"}, "d88info: unrecognized option '--frob\\x1B[2J'" + tryHelp},
      {{"--d\x1B", "disk.d88"}, "d88info: unrecognized option '--d\\x1B'" + tryHelp},
      {{"-\x01", "disk.d88"}, "d88info: invalid option -- '\\x01'" + tryHelp},
      {{"--disk", "\x1B", "disk.d88"},
       "d88info: --disk takes a disk number from 0 to 63, not '\\x1B'" + tryHelp},
      {{"--track", "1\n", "disk.d88"},
       "d88info: --track takes a track index from 0 to 163, not '1\\x0A'" + tryHelp},
      {{"--track", "1", "--sector", "\x9B", "disk.d88"},
       "d88info: --sector takes a sector position from 1 to 1024, not '\\x9B'" + tryHelp},
#endif
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.err);
    const RunResult run = RunD88info(c.args, dir);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, c.err);
  }
  const RunResult help = RunD88info({"--help"}, dir);
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out.compare(0, usage.size(), usage), 0);
  const RunResult version = RunD88info({"--version"}, dir);
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, std::string("d88info (d88cut) ") + D88_VERSION +
                             "\n"
                             "Copyright (C) 2026 the d88cut authors\n"
                             "License MIT: <https://opensource.org/licenses/MIT>\n"
                             "This is free software: you are free to change and redistribute "
                             "it.\n"
                             "There is NO WARRANTY, to the extent permitted by law.\n");
}

// An image that another program holds open without sharing it: the C
// runtime would call it a permission denied, Windows says what it is.
TEST_F(D88infoTest, TellsAnImageThatCannotBeOpenedInWindowsWords) {
#ifndef _WIN32
  GTEST_SKIP() << "files are shared on POSIX systems";
#else
  const std::string path = dir.File("held.d88");
  ASSERT_TRUE(d88test::WriteFile(path, BuildDisk(TwoByTwo("TWO"))));
  const HANDLE held = CreateFileW(std::filesystem::u8path(path).wstring().c_str(), GENERIC_READ, 0,
                                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  const RunResult run = RunD88info({"held.d88"}, dir);
  CloseHandle(held);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "d88info: held.d88: " + d88test::SystemWords(ERROR_SHARING_VIOLATION) + "\n");
#endif
}

// The usage lines at the top of --help name every option that the list
// below them gives.
TEST_F(D88infoTest, UsageLinesShowEveryOption) {
  const RunResult help = RunD88info({"--help"}, dir);
  ASSERT_EQ(help.status, 0);
  const size_t usageEnd = help.out.find("\n\n");
  ASSERT_NE(usageEnd, std::string::npos);
  const std::string usage = help.out.substr(0, usageEnd + 1);
  int options = 0;
  size_t at = usageEnd;
  while ((at = help.out.find('\n', at)) != std::string::npos) {
    ++at;
    const size_t first = help.out.find_first_not_of(' ', at);
    if (first == std::string::npos || help.out[first] != '-') continue;  // not an option line
    const size_t name = help.out.find("--", first);
    const size_t end = help.out.find_first_of(" \n", name);
    const std::string option = help.out.substr(name, end - name);
    ++options;
    bool shown = false;
    for (size_t u = usage.find(option); u != std::string::npos; u = usage.find(option, u + 1)) {
      shown = shown || std::string(" ]|\n").find(usage[u + option.size()]) != std::string::npos;
    }
    EXPECT_TRUE(shown) << option << " is not in the usage lines:\n" << usage;
  }
  EXPECT_GE(options, 10);
}

// The option forms of the GNU tools: long with a space or "=", short,
// options after the image, and "--" before an image named like an option.
TEST_F(D88infoTest, TakesEveryOptionForm) {
  ASSERT_TRUE(d88test::WriteFile(dir.File("-x.d88"), BuildImage({TwoByTwo("A"), TwoByTwo("B")})));
  const std::string disk1 = "disk 1: offset 0x000006f0, size 1776";
  const std::string track1 = "track 1 at 0x00000bc0: 2 sectors\n";
  struct Case {
    std::vector<std::string> args;
    std::string part;  // a part of the output
  };
  const Case cases[] = {
      {{"--disk", "1", "--", "-x.d88"}, disk1},
      {{"--disk=1", "--", "-x.d88"}, disk1},
      {{"-d", "1", "--", "-x.d88"}, disk1},
      {{"-d1", "--track", "1", "--", "-x.d88"}, track1},
      {{"--disk", "1", "-t", "1", "./-x.d88"}, track1},
      {{"./-x.d88", "--track=1", "-d", "1"}, track1},
      {{"-h"}, "usage: d88info "},
      {{"--help"}, "usage: d88info "},
      {{"-V"}, std::string("d88info (d88cut) ") + D88_VERSION + "\n"},
      {{"--vers"}, std::string("d88info (d88cut) ") + D88_VERSION + "\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args[1 % c.args.size()]);
    const RunResult run = RunD88info(c.args, dir);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find(c.part), std::string::npos) << run.out;
  }
}

// The data of a track's sectors in the layout of hexdump -C, each line at
// the file offset of its first byte: the sample's sectors begin with their
// C, H, R, N, then byte k is R x 16 + k.
TEST_F(D88infoTest, DumpsSectorDataAtTheirFileOffsets) {
  const std::vector<uint8_t> sample = BuildDisk(d88test::SampleDisk());
  const RunResult one = Run(sample, {"--track", "0", "--sector", "1"});
  EXPECT_EQ(one.status, 0);
  const std::string dump =
      "sector 1 (C0 H0 R1 N1): 256 of 256 bytes at 0x000002c0\n"
      "000002c0  00 00 01 01 14 15 16 17  18 19 1a 1b 1c 1d 1e 1f  |................|\n"
      "000002d0  20 21 22 23 24 25 26 27  28 29 2a 2b 2c 2d 2e 2f  | !\"#$%&'()*+,-./|\n";
  EXPECT_NE(one.out.find(dump), std::string::npos) << one.out;
  EXPECT_NE(one.out.find("000003b0  00 01 02 03 04 05 06 07  08 09 0a 0b 0c 0d 0e 0f  "
                         "|................|\n"),
            std::string::npos);
  EXPECT_EQ(one.out.find("sector 2 ("), std::string::npos) << "only the sector asked for";

  const RunResult all = Run(sample, {"--track", "159", "--dump"});
  EXPECT_EQ(CountOf(all.out, "|\n"), 18u * 16) << "16 lines a sector";
  EXPECT_NE(all.out.find("sector 18 (C79 H1 R18 N1): 256 of 256 bytes at 0x000bf5b0\n"
                         "000bf5b0  4f 01 12 01 24 25 26 27  28 29 2a 2b 2c 2d 2e 2f  "
                         "|O...$%&'()*+,-./|\n"),
            std::string::npos);

  // A sector cut off by the end of the file: what is there, a short line.
  std::vector<uint8_t> cut = BuildDisk(TwoByTwo("TWO"));
  cut.resize(cut.size() - 256 + 20);
  const RunResult part = Run(cut, {"-t", "1", "--sector", "2"});
  EXPECT_NE(part.out.find("sector 2 (C0 H1 R2 N1): 20 of 256 bytes at 0x000005f0\n"
                          "000005f0  00 01 02 01 24 25 26 27  28 29 2a 2b 2c 2d 2e 2f  "
                          "|....$%&'()*+,-./|\n"
                          "00000600  30 31 32 33                                       "
                          "|0123|\n"),
            std::string::npos)
      << part.out;
  EXPECT_NE(Run(sample, {"-t", "0", "--sector", "19"})
                .out.find("sector 19: not on this track, which lists 18 sectors\n"),
            std::string::npos);
}

// A track or a sector asked for that is not there is an error in every
// form, after the report of what is there, and --check never takes it for
// sound. --sector counts positions in the track, not records: a track of
// R 10-20 has R 12 but no sector at position 12. An empty track lists its
// first header, as its table shows.
TEST_F(D88infoTest, MissingTrackOrSectorIsAnError) {
  DiskSpec disk = PlainDisk(2, 18);
  disk.tracks[1] = d88test::PlainTrack(1, 0, 1, 10, 11);
  d88test::TrackSpec empty;
  empty.index = 2;
  empty.sectors.resize(1);
  empty.sectors[0].sectorCount = 0;
  disk.tracks.push_back(empty);
  const std::vector<uint8_t> bytes = BuildDisk(disk);
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string err;
    std::string out;  // a part of standard output
  };
  const std::string shown = "d88info: disk.d88: ";
  const Case cases[] = {
      {{"--track", "0", "--sector", "19"},
       1,
       shown + "track 0 has no sector at position 19 (it lists 18)\n",
       "\nsector 19: not on this track, which lists 18 sectors\n"},
      {{"--check", "-t", "0", "--sector", "19"},
       1,
       shown + "track 0 has no sector at position 19 (it lists 18)\n",
       "sector 19: not on"},
      {{"--raw", "-t", "0", "--sector", "19"},
       1,
       shown + "track 0 has no sector at position 19 (it lists 18)\n",
       ""},
      {{"-t", "1", "--sector", "12"},
       1,
       shown + "track 1 has no sector at position 12 (it lists 11)\n",
       "       1    0    1   10    1 "},
      {{"-t", "1", "--sector", "11"}, 0, "", "sector 11 (C0 H1 R20 N1): 256 of 256 bytes"},
      {{"--track", "163"}, 1, shown + "no track 163\n", "\ntrack 163: absent (table entry 0"},
      {{"--check", "--track", "163"}, 1, shown + "no track 163\n", "track 163: absent"},
      {{"--track", "163", "--sector", "1"}, 1, shown + "no track 163\n", "track 163: absent"},
      {{"--raw", "--track", "163"}, 1, shown + "no track 163\n", ""},
      {{"--raw", "--track", "163", "--sector", "2"}, 1, shown + "no track 163\n", ""},
      {{"--check", "--track", "2"}, 2, "", "track 2 at 0x00002180: empty"},
      {{"--track", "2", "--sector", "1"}, 0, "", "sector 1 (C0 H0 R1 N1): 256 of 256 bytes"},
      {{"--track", "2", "--sector", "2"},
       1,
       shown + "track 2 has no sector at position 2 (it lists 1)\n",
       "track 2 at 0x00002180: empty"},
#ifdef D88_HAVE_JSON
      {{"--json", "--check", "-t", "0", "--sector", "19"},
       1,
       shown + "track 0 has no sector at position 19 (it lists 18)\n",
       "\"requested_sector\":{\"position\":19,\"listed\":false}"},
      {{"--json", "-t", "0", "--sector", "19"},
       1,
       shown + "track 0 has no sector at position 19 (it lists 18)\n",
       "\"sound\":false}\n"},
      {{"--json", "--track", "163"}, 1, shown + "no track 163\n", "\"state\":\"absent\""},
      {{"--json", "--track", "163"}, 1, shown + "no track 163\n", "\"sound\":false}\n"},
      {{"--json", "-t", "0", "--sector", "18"}, 0, "", "\"sound\":true}\n"},
#endif
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args[1] + " " + c.args.back());
    const RunResult run = Run(bytes, c.args);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.err, c.err);
    EXPECT_NE(run.out.find(c.out), std::string::npos) << run.out.substr(0, 2000);
    if (c.args[0] == "--raw") {
      EXPECT_EQ(run.out, "");
    }
  }
#ifndef _WIN32
  // The name in the message is shown as the report shows it; Windows names
  // hold no control character.
  ASSERT_TRUE(d88test::WriteFile(dir.File("n\nl\x1B[31m.d88"), bytes));
  const RunResult named = RunD88info({"-t", "163", "n\nl\x1B[31m.d88"}, dir);
  EXPECT_EQ(named.status, 1);
  EXPECT_EQ(named.err, "d88info: n\\x0Al\\x1B[31m.d88: no track 163\n");
#endif
}

TEST(ShowNameTest, ConvertsShiftJisAndEscapesTheRest) {
  struct Case {
    std::string bytes;
    std::string shown;
  };
  const Case cases[] = {
      {"GAME DISK 1", "GAME DISK 1"},
      {"\x93\xFA\x96\x7B", "\xE6\x97\xA5\xE6\x9C\xAC"},  // kanji 2 chars
      {"\xB1\xB2", "\xEF\xBD\xB1\xEF\xBD\xB2"},          // half-width kana
      {"A\x81", "A\\x81"},                               // lead byte cut off
      {"\xFF"
       "B",
       "\\xFFB"},                             // no such byte
      {"\x1B[2J\"\\", "\\x1B[2J\\x22\\x5C"},  // control, quote, backslash
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    EXPECT_EQ(inspector::ShowName(reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size()),
              c.shown);
  }
}

// A path is shown as UTF-8 in both reports: what is not UTF-8, such as a
// Shift_JIS file name, and control bytes as \xNN.
TEST(ShowPathTest, KeepsUtf8AndEscapesTheRest) {
  struct Case {
    std::string path;
    std::string shown;
  };
  const Case cases[] = {
      {"disk.d88", "disk.d88"},
      {"C:\\games\\disk.d88", "C:\\games\\disk.d88"},
      {"\xE3\x83\x87\xE3\x82\xA3.d88", "\xE3\x83\x87\xE3\x82\xA3.d88"},  // UTF-8 kana
      {"\x82\xA0.d88", "\\x82\\xA0.d88"},                                // Shift_JIS
      {"a\x1B[2Jb", "a\\x1B[2Jb"},                                       // control byte
      {"\xE3\x83", "\\xE3\\x83"},                                        // cut short
      {"\xC0\xAF", "\\xC0\\xAF"},                                        // overlong
      {"\xED\xA0\x80", "\\xED\\xA0\\x80"},                               // surrogate
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    EXPECT_EQ(inspector::ShowPath(c.path.c_str()), c.shown);
  }
}

TEST_F(D88infoTest, ShowsAShiftJisPathEscaped) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows names are UTF-16: a name is never other bytes";
#endif
  ASSERT_TRUE(d88test::WriteFile(dir.File("\x82\xA0.d88"), BuildDisk(TwoByTwo("TWO"))));
  const RunResult run = RunD88info({"\x82\xA0.d88"}, dir);
  EXPECT_EQ(run.status, 0);
  const std::string first = "\\x82\\xA0.d88: 1776 bytes, 1 disk\n";
  EXPECT_EQ(run.out.compare(0, first.size(), first), 0) << run.out;
}

// The sector data of a disk stored raw, track after track, as a sector
// dump of the disk would hold them.
std::vector<uint8_t> RawImage(const DiskSpec& disk) {
  std::vector<uint8_t> raw;
  for (const d88test::TrackSpec& track : disk.tracks) {
    for (const d88test::SectorSpec& s : track.sectors) {
      const std::vector<uint8_t> data =
          s.defaultData ? d88test::SectorData(s.c, s.h, s.r, s.n, 128 << s.n) : s.data;
      raw.insert(raw.end(), data.begin(), data.end());
    }
  }
  return raw;
}

// A D88 file stores its first track right after the disk header: a file
// whose header shows that is listed, however short; a raw sector dump,
// whatever its first bytes, is not.
TEST_F(D88infoTest, TellsD88FilesFromRawSectorDumps) {
  const std::string verdict = "disk.d88 does not look like a D88 image: ";
  // A boot sector that holds a small number where a disk header has its
  // size field, and code after it.
  DiskSpec bootable = PlainDisk(80, 16);
  d88test::SectorSpec& boot = bootable.tracks[0].sectors[0];
  boot.defaultData = false;
  boot.data.assign(256, 0);
  const std::string ipl = "\x01IPL4 TEST DISK";
  std::copy(ipl.begin(), ipl.end(), boot.data.begin());
  boot.data[28] = 0x00;
  boot.data[29] = 0x10;  // 4096
  for (int k = 32; k < 256; ++k) boot.data[k] = static_cast<uint8_t>(0x3E + k * 7);
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
  };
  const Case raw[] = {
      {"40 x 2 x 16 x 256", RawImage(PlainDisk(80, 16))},
      {"80 x 2 x 16 x 256", RawImage(PlainDisk(160, 16))},
      {"80 x 2 x 9 x 512", RawImage(PlainDisk(160, 9, 2))},
      {"80 x 2 x 8 x 1024", RawImage(PlainDisk(160, 8, 3))},
      {"a boot sector with a small number at bytes 28-31", RawImage(bootable)},
      {"all 0xE5", std::vector<uint8_t>(327680, 0xE5)},
      {"all 0x00", std::vector<uint8_t>(327680, 0x00)},
  };
  for (const Case& c : raw) {
    SCOPED_TRACE(c.name);
    const RunResult run = Run(c.bytes, {});
    EXPECT_EQ(run.status, 1);
    // The verdict is the whole report: one line.
    EXPECT_EQ(run.out.compare(0, verdict.size(), verdict), 0) << run.out.substr(0, 500);
    EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 1) << run.out.substr(0, 500);
  }
  EXPECT_EQ(Run(std::vector<uint8_t>(700, 0), {}).out,
            verdict +
                "its first disk header has no track entry, and its size field 0 is below the "
                "header length 688\n");

  // D88 files, whole and cut off anywhere after the disk header, and a
  // header alone with no track.
  std::vector<std::vector<uint8_t>> d88s = {BuildDisk(d88test::SampleDisk()),
                                            BuildDisk(DiskSpec())};
  DiskSpec older = PlainDisk(2, 2);
  older.trackEntries = {{0, 672}, {1, 672 + 2 * 272}};
  d88s.push_back(BuildDisk(older));
  const std::filesystem::path images = D88_SHARED_IMAGES;
  for (const char* name :
       {"HuBASIC_Format_2D.d88", "SOS_TEST.d88", "Legacy89DiskKit_test_truncated.d88"}) {
    if (std::filesystem::exists(images / name)) {
      d88s.push_back(d88test::ReadFile((images / name).u8string()));
    }
  }
  for (const std::vector<uint8_t>& whole : d88s) {
    for (size_t length : {whole.size(), size_t{688}, size_t{695}, size_t{703}, size_t{4000}}) {
      if (length > whole.size()) continue;
      SCOPED_TRACE(std::to_string(whole.size()) + " bytes cut to " + std::to_string(length));
      const RunResult run = Run(
          std::vector<uint8_t>(whole.begin(), whole.begin() + static_cast<ptrdiff_t>(length)), {});
      EXPECT_EQ(run.status, 0);
      EXPECT_NE(run.out.find("\ndisk 0: offset 0x00000000, size "), std::string::npos)
          << run.out.substr(0, 500);
    }
  }
}

// A file that is no D88 image gets one verdict with one reason in every
// form, whatever disk or track is asked for, and status 1: no count of
// disks beside it, no listing, no document of disks.
TEST_F(D88infoTest, EveryFormGivesTheOneVerdictOnAFileThatIsNotD88) {
  struct File {
    const char* name;
    std::vector<uint8_t> bytes;
  };
  const File files[] = {
      {"a raw dump of 80 tracks of 16 sectors", RawImage(PlainDisk(80, 16))},
      {"5 KB of noise", d88test::NoiseBytes(5120)},
  };
  const std::string verdict = "does not look like a D88 image: ";
  for (const File& file : files) {
    SCOPED_TRACE(file.name);
    const RunResult text = Run(file.bytes, {});
    ASSERT_EQ(text.out.compare(0, 9 + verdict.size(), "disk.d88 " + verdict), 0) << text.out;
    const std::string reason = text.out.substr(9 + verdict.size());
    ASSERT_EQ(reason.find('\n'), reason.size() - 1);
    std::string line = "disk.d88 ";
    line += verdict;
    line += reason;
    const std::string bare = reason.substr(0, reason.size() - 1);
    std::string refusal = "d88info: disk.d88: ";
    refusal += verdict;
    refusal += reason;
    std::string title = "<title id=\"d88-title\">disk.d88: ";
    title += std::to_string(file.bytes.size());
    title += " bytes</title>";
    std::string drawn = ">";
    drawn += verdict;
    drawn += bare;
    drawn += "</text>";
    struct Form {
      std::vector<std::string> args;
      std::string out;                 // the whole output, or
      std::vector<std::string> parts;  // parts of it
      std::string err;
    };
    const Form forms[] = {
        {{}, line, {}, ""},
        {{"--check"}, line, {}, ""},
        {{"--disk", "1"}, line, {}, ""},
        {{"--track", "3", "--dump"}, line, {}, ""},
        {{"--json"}, "", {"\"disks\":[]", "\"not_d88\":\"" + bare + "\"", "\"sound\":false}"}, ""},
        {{"--svg", "--check"}, "", {title, drawn}, ""},
        {{"--raw"}, "", {}, refusal},
    };
    for (const Form& form : forms) {
      SCOPED_TRACE(form.args.empty() ? "text" : form.args[0]);
      const RunResult run = Run(file.bytes, form.args);
      EXPECT_EQ(run.status, 1);
      EXPECT_EQ(run.err, form.err);
      if (form.parts.empty()) {
        EXPECT_EQ(run.out, form.out);
      }
      for (const std::string& part : form.parts) {
        EXPECT_NE(run.out.find(part), std::string::npos) << part << "\n" << run.out;
      }
      EXPECT_EQ(run.out.find(" disk<"), std::string::npos) << run.out;
    }
  }
}

// A file of 4.8 GB holding four disks of 1.2 GB, made sparse: disks are
// indexed at offsets up to 2^31 - 1, and the last disk indexed says that
// the file goes on where indexing stopped, in the text and in JSON.
TEST_F(D88infoTest, TellsWhereIndexingStopsAtTheOffsetLimit) {
#ifdef _WIN32
  GTEST_SKIP() << "a sparse file of 4.8 GB is made on POSIX file systems only";
#else
  constexpr int64_t kDiskSize = 1200000000;
  DiskSpec disk = PlainDisk(1, 1);
  disk.sizeField = kDiskSize;
  const std::vector<uint8_t> bytes = BuildDisk(disk);
  const std::string path = dir.File("large.d88");
  {
    std::ofstream out(path, std::ios::binary);
    for (int k = 0; k < 4; ++k) {
      out.seekp(k * kDiskSize);
      out.write(reinterpret_cast<const char*>(bytes.data()),
                static_cast<std::streamsize>(bytes.size()));
    }
    ASSERT_TRUE(out.flush());
  }
  std::error_code error;
  std::filesystem::resize_file(path, 4 * kDiskSize, error);
  struct stat info;
  if (error || stat(path.c_str(), &info) != 0 || info.st_blocks > 2048) {
    std::filesystem::remove(path, error);
    GTEST_SKIP() << "the file system makes no sparse file";
  }
  const std::string warning =
      "warning: disk 1: the file goes on for 2400000000 bytes after it, but the next disk would "
      "start at 0x8f0d1800, past 2^31 - 1, beyond which disks are not indexed: indexing stops "
      "here\n";
  const RunResult text = RunD88info({"large.d88"}, dir);
  EXPECT_EQ(text.status, 0);
  EXPECT_EQ(text.out.compare(0, 37, "large.d88: 4800000000 bytes, 2 disks\n"), 0) << text.out;
  EXPECT_NE(text.out.find("\ndisk 1: offset 0x47868c00, size 1200000000, media 2DD (0x10), "
                          "protect no, name \"\"\n" +
                          warning),
            std::string::npos)
      << text.out;
  EXPECT_EQ(CountOf(text.out, "warning: "), 1u) << text.out;
  EXPECT_EQ(RunD88info({"--check", "large.d88"}, dir).status, 2);
#ifdef D88_HAVE_JSON
  const RunResult json = RunD88info({"--json", "large.d88"}, dir);
  EXPECT_EQ(json.status, 0);
  EXPECT_NE(json.out.find("\"warnings\":[{\"kind\":\"next_disk_past_offset_limit\",\"disk\":1,"
                          "\"track\":null,\"sector\":null,\"id\":null,\"text\":\"" +
                          warning.substr(17, warning.size() - 18) + "\"}]}],"),
            std::string::npos)
      << json.out;
  EXPECT_NE(json.out.find("\"sound\":false}"), std::string::npos);
#endif
  std::filesystem::remove(path, error);
#endif
}

// The real images beside the project, where they are.
TEST(D88infoRealImagesTest, ShowsTheirDisksAndTheirFaults) {
  const std::filesystem::path images = D88_SHARED_IMAGES;
  if (!std::filesystem::exists(images / "HuBASIC_Format_2D.d88")) {
    GTEST_SKIP() << "no real images at " << images;
  }
  TempDir cwd;
  struct Case {
    const char* file;
    std::vector<std::string> expected;
    int warnings;
  };
  const Case cases[] = {
      {"HuBASIC_Format_2D.d88",
       {("disk 0: offset 0x00000000, size 348848, media 2D (0x00), protect no, name "
         "\"by_github_ORYZAP\"\n"),
        "warning: disk 0: the name field has no NUL: its 17th byte is 0x41",
        "disk 0: 80 tracks present\n", "  track  79 at 0x000541b0: 16 sectors, C39 H1 R1-16 N1\n",
        "disk 0: layout: 40 cylinders x 2 heads, 16 x 256-byte sectors, double density\n"},
       1},
      {"SOS_TEST.d88",
       {"name \"\"\n", "disk 0: 80 tracks present\n",
        "  track   0 at 0x000002b0: 16 sectors, C0 H0 R1-16 N1\n"},
       0},
      {"Legacy89DiskKit_test_truncated.d88",
       {"disk.d88: 344768 bytes, 1 disk\n", "name \"TEST DISK\"\n", "disk 0: 80 tracks present\n",
        ("  track  79 at 0x000541b0: 1 sector, C39 H1 R1 N1\n"
         "warning: disk 0, track 79, sector 2: the file ends inside the track: 1 of 16 "
         "sectors are there\n"),
        ("disk 0: layout: 40 cylinders x 2 heads, 16 x 256-byte sectors on 79 of 80 tracks, "
         "double density\n")},
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    std::filesystem::copy_file(images / c.file, cwd.File("disk.d88"),
                               std::filesystem::copy_options::overwrite_existing);
    const RunResult run = RunD88info({"disk.d88"}, cwd);
    EXPECT_EQ(run.status, 0);
    for (const std::string& line : c.expected) {
      EXPECT_NE(run.out.find(line), std::string::npos) << line << "\n" << run.out;
    }
    EXPECT_EQ(CountOf(run.out, "warning: "), static_cast<size_t>(c.warnings)) << run.out;
  }
}

#ifndef _WIN32
// Started with standard output closed (">&-"), d88info opens the image under
// another number and fails at its first write, in every form; with
// standard input or error closed it reports as always.
TEST_F(D88infoTest, AClosedStandardOutputIsAWriteError) {
  const std::vector<uint8_t> bytes = BuildDisk(TwoByTwo("TWO"));
  ASSERT_TRUE(d88test::WriteFile(dir.File("disk.d88"), bytes));
  const std::string lost = "d88info: write error: Bad file descriptor\n";
  const std::string report = RunD88info({"disk.d88"}, dir).out;
  ASSERT_FALSE(report.empty());
  struct Case {
    std::vector<std::string> args;
    std::vector<int> closed;
    int status;
    std::string out;
    std::string err;
  };
  const Case cases[] = {
      {{"disk.d88"}, {1}, 1, "", lost},
#ifdef D88_HAVE_JSON
      {{"--json", "disk.d88"}, {1}, 1, "", lost},
#endif
      {{"--svg", "disk.d88"}, {1}, 1, "", lost},
      {{"--raw", "-t", "0", "disk.d88"}, {1}, 1, "", lost},
      {{"-t", "0", "--dump", "disk.d88"}, {0, 1}, 1, "", lost},
      {{"disk.d88"}, {0, 2}, 0, report, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0]);
    std::vector<std::string> argv = {D88INFO_PATH};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    d88test::RunOptions options;
    options.closedDescriptors = c.closed;
    const RunResult run = d88test::RunProgram(argv, dir.path(), options);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.out, c.out);
    EXPECT_EQ(run.err, c.err);
  }
  EXPECT_EQ(d88test::ReadFile(dir.File("disk.d88")), bytes);
}
#endif

}  // namespace
