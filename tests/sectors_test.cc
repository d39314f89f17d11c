#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "d88/d88_image.h"
#include "tests/support/d88_test_image.h"
#include "tests/support/run_program.h"

namespace {

using d88test::SectorData;

// One track of 65,536 headers, header k (from 1) C k / 256, R k % 256,
// without data: a header right after a header. Every count is 1 but the
// first header's, 2, and header 65,535's, |countAt65535|.
d88test::DiskSpec HeadersOnlyDisk(int countAt65535) {
  d88test::TrackSpec track;
  for (int k = 1; k <= 65536; ++k) {
    d88test::SectorSpec sector;
    sector.r = k % 256;
    sector.c = k / 256;
    sector.sectorCount = k == 1 ? 2 : (k == 65535 ? countAt65535 : 1);
    sector.defaultData = false;
    track.sectors.push_back(sector);
  }
  d88test::DiskSpec disk;
  disk.tracks.push_back(track);
  return disk;
}

class SectorsTest : public ::testing::Test {
 protected:
  void Open(const d88test::DiskSpec& disk) {
    const std::string path = dir.File("image.d88");
    ASSERT_TRUE(d88test::WriteFile(path, d88test::BuildDisk(disk)));
    ASSERT_TRUE(image.Open(path.c_str()));
    ASSERT_TRUE(image.SelectDisk(0));
  }

  d88test::TempDir dir;
  d88::D88Image image;
};

// Runs over the sample disk (160 tracks of R 1-18): where each run ends,
// read off the data, which carry the C, H, R of their sector.
TEST_F(SectorsTest, RunsStepAcrossRecordsHeadsAndCylinders) {
  struct Case {
    const char* name;
    int first, last;     // sector range
    int track, c, h, r;  // start, N 1
    int length;
    int delivered;
    int endC, endH, endR;  // last sector of the run
    int endBytes;          // bytes used of it
  };
  const Case cases[] = {
      {"head 0 to head 1", 1, 16, 2, 1, 0, 9, 4094, 4094, 1, 1, 8, 254},
      {"head 1 to next cylinder", 1, 16, 3, 1, 1, 9, 3080, 3080, 2, 0, 5, 8},
      {"two tracks on", 1, 16, 4, 2, 0, 9, 3260, 3260, 2, 1, 5, 188},
      {"within one track", 1, 16, 18, 9, 0, 1, 3314, 3314, 9, 0, 13, 242},
      {"length not a multiple", 1, 16, 74, 37, 0, 9, 1000, 1000, 37, 0, 12, 232},
      {"whole sectors", 1, 16, 79, 39, 1, 9, 512, 512, 39, 1, 10, 256},
      {"head 1 to head 0", 1, 16, 77, 38, 1, 11, 2748, 2748, 39, 0, 5, 188},
      {"ends 12 bytes in", 1, 16, 76, 38, 0, 1, 2316, 2316, 38, 0, 10, 12},
      {"range 17-18", 17, 18, 10, 5, 0, 17, 512, 512, 5, 0, 18, 256},
      {"256 sectors", 17, 18, 12, 6, 0, 18, 65500, 65500, 70, 0, 17, 220},
      {"last record moves on at once", 1, 18, 0, 0, 0, 18, 512, 512, 0, 1, 1, 256},
      // Above lastSector the record only counts up: R 19 is not there.
      {"never wraps", 1, 16, 0, 0, 0, 17, 1024, 512, 0, 0, 18, 256},
      {"missing first sector", 1, 16, 160, 80, 0, 1, 256, 0, 0, 0, 0, 0},
      {"length 0", 1, 16, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0},
      {"negative length", 1, 16, 0, 0, 0, 1, -1, 0, 0, 0, 0, 0},
  };
  Open(d88test::SampleDisk());
  std::vector<uint8_t> dest(65536);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    image.SetSectorRange(c.first, c.last);
    ASSERT_EQ(image.ReadSectors(c.track, c.c, c.h, c.r, 1, dest.data(), c.length), c.delivered);
    if (c.delivered == 0) continue;
    EXPECT_EQ(dest[0], c.c);
    EXPECT_EQ(dest[1], c.h);
    EXPECT_EQ(dest[2], c.r);
    const int endStart = c.delivered - c.endBytes;
    EXPECT_EQ(dest[endStart], c.endC);
    EXPECT_EQ(dest[endStart + 1], c.endH);
    EXPECT_EQ(dest[endStart + 2], c.endR);
  }
}

