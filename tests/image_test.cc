#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "d88/d88_image.h"
#include "d88/d88_version.h"
#include "tests/support/d88_test_image.h"
#include "tests/support/run_program.h"

namespace {

using d88::D88Image;
using d88::ListingEnd;
using d88test::BuildDisk;
using d88test::BuildImage;
using d88test::DiskSpec;
using d88test::PlainDisk;
using d88test::PlainTrack;
using d88test::SectorData;
using d88test::TrackSpec;

class ImageTest : public ::testing::Test {
 protected:
  // Writes |bytes| to a file and opens it with |image|.
  bool OpenBytes(const std::vector<uint8_t>& bytes) {
    const std::string path = dir.File("image" + std::to_string(files++) + ".d88");
    return d88test::WriteFile(path, bytes) && image.Open(path.c_str());
  }

  // Reads one sector into a buffer and returns what was copied.
  std::vector<uint8_t> Read(int track, int c, int h, int r, int n, int limit = 256) {
    std::vector<uint8_t> buffer(limit > 0 ? limit : 1);
    const int32_t got = image.ReadSector(track, c, h, r, n, buffer.data(), limit);
    buffer.resize(got > 0 ? got : 0);
    return buffer;
  }

  d88test::TempDir dir;
  D88Image image;
  int files = 0;
};

TEST_F(ImageTest, IndexesDisksBySizeField) {
  DiskSpec first = PlainDisk(2, 2);
  first.name = "FIRST";
  first.mediaType = 0x00;
  DiskSpec second = PlainDisk(4, 1, 0);
  second.name = "SECOND";
  second.mediaType = 0x20;
  const std::vector<uint8_t> firstBytes = BuildDisk(first);
  ASSERT_TRUE(OpenBytes(BuildImage({first, second})));

  EXPECT_EQ(image.GetDiskCount(), 2);
  EXPECT_EQ(image.GetDiskOffset(1), static_cast<int32_t>(firstBytes.size()));
  ASSERT_TRUE(image.SelectDisk(1));
  const char* name = image.GetDiskName();
  EXPECT_STREQ(name, "SECOND");
  EXPECT_EQ(image.GetMediaType(), 0x20);
  EXPECT_EQ(Read(3, 1, 1, 1, 0, 128), SectorData(1, 1, 1, 0, 128));
  ASSERT_TRUE(image.SelectDisk(0));
  EXPECT_STREQ(name, "FIRST");  // the same view shows the new selection
  EXPECT_EQ(image.GetMediaType(), 0x00);
  EXPECT_EQ(Read(1, 0, 1, 2, 1), SectorData(0, 1, 2, 1, 256));
}

TEST_F(ImageTest, DiskCountFollowsTheHeaders) {
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    int expected;
    bool atLimit = false;  // stopped because the next disk is past 2^31 - 1
  };
  std::vector<uint8_t> zeroSize = BuildDisk(PlainDisk(1, 1));
  d88test::PutLe32(&zeroSize, 28, 0);
  std::vector<uint8_t> negativeSize = BuildDisk(PlainDisk(1, 1));
  d88test::PutLe32(&negativeSize, 28, 0xFFFFFFF0);
  std::vector<uint8_t> huge = BuildImage({PlainDisk(1, 1), PlainDisk(1, 1)});
  d88test::PutLe32(&huge, 272 + 688 + 28, 0x7FFFFFFF);  // next above 2^31 - 1
  const std::vector<uint8_t> seventy(70 * 688, 0);
  std::vector<uint8_t> chained;
  for (int i = 0; i < 70; ++i) {
    std::vector<uint8_t> header(688, 0);
    d88test::PutLe32(&header, 28, 688);
    chained.insert(chained.end(), header.begin(), header.end());
  }
  const Case cases[] = {
      {"empty file", {}, 0},
      {"687 bytes", std::vector<uint8_t>(687, 0), 0},
      {"one disk", BuildDisk(PlainDisk(2, 2)), 1},
      {"size 0 indexes the same header 64 times", zeroSize, 64},
      {"negative size ends indexing", negativeSize, 1},
      {"position past 2^31 - 1 ends indexing", huge, 2, true},
      {"70 chained disks", chained, 64},
      {"header only, size 0", seventy, 64},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(OpenBytes(c.bytes));
    EXPECT_EQ(image.GetDiskCount(), c.expected);
    EXPECT_EQ(image.IndexStoppedAtOffsetLimit(), c.atLimit);
    EXPECT_EQ(image.SelectDisk(0), c.expected > 0);
    EXPECT_EQ(image.SelectDisk(c.expected), false);
  }
  ASSERT_TRUE(OpenBytes(zeroSize));
  for (int i = 0; i < 64; ++i) EXPECT_EQ(image.GetDiskOffset(i), 0);
}

