// Malformed images through the real programs: each row is one fault in the
// sample disk, with what d88cut must do with it (status, messages, files)
// and the line d88info must show for it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/cut_table.h"
#include "tests/support/d88_test_image.h"
#include "tests/support/run_program.h"

namespace {

using d88test::DiskSpec;
using d88test::RunProgram;
using d88test::RunResult;
using d88test::TempDir;

constexpr int64_t kSampleSize = 784048;
constexpr int64_t kTrackBytes = 18 * 272;

int64_t SectorHeaderAt(int track, int sector) {  // sector counted from 0
  return 688 + track * kTrackBytes + sector * 272;
}

std::vector<uint8_t> Sample(const std::function<void(DiskSpec*)>& change) {
  DiskSpec disk = d88test::SampleDisk();
  change(&disk);
  return d88test::BuildDisk(disk);
}

std::vector<uint8_t> SampleCutAt(int64_t length) {
  std::vector<uint8_t> bytes = Sample([](DiskSpec*) {});
  bytes.resize(length);
  return bytes;
}

std::string Short(const char* name, int got, int length, const std::string& reason) {
  return std::string(name) + ": only " + std::to_string(got) + " of " + std::to_string(length) +
         " bytes could be read: " + reason + "\n";
}

// The six files of track 79 read nothing when the track cannot be read,
// and ADPCM, which runs through tracks 12 to 140, stops after track 78;
// |fault| is what keeps track 79 from being read.
std::string Track79Missing(const std::string& fault) {
  return Short("MUS02", 0, 512, fault) + Short("MUS03", 0, 768, fault) +
         Short("MUS04", 0, 512, fault) + Short("MUS05", 0, 512, fault) +
         Short("MUS11", 0, 1280, fault) + Short("MUS12", 0, 768, fault) +
         Short("ADPCM", 256 + 66 * 512, 65500, fault);
}

// Where a row's messages name the image, which lies in each run's folder.
const char kImageMark[] = "@IMAGE";

// Every cut reads nothing: its first track is absent. The last line says
// that none could be read and where to look.
std::string AllMissing() {
  std::string lines;
  for (const d88test::ExpectedCut& cut : d88test::kCuts) {
    lines +=
        Short(cut.name, 0, cut.length, "track " + std::to_string(2 * cut.c + cut.h) + " is absent");
  }
  return lines + kImageMark + ": none of the twenty files could be read; d88info " + kImageMark +
         " shows what the image holds\n";
}

// |text| with the image's path in place of each kImageMark.
std::string ForImage(std::string text, const std::string& image) {
  for (size_t at = text.find(kImageMark); at != std::string::npos;
       at = text.find(kImageMark, at + image.size())) {
    text.replace(at, std::strlen(kImageMark), image);
  }
  return text;
}

struct Row {
  const char* name;
  std::function<std::vector<uint8_t>()> image;
  int cutStatus;
  std::string cutErr;    // "" for none; with status 1 the whole message after the path
  std::string infoLine;  // a line of d88info's output, "warning: " lines included
};

std::vector<Row> Rows() {
  return {
      {"track entry 0", [] { return Sample([](DiskSpec* d) { d->trackEntries[79] = 0; }); }, 2,
       Track79Missing("track 79 is absent"), "disk 0: 159 tracks present"},
      {"track entry equal to the disk size",
       [] { return Sample([](DiskSpec* d) { d->trackEntries[79] = kSampleSize; }); }, 2,
       Track79Missing("the file ends before track 79"),
       "warning: disk 0, track 79: the file ends before the first sector header"},
      {"track entry above the disk size",
       [] { return Sample([](DiskSpec* d) { d->trackEntries[79] = kSampleSize + 1; }); }, 2,
       Track79Missing("track 79 is absent"),
       "warning: disk 0, track 79: table entry 784049 is beyond the disk size 784048: the "
       "track is not read"},
      {"negative track entry",
       [] { return Sample([](DiskSpec* d) { d->trackEntries[79] = -100; }); }, 2,
       Track79Missing("track 79 starts before the start of the file"),
       "warning: disk 0, track 79: table entry 4294967196 is 2^31 or more: reads take it as "
       "-100"},
      {"disk size 0", [] { return Sample([](DiskSpec* d) { d->sizeField = 0; }); }, 2, AllMissing(),
       "warning: disk 0: size field 0 is below the header length 688: the next disk starts "
       "at the same offset"},
      {"negative disk size", [] { return Sample([](DiskSpec* d) { d->sizeField = 0xFFFFFFFF; }); },
       2, AllMissing(),
       "disk 0: offset 0x00000000, size 4294967295 (2^31 or more: reads take it as -1, and "
       "indexing stops at this disk), media 2DD (0x10), protect no, name \"D88CUT SAMPLE\""},
      {"disk size past the end of the file",
       [] { return Sample([](DiskSpec* d) { d->sizeField = kSampleSize + 1000; }); }, 0, "",
       "warning: disk 0: size field 785048 runs past the end of the file by 1000 bytes"},
      {"more than 64 disks",
       [] {
         std::vector<DiskSpec> disks(70);
         disks[0] = d88test::SampleDisk();
         return d88test::BuildImage(disks);
       },
       0, "", "warning: disk 63: the file goes on after it, but only 64 disks are read"},
      {"sector count 0",
       [] { return Sample([](DiskSpec* d) { d->tracks[2].sectors[0].sectorCount = 0; }); }, 2,
       Short("BIOS", 0, 4088, "track 2 is empty: its first header has a sector count of 0"),
       "warning: disk 0, track 2, sector 1 (C1 H0 R1 N1): sector count 0: the track reads as "
       "empty"},
      {"sector count 65535",
       [] {
         return Sample([](DiskSpec* d) {
           for (auto& s : d->tracks[79].sectors) s.sectorCount = 65535;
         });
       },
       0, "",
       "warning: disk 0, track 79, sector 19 (C40 H0 R1 N1): sector count 18 differs from "
       "65535 in the first header"},
      {"sector count 0 in a later header",
       [] { return Sample([](DiskSpec* d) { d->tracks[74].sectors[3].sectorCount = 0; }); }, 2,
       Short("MUS00", 0, 994,
             "track 74 ends at its header 4, which has a sector count of 0, before sector "
             "C37 H0 R9 N1") +
           Short("MUS06", 762, 1382,
                 "track 74 ends at its header 4, which has a sector count of 0, before sector "
                 "C37 H0 R4 N1") +
           Short("ADPCM", 256 + 61 * 512, 65500,
                 "track 74 ends at its header 4, which has a sector count of 0, before sector "
                 "C37 H0 R17 N1"),
       "warning: disk 0, track 74, sector 4 (C37 H0 R4 N1): sector count 0 differs from 18 "
       "in the first header"},
      {"sector count varying within a track",
       [] { return Sample([](DiskSpec* d) { d->tracks[74].sectors[1].sectorCount = 2; }); }, 2,
       Short("MUS00", 0, 994, "track 74 has no sector C37 H0 R9 N1") +
           Short("MUS06", 506, 1382, "track 74 has no sector C37 H0 R3 N1") +
           Short("ADPCM", 256 + 61 * 512, 65500, "track 74 has no sector C37 H0 R17 N1"),
       "warning: disk 0, track 74, sector 2 (C37 H0 R2 N1): sector count 2 differs from 18 "
       "in the first header"},
      {"data size 0",
       [] {
         return Sample([](DiskSpec* d) {
           d->tracks[18].sectors[4].defaultData = false;
           d->tracks[18].sectors[4].data.clear();
         });
       },
       2, Short("CSM", 1018, 3308, "sector C9 H0 R5 N1 of track 18 holds 0 bytes, 256 wanted"),
       "warning: disk 0, track 18, sector 5 (C9 H0 R5 N1): data size 0, not 256 (128 << N)"},
      {"data size 65535",
       [] { return Sample([](DiskSpec* d) { d->tracks[18].sectors[4].dataSizeField = 65535; }); },
       2,
       // The walk passes 65,535 bytes over R 5 and reads sector data as headers.
       Short("CSM", 1274, 3308,
             "track 18 ends at its header 20, which has a sector count of 0, before sector "
             "C9 H0 R6 N1") +
           Short("ADPCM", 256 + 5 * 512, 65500,
                 "track 18 ends at its header 20, which has a sector count of 0, before "
                 "sector C9 H0 R17 N1"),
       "warning: disk 0, track 18, sector 5 (C9 H0 R5 N1): data size 65535, not 256 (128 << "
       "N)"},
      {"data size past the end of the file",
       [] { return Sample([](DiskSpec* d) { d->tracks[159].sectors[17].dataSizeField = 1000; }); },
       0, "",
       "warning: disk 0, track 159, sector 18 (C79 H1 R18 N1): the file ends inside its "
       "data: 256 of 1000 bytes are there"},
      {"file cut inside the disk header", [] { return SampleCutAt(500); }, 1,
       "no disk image found\n", ""},
      {"file cut inside a sector header", [] { return SampleCutAt(SectorHeaderAt(140, 16) + 8); },
       2,
       Short("ADPCM", 65280, 65500, "the file ends inside track 140 before sector C70 H0 R17 N1"),
       "warning: disk 0, track 140, sector 17: the file ends inside the track: 16 of 18 "
       "sectors are there"},
      {"file cut inside sector data",
       [] { return SampleCutAt(SectorHeaderAt(140, 16) + 16 + 100); }, 2,
       Short("ADPCM", 65280, 65500, "the file ends inside sector C70 H0 R17 N1 of track 140"),
       "warning: disk 0, track 140, sector 17 (C70 H0 R17 N1): the file ends inside its data: "
       "100 of 256 bytes are there"},
      {"the same C/H/R/N twice on a track",
       [] {
         return Sample([](DiskSpec* d) {
           d88test::SectorSpec twin = d->tracks[79].sectors[12];
           twin.defaultData = false;
           twin.data.assign(256, 0xEE);
           d->tracks[79].sectors.push_back(twin);
         });
       },
       0, "",
       "warning: disk 0, track 79, sector 19 (C39 H1 R13 N1): the same C/H/R/N as sector 13, "
       "which reads find first"},
  };
}

TEST(MalformedImageTest, D88cutEndsCleanlyWithTheRightMessages) {
  for (const Row& row : Rows()) {
    SCOPED_TRACE(row.name);
    TempDir cwd;
    const std::string image = cwd.File("disk.d88");
    ASSERT_TRUE(d88test::WriteFile(image, row.image()));
    const RunResult run = RunProgram({D88CUT_PATH, image}, cwd.path());
    EXPECT_EQ(run.status, row.cutStatus);
    std::vector<std::string> expectedFiles = {"disk.d88"};
    if (row.cutStatus == 1) {
      EXPECT_EQ(run.out, "");
      EXPECT_EQ(run.err, image + ": " + row.cutErr);
    } else {
      for (const d88test::ExpectedCut& cut : d88test::kCuts) {
        // A cut that read nothing leaves no file.
        if (row.cutErr.find(std::string(cut.name) + ": only 0 of") == std::string::npos) {
          expectedFiles.push_back(cut.name);
        }
      }
      EXPECT_EQ(run.out, d88test::ProgressLines());
      EXPECT_EQ(run.err, ForImage(row.cutErr, image));
    }
    std::sort(expectedFiles.begin(), expectedFiles.end());
    EXPECT_EQ(cwd.List(), expectedFiles);
  }
}

TEST(MalformedImageTest, D88infoShowsEachFault) {
  for (const Row& row : Rows()) {
    SCOPED_TRACE(row.name);
    TempDir cwd;
    ASSERT_TRUE(d88test::WriteFile(cwd.File("disk.d88"), row.image()));
    const RunResult run = RunProgram({D88INFO_PATH, "disk.d88"}, cwd.path());
    if (row.cutStatus == 1) {
      EXPECT_EQ(run.status, 1);
      EXPECT_EQ(run.err,
                "d88info: disk.d88: no disk image found: the file is shorter than "
                "a disk header\n");
      continue;
    }
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_NE(run.out.find("\n" + row.infoLine + "\n"), std::string::npos)
        << run.out.substr(0, 3000);
  }
}

}  // namespace