TEST_F(SectorsTest, LongRunDeliversEachSectorInOrder) {
  Open(d88test::SampleDisk());
  image.SetSectorRange(17, 18);
  std::vector<uint8_t> expected = SectorData(6, 0, 18, 1, 256);
  for (int track = 13; track <= 139; ++track) {
    for (int r = 17; r <= 18; ++r) {
      const std::vector<uint8_t> sector = SectorData(track / 2, track % 2, r, 1, 256);
      expected.insert(expected.end(), sector.begin(), sector.end());
    }
  }
  const std::vector<uint8_t> last = SectorData(70, 0, 17, 1, 256);
  expected.insert(expected.end(), last.begin(), last.begin() + 220);
  ASSERT_EQ(expected.size(), 65500u);

  std::vector<uint8_t> dest(65500);
  ASSERT_EQ(image.ReadSectors(12, 6, 0, 18, 1, dest.data(), 65500), 65500);
  EXPECT_EQ(dest, expected);
}

TEST_F(SectorsTest, ShortSectorEndsTheRunUnlessOnlyItsStartIsWanted) {
  d88test::DiskSpec disk;
  disk.tracks.push_back(d88test::PlainTrack(0, 0, 0, 1, 3));
  disk.tracks[0].sectors[1].defaultData = false;
  disk.tracks[0].sectors[1].data.assign(100, 0x5A);
  Open(disk);

  std::vector<uint8_t> dest(768, 0);
  EXPECT_EQ(image.ReadSectors(0, 0, 0, 1, 1, dest.data(), 768), 256);
  EXPECT_EQ(dest[256], 0x5A) << "the short sector is copied, not counted";
  EXPECT_EQ(image.ReadSectors(0, 0, 0, 1, 1, dest.data(), 356), 356);
  EXPECT_EQ(image.ReadSectors(0, 0, 0, 1, 1, dest.data(), 357), 256);
}

// The chunk of a run is 128 << N: a run of N 0, 2 or 3 across a track end
// takes each sector whole and the remainder from the last.
TEST_F(SectorsTest, RunsOfOtherSizeCodesStepByTheirSectorSize) {
  for (int n : {0, 2, 3}) {
    SCOPED_TRACE(n);
    const int size = 128 << n;
    Open(d88test::PlainDisk(4, 4, n));
    image.SetSectorRange(1, 4);
    // From R 3 of track 0: R 3, R 4, then R 1-4 of track 1 and half of R 1
    // of track 2.
    const int length = 6 * size + size / 2;
    std::vector<uint8_t> expected;
    const int run[][3] = {{0, 0, 3}, {0, 0, 4}, {0, 1, 1}, {0, 1, 2},
                          {0, 1, 3}, {0, 1, 4}, {1, 0, 1}};
    for (const auto& s : run) {
      const std::vector<uint8_t> data = SectorData(s[0], s[1], s[2], n, size);
      expected.insert(expected.end(), data.begin(), data.end());
    }
    expected.resize(length);
    std::vector<uint8_t> dest(length);
    ASSERT_EQ(image.ReadSectors(0, 0, 0, 3, n, dest.data(), length), length);
    EXPECT_EQ(dest, expected);
  }
}

// Where a run stops, as the run had stepped it, with the bytes it wanted.
TEST_F(SectorsTest, ShortRunTellsWhereItStopped) {
  d88test::DiskSpec disk = d88test::PlainDisk(2, 4, 2);
  disk.tracks[1].sectors.pop_back();  // track 1 lacks R 4
  Open(disk);
  image.SetSectorRange(1, 4);
  std::vector<uint8_t> dest(4096);
  d88::RunStop stop = {};
  ASSERT_EQ(image.ReadSectors(0, 0, 0, 2, 2, dest.data(), 3500, &stop), 6 * 512);
  EXPECT_EQ(stop.track, 1);
  EXPECT_EQ(stop.cylinder, 0);
  EXPECT_EQ(stop.head, 1);
  EXPECT_EQ(stop.record, 4);
  EXPECT_EQ(stop.sizeCode, 2);
  EXPECT_EQ(stop.wanted, 3500 - 6 * 512);
}