// A file of 4.8 GB that holds four disks of 1.2 GB, read through a
// positioned read that makes it up: its disk headers at their offsets,
// zeros elsewhere.
constexpr int64_t kLargeDiskSize = 1200000000;
int32_t ReadFourLargeDisks(std::FILE*, int64_t offset, uint8_t* dest, int32_t length) {
  static const std::vector<uint8_t> header = [] {
    DiskSpec disk = PlainDisk(1, 1);
    disk.sizeField = kLargeDiskSize;
    return BuildDisk(disk);
  }();
  const int64_t end = 4 * kLargeDiskSize;
  const int32_t got =
      static_cast<int32_t>(std::min<int64_t>(length, std::max<int64_t>(end - offset, 0)));
  for (int32_t k = 0; k < got; ++k) {
    const int64_t inDisk = (offset + k) % kLargeDiskSize;
    dest[k] = inDisk < static_cast<int64_t>(header.size()) ? header[inDisk] : 0;
  }
  return got;
}

// Disks are indexed at offsets up to 2^31 - 1: a file that goes on past it
// is indexed up to the disk before, and the reader tells why it stopped.
TEST_F(ImageTest, IndexingStopsAtTheOffsetLimit) {
  ASSERT_TRUE(image.Open(std::tmpfile(), ReadFourLargeDisks));
  EXPECT_EQ(image.GetDiskCount(), 2);
  EXPECT_TRUE(image.IndexStoppedAtOffsetLimit());
  EXPECT_EQ(image.GetDiskOffset(1), kLargeDiskSize);
  ASSERT_TRUE(image.SelectDisk(1));
  uint8_t dest[256];
  EXPECT_EQ(image.ReadSector(0, 0, 0, 1, 1, dest, sizeof(dest)), 256);
  // The next file, and a closed reader, start again.
  ASSERT_TRUE(OpenBytes(BuildDisk(PlainDisk(1, 1))));
  EXPECT_FALSE(image.IndexStoppedAtOffsetLimit());
  ASSERT_TRUE(image.Open(std::tmpfile(), ReadFourLargeDisks));
  EXPECT_TRUE(image.Open());
  EXPECT_FALSE(image.IndexStoppedAtOffsetLimit());
}

TEST_F(ImageTest, FailedSelectionLeavesNoDisk) {
  ASSERT_TRUE(OpenBytes(BuildDisk(PlainDisk(4, 4))));
  for (int index : {-1, 1, 64}) {
    SCOPED_TRACE(index);
    ASSERT_TRUE(image.SelectDisk(0));
    ASSERT_EQ(Read(0, 0, 0, 1, 1).size(), 256u);
    EXPECT_FALSE(image.SelectDisk(index));
    EXPECT_STREQ(image.GetDiskName(), "");
    EXPECT_EQ(image.GetMediaType(), -1);
    EXPECT_EQ(image.GetDiskSize(), 0);
    for (int t = 0; t < 4; ++t) EXPECT_TRUE(Read(t, t / 2, t % 2, 1, 1).empty());
  }
}

TEST_F(ImageTest, ClosedReaderReadsNothing) {
  EXPECT_FALSE(image.SelectDisk(0));
  EXPECT_FALSE(image.Open(dir.File("missing.d88").c_str()));
  EXPECT_FALSE(image.SelectDisk(0));
  ASSERT_TRUE(OpenBytes(BuildDisk(PlainDisk(1, 1))));
  ASSERT_TRUE(image.SelectDisk(0));
  EXPECT_TRUE(image.Open());
  EXPECT_EQ(image.GetDiskCount(), 0);
  EXPECT_EQ(image.GetMediaType(), -1);
  EXPECT_FALSE(image.SelectDisk(0));
  EXPECT_TRUE(Read(0, 0, 0, 1, 1).empty());
  uint8_t ids[16];
  EXPECT_EQ(image.GetSectorIds(0, ids, sizeof(ids)), 0);
}

// Every getter of the selected disk, and every read of a track, in each
// state in which no disk is selected; a SelectDisk then works as it does
// after any Open.
TEST_F(ImageTest, NoDiskSelectedShowsInEveryGetter) {
  DiskSpec named = PlainDisk(2, 2);
  named.name = "NAMED";
  named.mediaType = 0x20;
  const std::vector<uint8_t> bytes = BuildDisk(named);
  const std::string path = dir.File("named.d88");
  const std::string other = dir.File("other.d88");
  ASSERT_TRUE(d88test::WriteFile(path, bytes));
  ASSERT_TRUE(d88test::WriteFile(other, BuildDisk(PlainDisk(1, 1))));
  enum class Way { kConstructed, kClosed, kFailedOpen, kNullStream, kOtherFile, kFailedSelect };
  struct Case {
    const char* name;
    Way way;
    bool fileOpen;
    bool otherFile;  // the file open is the other one
  };
  const Case cases[] = {
      {"constructed", Way::kConstructed, false, false},
      {"closed", Way::kClosed, false, false},
      {"failed Open(path)", Way::kFailedOpen, false, false},
      {"Open of a null stream", Way::kNullStream, false, false},
      {"Open of another file", Way::kOtherFile, true, true},
      {"failed SelectDisk", Way::kFailedSelect, true, false},
  };
  const std::string missing = dir.File("missing.d88");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    D88Image reader;
    if (c.way != Way::kConstructed) {
      ASSERT_TRUE(reader.Open(path.c_str()));
      ASSERT_TRUE(reader.SelectDisk(0));
      ASSERT_STREQ(reader.GetDiskName(), "NAMED");
    }
    switch (c.way) {
      case Way::kConstructed:
        break;
      case Way::kClosed:
        ASSERT_TRUE(reader.Open());
        break;
      case Way::kFailedOpen:
        ASSERT_FALSE(reader.Open(missing.c_str()));
        break;
      case Way::kNullStream:
        ASSERT_FALSE(reader.Open(static_cast<std::FILE*>(nullptr)));
        break;
      case Way::kOtherFile:
        ASSERT_TRUE(reader.Open(other.c_str()));
        break;
      case Way::kFailedSelect:
        ASSERT_FALSE(reader.SelectDisk(1));
        break;
    }

    EXPECT_STREQ(reader.GetDiskName(), "");
    EXPECT_EQ(reader.GetDiskSize(), 0);
    EXPECT_EQ(reader.GetMediaType(), -1);
    uint8_t dest[256];
    d88::SectorHeader headers[4];
    for (int t = -1; t <= d88::kMaxTracks; ++t) {
      SCOPED_TRACE(t);
      EXPECT_FALSE(reader.HasTrack(t));
      EXPECT_EQ(reader.GetTrackEntry(t), 0);
      EXPECT_EQ(reader.GetTrackOffset(t), -1);
      EXPECT_EQ(reader.ReadSector(t, t / 2, t % 2, 1, 1, dest, sizeof(dest)), 0);
      EXPECT_EQ(reader.GetSectorIds(t, dest, sizeof(dest)), 0);
      EXPECT_EQ(reader.GetSectorHeaders(t, headers, 4), 0);
      const d88::TrackListing listing = reader.CountSectorHeaders(t);
      EXPECT_EQ(listing.headers, 0);
      EXPECT_EQ(listing.end, ListingEnd::kTrackAbsent);
      EXPECT_EQ(reader.DiagnoseSector(t, t / 2, t % 2, 1, 1, 256).fault,
                d88::SectorFault::kTrackAbsent);
    }
    EXPECT_EQ(reader.ReadSectors(0, 0, 0, 1, 1, dest, sizeof(dest)), 0);
    uint8_t header[688];
    EXPECT_EQ(reader.ReadDiskHeader(0, header), c.fileOpen);
    EXPECT_EQ(reader.ReadFileBytes(0, dest, 4) == 4, c.fileOpen);
    EXPECT_EQ(reader.GetDiskOffset(0), c.fileOpen ? 0 : -1);
    EXPECT_EQ(reader.GetDiskCount(), c.fileOpen ? 1 : 0);
    EXPECT_FALSE(reader.IndexStoppedAtOffsetLimit());
    if (!c.fileOpen) {
      EXPECT_FALSE(reader.SelectDisk(0));
      ASSERT_TRUE(reader.Open(path.c_str()));
    }
    // Selecting after the Open works as it always has.
    ASSERT_TRUE(reader.SelectDisk(0));
    const bool named = !c.otherFile;
    EXPECT_STREQ(reader.GetDiskName(), named ? "NAMED" : "");
    EXPECT_EQ(reader.GetMediaType(), named ? 0x20 : 0x10);
    EXPECT_TRUE(reader.HasTrack(0));
    EXPECT_EQ(reader.GetTrackOffset(0), 688);
    EXPECT_EQ(reader.ReadSector(0, 0, 0, 1, 1, dest, sizeof(dest)), 256);
  }
}