// No count can end a walk past 65,535 headers, the largest count a header
// holds: here every count is 1 but the first, 2, so k never equals one.
TEST_F(SectorsTest, WalksVisitAtMost65535Headers) {
  Open(HeadersOnlyDisk(1));
  uint8_t dest[4];
  // Header 65535 is C 255 R 255; header 65536 is C 0 R 0.
  EXPECT_EQ(image.ReadSector(0, 255, 0, 255, 1, dest, 4), 0) << "no data, but found";
  EXPECT_EQ(image.DiagnoseSector(0, 255, 0, 255, 1, 1).fault, d88::SectorFault::kSectorShort);
  EXPECT_EQ(image.DiagnoseSector(0, 0, 0, 0, 1, 1).fault, d88::SectorFault::kSectorNotOnTrack);
  std::vector<d88::SectorHeader> headers(70000);
  EXPECT_EQ(image.GetSectorHeaders(0, headers.data(), 70000), 65535);
  const d88::TrackListing listing = image.CountSectorHeaders(0);
  EXPECT_EQ(listing.headers, 65535);
  EXPECT_EQ(listing.end, d88::ListingEnd::kHeaderBound);
}

// 65,535 headers of which the last carries that count: the listing ends
// there at its count, which a listing stopped at the bound does not.
TEST_F(SectorsTest, ACountOf65535EndsAtTheBound) {
  Open(HeadersOnlyDisk(65535));
  const d88::TrackListing listing = image.CountSectorHeaders(0);
  EXPECT_EQ(listing.headers, 65535);
  EXPECT_EQ(listing.end, d88::ListingEnd::kCountReached);
}

// Everything the walks of |image| give for tracks |first| to |end| - 1 and
// the identities |ids| (C, H, R, N each), as one text to compare.
std::string Survey(d88::D88Image& image, int first, int end,
                   const std::vector<std::vector<int>>& ids) {
  std::string seen;
  std::vector<uint8_t> data(70000);
  std::vector<d88::SectorHeader> headers(2000);
  for (int t = first; t < end; ++t) {
    for (const std::vector<int>& id : ids) {
      const int32_t got = image.ReadSector(t, id[0], id[1], id[2], id[3], data.data(), 300);
      seen += std::to_string(got) + ":" + std::string(data.begin(), data.begin() + got) + ",";
      const d88::SectorDiagnosis why = image.DiagnoseSector(t, id[0], id[1], id[2], id[3], 300);
      seen += std::to_string(static_cast<int>(why.fault)) + "/" + std::to_string(why.header) + "/" +
              std::to_string(why.dataSize) + ";";
    }
    const d88::TrackListing listing = image.CountSectorHeaders(t);
    seen += std::to_string(listing.headers) + "/" + std::to_string(static_cast<int>(listing.end));
    const int32_t listed = image.GetSectorHeaders(t, headers.data(), 2000);
    for (int32_t k = 0; k < listed; ++k) {
      const d88::SectorHeader& h = headers[k];
      seen += " " + std::to_string(h.record) + "." + std::to_string(h.sectorCount) + "@" +
              std::to_string(h.dataOffset);
    }
    seen += "\n";
  }
  return seen;
}

// Tracks whose entries lead to the successive headers of |block|, from
// its first: track t starts at header |starts|[t].
d88test::DiskSpec StaggeredBlock(const d88test::TrackSpec& block, const std::vector<int>& starts) {
  d88test::DiskSpec disk;
  disk.tracks.push_back(block);
  std::vector<int64_t> at = {d88::kDiskHeaderSize};
  for (const d88test::SectorSpec& sector : block.sectors) {
    at.push_back(at.back() + d88::kSectorHeaderSize +
                 (sector.defaultData ? 128 << sector.n : int64_t(sector.data.size())));
  }
  for (size_t t = 0; t < starts.size(); ++t) disk.trackEntries[int(t)] = at[starts[t]];
  return disk;
}