// The views for inspecting an image: what each gives in range and out of
// it; none of them changes the selection or what a read then finds.
TEST_F(ImageTest, InspectionViewsLeaveTheSelection) {
  DiskSpec first = PlainDisk(1, 1);
  first.name = "FIRST";
  DiskSpec second = PlainDisk(2, 1);
  second.name = "SECOND";
  second.mediaType = 0x20;
  const std::vector<uint8_t> bytes = BuildImage({first, second});
  const int32_t secondOffset = static_cast<int32_t>(BuildDisk(first).size());
  const int64_t size = static_cast<int64_t>(bytes.size());
  ASSERT_TRUE(OpenBytes(bytes));
  ASSERT_TRUE(image.SelectDisk(1));

  struct DiskCase {
    int index;
    int32_t offset;  // -1: out of range
  };
  for (const DiskCase& c : {DiskCase{-1, -1}, {0, 0}, {1, secondOffset}, {2, -1}, {64, -1}}) {
    SCOPED_TRACE(c.index);
    EXPECT_EQ(image.GetDiskOffset(c.index), c.offset);
    uint8_t header[688];
    ASSERT_EQ(image.ReadDiskHeader(c.index, header), c.offset >= 0);
    if (c.offset >= 0) {
      EXPECT_EQ(std::memcmp(header, bytes.data() + c.offset, 688), 0);
    }
  }
  struct ByteCase {
    int64_t offset;
    int32_t length;
    int32_t expected;
  };
  const ByteCase byteCases[] = {
      {0, 16, 16}, {size - 4, 16, 4}, {size, 16, 0}, {size + 100, 16, 0},
      {-1, 16, 0}, {0, 0, 0},         {0, -3, 0},    {secondOffset + 688, 272, 272},
  };
  for (const ByteCase& c : byteCases) {
    SCOPED_TRACE(c.offset);
    std::vector<uint8_t> dest(300, 0xAA);
    const int32_t got = image.ReadFileBytes(c.offset, dest.data(), c.length);
    ASSERT_EQ(got, c.expected);
    if (got > 0) {
      EXPECT_EQ(std::memcmp(dest.data(), bytes.data() + c.offset, got), 0);
    }
    EXPECT_EQ(dest[got], 0xAA);
  }

  EXPECT_STREQ(image.GetDiskName(), "SECOND");
  EXPECT_EQ(image.GetMediaType(), 0x20);
  EXPECT_EQ(image.GetTrackOffset(1), secondOffset + 688 + 272);
  EXPECT_EQ(Read(1, 0, 1, 1, 1), SectorData(0, 1, 1, 1, 256));
}

// A failed Open leaves its reason in errno, also past the close of the file
// that was open before.
TEST_F(ImageTest, FailedOpenLeavesTheReasonInErrno) {
  const std::string plain = dir.File("plain.d88");
  ASSERT_TRUE(d88test::WriteFile(plain, BuildDisk(PlainDisk(1, 1))));
  const std::string missing = dir.File("missing.d88");
  struct Case {
    const char* name;
    bool (*open)(D88Image*, const std::string& missing, const std::string& plain);
    int expected;
  };
  const Case cases[] = {
      {"missing file",
       [](D88Image* r, const std::string& m, const std::string&) { return r->Open(m.c_str()); },
       ENOENT},
#ifndef _WIN32
      {"a path through a regular file",
       [](D88Image* r, const std::string&, const std::string& p) {
         return r->Open((p + "/disk.d88").c_str());
       },
       ENOTDIR},
#endif
      {"the stream of a failed fopen",
       [](D88Image* r, const std::string& m, const std::string&) {
         return r->Open(std::fopen(m.c_str(), "rb"));
       },
       ENOENT},
      {"a null stream keeps errno as it was",
       [](D88Image* r, const std::string&, const std::string&) {
         errno = EMFILE;
         return r->Open(static_cast<std::FILE*>(nullptr));
       },
       EMFILE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(image.Open(plain.c_str()));
    errno = 0;
    EXPECT_FALSE(c.open(&image, missing, plain));
    EXPECT_EQ(errno, c.expected);
    EXPECT_EQ(image.GetDiskCount(), 0);
  }
}

// The library and its header name the same version, the project's.
TEST(VersionTest, HeaderAndLibraryAgree) {
  EXPECT_STREQ(D88_VERSION_STRING, D88_VERSION);
  EXPECT_STREQ(d88::GetLibraryVersion(), D88_VERSION_STRING);
  const std::string parts = std::to_string(D88_VERSION_MAJOR) + "." +
                            std::to_string(D88_VERSION_MINOR) + "." +
                            std::to_string(D88_VERSION_PATCH);
  EXPECT_EQ(parts, D88_VERSION_STRING);
  EXPECT_EQ(D88_VERSION_NUMBER,
            D88_VERSION_MAJOR * 10000 + D88_VERSION_MINOR * 100 + D88_VERSION_PATCH);
}

// Open file descriptors of this process.
size_t OpenDescriptors() {
  size_t count = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    (void)entry;
    ++count;
  }
  return count;
}

TEST_F(ImageTest, SecondOpenReplacesTheFirstFile) {
#ifdef _WIN32
  GTEST_SKIP() << "the open files of a process are counted in /proc";
#endif
  DiskSpec other = PlainDisk(1, 1);
  other.name = "OTHER";
  ASSERT_TRUE(OpenBytes(BuildImage({PlainDisk(1, 1), PlainDisk(1, 1)})));
  const size_t descriptors = OpenDescriptors();
  ASSERT_TRUE(OpenBytes(BuildDisk(other)));
  EXPECT_EQ(OpenDescriptors(), descriptors) << "the first file is closed";
  EXPECT_EQ(image.GetDiskCount(), 1);
  ASSERT_TRUE(image.SelectDisk(0));
  EXPECT_STREQ(image.GetDiskName(), "OTHER");
}

// A stream opened elsewhere reads as the file would, and the reader closes
// it: in memory where the system has such streams, so that a stream left
// open shows as a leak.
TEST_F(ImageTest, OpensAStreamItIsGiven) {
  std::vector<uint8_t> bytes = BuildImage({PlainDisk(2, 2), PlainDisk(1, 1)});
#ifdef _WIN32
  std::FILE* stream = std::tmpfile();
  ASSERT_NE(stream, nullptr);
  ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), stream), bytes.size());
  std::rewind(stream);
#else
  std::FILE* stream = fmemopen(bytes.data(), bytes.size(), "rb");
#endif
  ASSERT_TRUE(image.Open(stream));
  EXPECT_EQ(image.GetDiskCount(), 2);
  ASSERT_TRUE(image.SelectDisk(0));
  uint8_t dest[256];
  EXPECT_EQ(image.ReadSector(1, 0, 1, 2, 1, dest, sizeof(dest)), 256);
  EXPECT_EQ(dest[2], 2);
  EXPECT_FALSE(image.Open(static_cast<std::FILE*>(nullptr)));
  EXPECT_EQ(image.GetDiskCount(), 0);
  EXPECT_FALSE(image.SelectDisk(0));
}