// |count| identical headers C0 H0 R |r| N1, of sector count |sectorCount|
// and |size| bytes of data each, the data of each its own (byte k of the
// i-th: i + k).
void AddLikeHeaders(d88test::TrackSpec* block, int count, int r, int sectorCount, int size) {
  for (int i = 0; i < count; ++i) {
    d88test::SectorSpec sector;
    sector.r = r;
    sector.sectorCount = sectorCount;
    sector.defaultData = false;
    for (int k = 0; k < size; ++k) sector.data.push_back(static_cast<uint8_t>(i + k));
    block->sectors.push_back(sector);
  }
}

// A walk that comes to headers that an earlier walk passed, a run of like
// headers or headers far apart, goes through them from memory: it finds
// what a walk that reads them finds, whatever walked there before. Each shape is surveyed by one
// reader whose walks follow one another, twice, and then by a fresh reader
// for each track, whose walks find nothing remembered.
TEST_F(SectorsTest, RememberedHeadersReadAsTheFile) {
  struct Case {
    const char* name;
    d88test::DiskSpec disk;
    int tracks;
  };
  std::vector<Case> cases;
  {
    // Counts of 12 that end each walk inside the run, wherever it began.
    d88test::TrackSpec block;
    AddLikeHeaders(&block, 20, 9, 12, 0);
    AddLikeHeaders(&block, 2, 1, 65535, 256);
    cases.push_back({"counts inside a run", StaggeredBlock(block, {0, 3, 11, 12, 19, 5, 20}), 7});
  }
  {
    // A run of counts of 0, which end reads and not listings.
    d88test::TrackSpec block;
    AddLikeHeaders(&block, 3, 9, 65535, 16);
    AddLikeHeaders(&block, 10, 7, 0, 0);
    AddLikeHeaders(&block, 1, 1, 65535, 256);
    cases.push_back({"counts of 0", StaggeredBlock(block, {0, 4, 2, 13, 3, 1}), 6});
  }
  {
    // The matching sector itself repeated, with data of its own each: reads
    // find the first of the walk.
    d88test::TrackSpec block;
    AddLikeHeaders(&block, 4, 9, 65535, 300);
    AddLikeHeaders(&block, 30, 1, 65535, 256);
    cases.push_back({"a run of the sector read", StaggeredBlock(block, {6, 0, 20, 33, 4}), 5});
  }
  {
    // A run longer than a walk goes: a walk from its start ends at the
    // bound, one from further on reaches the sector after it.
    d88test::TrackSpec block;
    AddLikeHeaders(&block, 65600, 9, 65535, 0);
    AddLikeHeaders(&block, 1, 1, 65535, 256);
    cases.push_back({"past the bound", StaggeredBlock(block, {0, 100, 65, 64, 66}), 5});
  }
  {
    // Headers of their own, far apart (more than half a buffer of data
    // each), whose counts end each walk 25 headers on.
    d88test::TrackSpec block;
    for (int i = 0; i < 40; ++i) AddLikeHeaders(&block, 1, 10 + i, 25, 9000);
    AddLikeHeaders(&block, 1, 1, 65535, 256);
    cases.push_back({"far headers", StaggeredBlock(block, {0, 7, 20, 39, 3, 16}), 6});
  }
  const std::vector<std::vector<int>> ids = {
      {0, 0, 1, 1}, {0, 0, 9, 1}, {0, 0, 7, 1}, {0, 0, 30, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Open(c.disk);
    const std::string once = Survey(image, 0, c.tracks, ids);
    EXPECT_EQ(Survey(image, 0, c.tracks, ids), once);
    std::string fresh;
    for (int t = 0; t < c.tracks; ++t) {
      d88::D88Image cold;
      ASSERT_TRUE(cold.Open(dir.File("image.d88").c_str()));
      ASSERT_TRUE(cold.SelectDisk(0));
      fresh += Survey(cold, t, t + 1, ids);
    }
    EXPECT_EQ(fresh, once);
  }
}

TEST_F(SectorsTest, OutOfRangeSizeCodesReadNothing) {
  Open(d88test::SampleDisk());
  uint8_t dest[256];
  for (int sizeCode : {-1, 25, 40, 256}) {
    SCOPED_TRACE(sizeCode);
    EXPECT_EQ(image.ReadSectors(0, 0, 0, 1, sizeCode, dest, sizeof(dest)), 0);
  }
}

}  // namespace