TEST_F(ImageTest, NameIsCutAtNulOrSixteenBytes) {
  struct Case {
    std::string field;
    const char* expected;
  };
  const Case cases[] = {
      {"", ""},
      {std::string("AB\0CD", 5), "AB"},
      {"0123456789ABCDEF", "0123456789ABCDEF"},
      {"0123456789ABCDEFG", "0123456789ABCDEF"},  // 17th byte not NUL
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    DiskSpec disk = PlainDisk(1, 1);
    disk.name = c.field;
    ASSERT_TRUE(OpenBytes(BuildDisk(disk)));
    ASSERT_TRUE(image.SelectDisk(0));
    EXPECT_STREQ(image.GetDiskName(), c.expected);
  }
}

TEST_F(ImageTest, ReadSectorCopiesAtMostLimitAndDataSize) {
  ASSERT_TRUE(OpenBytes(BuildDisk(PlainDisk(2, 3))));
  ASSERT_TRUE(image.SelectDisk(0));
  const std::vector<uint8_t> full = SectorData(0, 1, 2, 1, 256);
  EXPECT_EQ(Read(1, 0, 1, 2, 1, 100), std::vector<uint8_t>(full.begin(), full.begin() + 100));
  EXPECT_EQ(Read(1, 0, 1, 2, 1, 1000), full);
  uint8_t untouched[4] = {0xAA, 0xAA, 0xAA, 0xAA};
  EXPECT_EQ(image.ReadSector(1, 0, 1, 2, 1, untouched, 0), 0);
  EXPECT_EQ(image.ReadSector(1, 0, 1, 2, 1, untouched, -5), 0);
  EXPECT_EQ(untouched[0], 0xAA);
}

TEST_F(ImageTest, ReadSectorMatchesAllFourIdBytes) {
  ASSERT_TRUE(OpenBytes(BuildDisk(PlainDisk(2, 3))));
  ASSERT_TRUE(image.SelectDisk(0));
  struct Case {
    const char* name;
    int track, c, h, r, n;
    bool found;
  };
  const Case cases[] = {
      {"exact", 1, 0, 1, 3, 1, true},
      {"other cylinder", 1, 1, 1, 3, 1, false},
      {"other head", 1, 0, 0, 3, 1, false},
      {"record not on track", 1, 0, 1, 4, 1, false},
      {"other size code", 1, 0, 1, 3, 2, false},
      {"cylinder 256 is not 0", 1, 256, 1, 3, 1, false},
      {"record -253 is not 3", 1, 0, 1, -253, 1, false},
      {"C/H are not checked against the track", 0, 0, 0, 3, 1, true},
      {"absent track", 2, 1, 0, 1, 1, false},
      {"track -1", -1, 0, 0, 1, 1, false},
      {"track 164", 164, 0, 0, 1, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Read(c.track, c.c, c.h, c.r, c.n).size(), c.found ? 256u : 0u);
  }
}

TEST_F(ImageTest, ReadSectorFollowsTheStoredHeaders) {
  DiskSpec disk;
  TrackSpec dup = PlainTrack(0, 0, 0, 1, 3);
  dup.sectors[2].r = 1;  // R 1 twice: the first one in file order wins
  dup.sectors[2].defaultData = false;
  dup.sectors[2].data.assign(256, 0xEE);
  TrackSpec empty = PlainTrack(1, 0, 1, 1, 2);
  empty.sectors[0].sectorCount = 0;
  TrackSpec shortCount = PlainTrack(2, 1, 0, 1, 3);
  for (auto& sector : shortCount.sectors) sector.sectorCount = 2;
  TrackSpec small = PlainTrack(3, 1, 1, 1, 2);
  small.sectors[0].defaultData = false;
  small.sectors[0].data.assign(10, 0x77);  // data size field 10
  disk.tracks = {dup, empty, shortCount, small};
  ASSERT_TRUE(OpenBytes(BuildDisk(disk)));
  ASSERT_TRUE(image.SelectDisk(0));

  EXPECT_EQ(Read(0, 0, 0, 1, 1), SectorData(0, 0, 1, 1, 256));
  EXPECT_TRUE(Read(1, 0, 1, 1, 1).empty()) << "count 0 marks the track empty";
  EXPECT_TRUE(Read(1, 0, 1, 2, 1).empty());
  EXPECT_EQ(Read(2, 1, 0, 2, 1).size(), 256u);
  EXPECT_TRUE(Read(2, 1, 0, 3, 1).empty()) << "past the announced count";
  EXPECT_EQ(Read(3, 1, 1, 1, 1), std::vector<uint8_t>(10, 0x77));
  EXPECT_EQ(Read(3, 1, 1, 2, 1), SectorData(1, 1, 2, 1, 256));
}

TEST_F(ImageTest, TrackEntriesDecideWhereTracksAre) {
  // Two disks; the second one's tracks are placed by hand.
  DiskSpec first = PlainDisk(1, 2);
  const int64_t firstSize = static_cast<int64_t>(BuildDisk(first).size());  // 1232
  DiskSpec second = PlainDisk(2, 1);
  const int64_t secondSize = 688 + 2 * 272;
  second.trackEntries[2] = secondSize;        // equal to the size: present
  second.trackEntries[3] = secondSize + 1;    // above the size: absent
  second.trackEntries[4] = -firstSize + 688;  // negative: back into disk 0
  second.trackEntries[5] = -firstSize - 1;    // before the file: fails
  std::vector<uint8_t> bytes = BuildImage({first, second});
  // A track right behind the second disk, where entry 2 points.
  const std::vector<uint8_t> tail = BuildDisk(PlainDisk(3, 1));
  bytes.insert(bytes.end(), tail.begin() + 688 + 2 * 272, tail.end());
  ASSERT_TRUE(OpenBytes(bytes));
  ASSERT_TRUE(image.SelectDisk(1));
  EXPECT_EQ(image.GetDiskSize(), secondSize);

  EXPECT_EQ(Read(1, 0, 1, 1, 1), SectorData(0, 1, 1, 1, 256));
  EXPECT_EQ(Read(2, 1, 0, 1, 1), SectorData(1, 0, 1, 1, 256));
  EXPECT_TRUE(Read(3, 1, 0, 1, 1).empty());
  EXPECT_EQ(Read(4, 0, 0, 2, 1), SectorData(0, 0, 2, 1, 256));
  EXPECT_TRUE(Read(6, 0, 0, 1, 1).empty()) << "entry 0 is absent";

  // After a read the file stands at the next header of track 0 of disk 0
  // (R 2); a failed seek must not read from there.
  EXPECT_EQ(Read(4, 0, 0, 1, 1).size(), 256u);
  EXPECT_TRUE(Read(5, 0, 0, 2, 1).empty());
}

TEST_F(ImageTest, GetSectorIdsListsStoredOrderWithinCapacity) {
  DiskSpec disk;
  TrackSpec interleaved = PlainTrack(0, 0, 0, 1, 3);
  interleaved.sectors[1].r = 3;
  interleaved.sectors[2].r = 2;
  TrackSpec zeroCount = PlainTrack(1, 0, 1, 1, 2);
  for (auto& sector : zeroCount.sectors) sector.sectorCount = 0;
  disk.tracks = {interleaved, zeroCount};
  ASSERT_TRUE(OpenBytes(BuildDisk(disk)));
  ASSERT_TRUE(image.SelectDisk(0));

  uint8_t ids[64];
  ASSERT_EQ(image.GetSectorIds(0, ids, sizeof(ids)), 12);
  const uint8_t expected[12] = {0, 0, 1, 1, 0, 0, 3, 1, 0, 0, 2, 1};
  EXPECT_EQ(std::memcmp(ids, expected, 12), 0);
  std::memset(ids, 0xAA, sizeof(ids));
  EXPECT_EQ(image.GetSectorIds(0, ids, 10), 8);
  EXPECT_EQ(ids[8], 0xAA);
  EXPECT_EQ(image.GetSectorIds(0, ids, 0), 0);
  EXPECT_EQ(image.GetSectorIds(0, ids, 3), 0);
  // A count of 0 never ends the listing: it runs to the end of the file.
  EXPECT_EQ(image.GetSectorIds(1, ids, sizeof(ids)), 8);
  EXPECT_EQ(image.GetSectorIds(2, ids, sizeof(ids)), 0);
}

// How many headers a listing of each kind of track gives, and why it ends;
// listings with that much room, and with one header less, agree with it.
TEST_F(ImageTest, CountSectorHeadersTellsWhereListingsEnd) {
  DiskSpec disk;
  TrackSpec shortCount = PlainTrack(1, 0, 1, 1, 3);
  for (auto& sector : shortCount.sectors) sector.sectorCount = 2;
  TrackSpec zeroCount = PlainTrack(2, 1, 0, 1, 2);  // last in the file
  for (auto& sector : zeroCount.sectors) sector.sectorCount = 0;
  disk.tracks = {PlainTrack(0, 0, 0, 1, 3), shortCount, zeroCount};
  const int64_t size = 688 + 8 * 272;
  disk.trackEntries[3] = size;      // at the end of the file
  disk.trackEntries[4] = size + 1;  // above the size
  disk.trackEntries[5] = -1;        // before the file
  ASSERT_TRUE(OpenBytes(BuildDisk(disk)));
  ASSERT_TRUE(image.SelectDisk(0));
  ASSERT_EQ(image.GetDiskSize(), size);

  struct Case {
    const char* name;
    int track;
    int headers;
    ListingEnd end;
  };
  const Case cases[] = {
      {"count reached", 0, 3, ListingEnd::kCountReached},
      {"count 2 of 3 stored", 1, 2, ListingEnd::kCountReached},
      {"count 0 lists to the end of the file", 2, 2, ListingEnd::kFileEndsInsideTrack},
      {"entry at the end of the file", 3, 0, ListingEnd::kFileEndsBeforeTrack},
      {"entry above the size", 4, 0, ListingEnd::kTrackAbsent},
      {"entry before the file", 5, 0, ListingEnd::kTrackBeforeFile},
      {"entry 0", 6, 0, ListingEnd::kTrackAbsent},
      {"track -1", -1, 0, ListingEnd::kTrackAbsent},
      {"track 164", 164, 0, ListingEnd::kTrackAbsent},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const d88::TrackListing listing = image.CountSectorHeaders(c.track);
    EXPECT_EQ(listing.headers, c.headers);
    EXPECT_EQ(listing.end, c.end);
    std::vector<d88::SectorHeader> headers(c.headers + 1);
    std::vector<uint8_t> ids(4 * (c.headers + 1));
    for (int room : {c.headers + 1, c.headers, c.headers - 1}) {
      if (room <= 0) continue;
      const int listed = room < c.headers ? room : c.headers;
      EXPECT_EQ(image.GetSectorHeaders(c.track, headers.data(), room), listed) << room;
      EXPECT_EQ(image.GetSectorIds(c.track, ids.data(), 4 * room), 4 * listed) << room;
    }
  }
}

// Every length of one image, cut short: each sector gives exactly the bytes
// that lie in the file, and nothing is read from outside it.
TEST_F(ImageTest, TruncationSweep) {
  const DiskSpec disk = PlainDisk(2, 2, 0);  // 4 sectors of 128 bytes
  const std::vector<uint8_t> full = BuildDisk(disk);
  ASSERT_EQ(full.size(), 688u + 4 * 144);
  for (size_t length = 0; length <= full.size(); ++length) {
    SCOPED_TRACE(length);
    ASSERT_TRUE(OpenBytes(std::vector<uint8_t>(full.begin(), full.begin() + length)));
    const bool hasDisk = length >= 688;
    ASSERT_EQ(image.GetDiskCount(), hasDisk ? 1 : 0);
    ASSERT_EQ(image.SelectDisk(0), hasDisk);
    int listed = 0;
    for (int s = 0; s < 4; ++s) {
      const int track = s / 2;
      const int record = s % 2 + 1;
      const int64_t data = 688 + s * 144 + 16;
      const int64_t present = static_cast<int64_t>(length) - data;
      const size_t expected = present < 0 ? 0 : (present > 128 ? 128 : present);
      const std::vector<uint8_t> got = Read(track, 0, track, record, 0, 128);
      ASSERT_EQ(got.size(), expected) << "sector " << s;
      const std::vector<uint8_t> want = SectorData(0, track, record, 0, 128);
      EXPECT_TRUE(std::equal(got.begin(), got.end(), want.begin()));
      if (present >= 0) ++listed;
    }
    uint8_t ids[64];
    EXPECT_EQ(image.GetSectorIds(0, ids, sizeof(ids)) + image.GetSectorIds(1, ids, sizeof(ids)),
              4 * listed);
  }
}

}  // namespace
