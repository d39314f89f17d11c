#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "d88/d88_image.h"
#include "fs/file_system.h"
#include "tests/support/d88_test_image.h"
#include "tests/support/fat_image.h"
#include "tests/support/run_program.h"

namespace {

using d88fs::Geometry;
using d88fs::SectorAddress;
using d88test::DiskSpec;

class FsTest : public ::testing::Test {
 protected:
  bool OpenDisk(const DiskSpec& disk) {
    const std::string path = dir.File("image" + std::to_string(files++) + ".d88");
    return d88test::WriteFile(path, d88test::BuildImage({disk})) && image.Open(path.c_str()) &&
           image.SelectDisk(0);
  }

  d88test::TempDir dir;
  d88::D88Image image;
  int files = 0;
};

TEST_F(FsTest, GeometryComesFromTheSectorHeaders) {
  struct Case {
    const char* name;
    DiskSpec disk;
    Geometry expected;  // cylinders, heads, stride, sectors, N, first R
  };
  DiskSpec oneSided;
  for (int c = 0; c < 40; ++c) oneSided.tracks.push_back(d88test::PlainTrack(c, c, 0, 1, 16, 1));
  DiskSpec evenTracks;
  for (int c = 0; c < 35; ++c) {
    evenTracks.tracks.push_back(d88test::PlainTrack(2 * c, c, 0, 0, 9, 2));
  }
  DiskSpec pc98 = d88test::PlainDisk(154, 8, 3);
  pc98.mediaType = 0x00;  // real 2HD images carry 0x00
  const Case cases[] = {
      {"2HD 1024 x 8", pc98, {77, 2, 2, 8, 3, 1}},
      {"2DD 512 x 9", d88test::PlainDisk(160, 9, 2), {80, 2, 2, 9, 2, 1}},
      {"one head, one track a cylinder", oneSided, {40, 1, 1, 16, 1, 1}},
      {"one head on even tracks, R from 0", evenTracks, {35, 1, 2, 9, 2, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(OpenDisk(c.disk));
    Geometry g;
    ASSERT_TRUE(d88fs::MeasureGeometry(image, 0, &g));
    EXPECT_EQ(g.cylinders, c.expected.cylinders);
    EXPECT_EQ(g.heads, c.expected.heads);
    EXPECT_EQ(g.trackStride, c.expected.trackStride);
    EXPECT_EQ(g.sectorsPerTrack, c.expected.sectorsPerTrack);
    EXPECT_EQ(g.sizeCode, c.expected.sizeCode);
    EXPECT_EQ(g.firstRecord, c.expected.firstRecord);
  }
}

TEST(FsGeometry, LogicalSectorsMapTrackByTrack) {
  const Geometry g{77, 2, 2, 8, 3, 1};
  struct Case {
    int64_t sector;
    bool mapped;
    SectorAddress address;  // track, C, H, R, N
  };
  const Case cases[] = {
      {0, true, {0, 0, 0, 1, 3}},
      {7, true, {0, 0, 0, 8, 3}},
      {8, true, {1, 0, 1, 1, 3}},
      {17, true, {2, 1, 0, 2, 3}},
      {1231, true, {153, 76, 1, 8, 3}},
      {1232, false, {}},
      {-1, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sector);
    SectorAddress a;
    ASSERT_EQ(d88fs::MapSector(g, c.sector, &a), c.mapped);
    if (!c.mapped) continue;
    EXPECT_EQ(a.track, c.address.track);
    EXPECT_EQ(a.cylinder, c.address.cylinder);
    EXPECT_EQ(a.head, c.address.head);
    EXPECT_EQ(a.record, c.address.record);
    EXPECT_EQ(a.sizeCode, c.address.sizeCode);
  }
}

TEST_F(FsTest, ReadingPiecesStopsAtTheFirstSectorNotWhole) {
  DiskSpec disk = d88test::PlainDisk(4, 4);
  disk.tracks[2].sectors.erase(disk.tracks[2].sectors.begin() + 1);  // C1 H0 R2
  ASSERT_TRUE(OpenDisk(disk));
  const d88fs::Pieces pieces = {
      {{0, 0, 0, 3, 1}, 256}, {{1, 0, 1, 1, 1}, 10}, {{2, 1, 0, 2, 1}, 256}, {{3, 1, 1, 1, 1}, 5}};
  std::vector<uint8_t> bytes;
  const d88fs::ReadResult read = d88fs::ReadFile(image, pieces, &bytes);
  std::vector<uint8_t> expected = d88test::SectorData(0, 0, 3, 1, 256);
  const std::vector<uint8_t> second = d88test::SectorData(0, 1, 1, 1, 10);
  expected.insert(expected.end(), second.begin(), second.end());
  EXPECT_EQ(bytes, expected);
  EXPECT_EQ(read.bytes, 266);
  EXPECT_FALSE(read.complete);
  EXPECT_EQ(read.stop.track, 2);
  EXPECT_EQ(read.stop.record, 2);
  EXPECT_EQ(read.why.fault, d88::SectorFault::kSectorNotOnTrack);
  const d88fs::ReadResult check = d88fs::CheckPieces(image, pieces);
  EXPECT_EQ(check.bytes, read.bytes);
  EXPECT_EQ(check.stop.record, 2);
}

}  // namespace

namespace {

using d88fs::FileEntry;
using d88fs::FileFault;
using d88test::FatFile;
using d88test::FatGeometry;

// What a listing found: every entry by its path joined with '/', and the
// bytes each file reads to.
struct Listing {
  std::map<std::string, FileEntry> entries;
  std::map<std::string, std::vector<uint8_t>> bytes;
  std::map<std::string, d88fs::ReadResult> reads;
};

std::string JoinPath(const std::vector<std::string>& path) {
  std::string joined;
  for (const std::string& name : path) joined += (joined.empty() ? "" : "/") + name;
  return joined;
}

class FatTest : public FsTest {
 protected:
  void SetUp() override {
    if (!d88test::HaveMtools()) GTEST_SKIP() << "mtools is not installed";
  }

  Listing List(d88fs::FileSystemKind expected = d88fs::FileSystemKind::kFat12) {
    Listing listing;
    const d88fs::Detection found = d88fs::DetectFileSystem(image);
    EXPECT_EQ(found.kind, expected);
    d88fs::ListFiles(image, found, [&](const FileEntry& entry, const d88fs::Pieces& pieces) {
      const std::string path = JoinPath(entry.path);
      EXPECT_EQ(listing.entries.count(path), 0u) << path;
      listing.entries[path] = entry;
      if (!entry.isDirectory) {
        listing.reads[path] = d88fs::ReadFile(image, pieces, &listing.bytes[path]);
      }
      return true;
    });
    return listing;
  }

  // Offset in |raw| of the directory entry named |name11| (8.3 padded).
  static size_t EntryAt(const std::vector<uint8_t>& raw, const std::string& name11) {
    for (size_t at = 0; at + 32 <= raw.size(); at += 32) {
      if (std::equal(name11.begin(), name11.end(), raw.data() + at)) return at;
    }
    return 0;
  }
};

TEST_F(FatTest, ListsAndReadsEveryFileOfRealImages) {
  for (const FatGeometry& geometry : d88test::FatGeometries()) {
    for (bool keepBpb : {true, false}) {
      if (!keepBpb && geometry.n != 3) continue;
      SCOPED_TRACE(std::string(geometry.name) + (keepBpb ? "" : ", no BPB"));
      std::vector<FatFile> files;
      std::vector<uint8_t> raw = d88test::MakeFatImage(geometry, dir.path(), &files);
      ASSERT_FALSE(raw.empty());
      if (!keepBpb) std::fill(raw.begin() + 11, raw.begin() + 62, 0);
      ASSERT_TRUE(OpenDisk(d88test::FatDisk(geometry, raw)));
      const Listing listing = List();
      size_t fileCount = 0;
      for (const auto& [path, entry] : listing.entries) fileCount += entry.isDirectory ? 0 : 1;
      EXPECT_EQ(fileCount, files.size());
      EXPECT_TRUE(listing.entries.at("SUB").isDirectory);
      EXPECT_TRUE(listing.entries.at("SUB/DEEP").isDirectory);
      for (const FatFile& file : files) {
        SCOPED_TRACE(file.path);
        ASSERT_EQ(listing.entries.count(file.path), 1u);
        const FileEntry& entry = listing.entries.at(file.path);
        EXPECT_TRUE(entry.complete);
        EXPECT_EQ(entry.size, static_cast<int64_t>(file.bytes.size()));
        EXPECT_EQ(entry.kind, "file");
        EXPECT_EQ(entry.date.size(), 19u);  // "YYYY-MM-DD HH:MM:SS"
        EXPECT_TRUE(listing.reads.at(file.path).complete);
        EXPECT_EQ(listing.bytes.at(file.path), file.bytes);
      }
    }
  }
}

TEST_F(FatTest, MissingSectorEndsTheFileBeforeIt) {
  const FatGeometry& geometry = d88test::FatGeometries()[1];
  std::vector<FatFile> files;
  const std::vector<uint8_t> raw = d88test::MakeFatImage(geometry, dir.path(), &files);
  ASSERT_FALSE(raw.empty());
  const FatFile& frag = files.back();
  ASSERT_EQ(frag.path, "FRAG.BIN");
  // FRAG.BIN's third sector: past the hole it fills, so its chain jumps
  // before it.
  const size_t sector = 512;
  int64_t third = -1;
  for (size_t at = 0; at + sector <= raw.size(); at += sector) {
    if (std::equal(frag.bytes.data() + 2 * sector, frag.bytes.data() + 3 * sector,
                   raw.data() + at)) {
      third = static_cast<int64_t>(at / sector);
    }
  }
  ASSERT_GE(third, 0);
  d88test::DiskSpec disk = d88test::FatDisk(geometry, raw);
  const int64_t track = third / geometry.sectors;
  auto& sectors = disk.tracks[track].sectors;
  sectors.erase(sectors.begin() + third % geometry.sectors);
  ASSERT_TRUE(OpenDisk(disk));
  const Listing listing = List();
  const FileEntry& entry = listing.entries.at("FRAG.BIN");
  EXPECT_FALSE(entry.complete);
  EXPECT_EQ(entry.fault, FileFault::kSectorUnreadable);
  EXPECT_EQ(entry.faultSector.track, track);
  EXPECT_EQ(entry.faultSector.record, 1 + third % geometry.sectors);
  EXPECT_EQ(entry.sectorFault.fault, d88::SectorFault::kSectorNotOnTrack);
  const std::vector<uint8_t> before(frag.bytes.begin(), frag.bytes.begin() + 2 * sector);
  EXPECT_EQ(listing.bytes.at("FRAG.BIN"), before);
  EXPECT_TRUE(listing.entries.at("AFTER.BIN").complete);
}

TEST_F(FatTest, DamagedChainsAreFaults) {
  const FatGeometry& geometry = d88test::FatGeometries()[1];  // 512-byte sectors
  std::vector<FatFile> files;
  const std::vector<uint8_t> made = d88test::MakeFatImage(geometry, dir.path(), &files);
  ASSERT_FALSE(made.empty());
  // 2DD 720K: one reserved sector, FATs at 1 and 4 (3 sectors each), root
  // at 7 (7 sectors), data from 14, two sectors a cluster.
  auto fatEntry = [](std::vector<uint8_t>* raw, size_t cluster, uint32_t value) {
    for (size_t fat : {size_t{512}, size_t{4 * 512}}) {
      const size_t at = fat + cluster + cluster / 2;
      uint32_t field = d88::ReadLe16(raw->data() + at);
      field = (cluster & 1) != 0 ? (field & 0x000F) | value << 4 : (field & 0xF000) | value;
      d88test::PutLe16(raw, at, field);
    }
  };
  const std::string name = "S7      BIN";  // 20000 bytes: 20 clusters
  const size_t entryAt = EntryAt(made, name);
  ASSERT_NE(entryAt, 0u);
  const size_t first = d88::ReadLe16(made.data() + entryAt + 26);
  struct Case {
    const char* name;
    void (*damage)(std::vector<uint8_t>* raw, size_t entryAt, size_t first,
                   void (*fatEntry)(std::vector<uint8_t>*, size_t, uint32_t));
    FileFault fault;
    size_t bytes;  // what the pieces hold
  };
  using FatEntry = void (*)(std::vector<uint8_t>*, size_t, uint32_t);
  const Case cases[] = {
      {"loop", [](auto* raw, size_t, size_t c, FatEntry set) { set(raw, c + 2, c); },
       FileFault::kChainLoop, 3 * 1024},
      {"into a free cluster", [](auto* raw, size_t, size_t c, FatEntry set) { set(raw, c + 1, 0); },
       FileFault::kChainIntoFree, 2 * 1024},
      {"past the disk", [](auto* raw, size_t, size_t c, FatEntry set) { set(raw, c, 0xF00); },
       FileFault::kChainPastDisk, 1024},
      {"bad cluster", [](auto* raw, size_t, size_t c, FatEntry set) { set(raw, c, 0xFF7); },
       FileFault::kChainBadLink, 1024},
      {"chain ends early",
       [](auto* raw, size_t, size_t c, FatEntry set) { set(raw, c + 3, 0xFFF); },
       FileFault::kChainShort, 4 * 1024},
      {"size shorter than the chain",
       [](auto* raw, size_t at, size_t, FatEntry) { d88test::PutLe32(raw, at + 28, 5000); },
       FileFault::kChainLong, 5000},
      {"first cluster 1",
       [](auto* raw, size_t at, size_t, FatEntry) { d88test::PutLe16(raw, at + 26, 1); },
       FileFault::kSizeImpossible, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> raw = made;
    c.damage(&raw, entryAt, first, fatEntry);
    ASSERT_TRUE(OpenDisk(d88test::FatDisk(geometry, raw)));
    const Listing listing = List();
    const FileEntry& entry = listing.entries.at("S7.BIN");
    EXPECT_FALSE(entry.complete);
    EXPECT_EQ(entry.fault, c.fault);
    EXPECT_EQ(listing.bytes.at("S7.BIN").size(), c.bytes);
    const std::vector<uint8_t>& want = files[7].bytes;
    EXPECT_TRUE(std::equal(listing.bytes.at("S7.BIN").begin(), listing.bytes.at("S7.BIN").end(),
                           want.begin()));
    EXPECT_TRUE(listing.entries.at("FRAG.BIN").complete);
  }
}

TEST_F(FatTest, RealImageListsItsTree) {
  const std::string path = std::string(D88_SHARED_IMAGES) + "/TOWNSEMU_FPUTEST.D77";
  if (d88test::ReadFile(path).empty()) GTEST_SKIP() << "no " << path;
  ASSERT_TRUE(image.Open(path.c_str()) && image.SelectDisk(0));
  const Listing listing = List();
  size_t files = 0, inSubdirectory = 0;
  for (const auto& [name, entry] : listing.entries) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(entry.complete);
    if (entry.isDirectory) continue;
    ++files;
    if (name.find('/') != std::string::npos) ++inSubdirectory;
    EXPECT_EQ(static_cast<int64_t>(listing.bytes.at(name).size()), entry.size);
  }
  EXPECT_GT(files, 3u);
  EXPECT_GT(inSubdirectory, 0u);
}

TEST_F(FsTest, DisksWithoutAFileSystemSayWhy) {
  struct Case {
    const char* name;
    DiskSpec disk;
    d88fs::DetectFault fat;
  };
  DiskSpec empty;
  const Case cases[] = {
      {"no tracks", empty, d88fs::DetectFault::kNoSectors},
      {"sector data that is no BPB", d88test::PlainDisk(4, 16), d88fs::DetectFault::kNoSignature},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(OpenDisk(c.disk));
    const d88fs::Detection found = d88fs::DetectFileSystem(image);
    EXPECT_EQ(found.kind, d88fs::FileSystemKind::kNone);
    EXPECT_EQ(found.faults[static_cast<int>(d88fs::FileSystemKind::kFat12)], c.fat);
  }
}

// A FAT12 disk of 128-byte sectors, 8 a track, 2 heads, |cylinders|
// cylinders: one reserved sector, one FAT of |fatSectors|, a root of 4
// entries, clusters of one sector. |entry| writes a directory entry.
struct TinyFat {
  explicit TinyFat(int cylinders, int fatSectors = 1)
      : cylinders(cylinders),
        fatSectors(fatSectors),
        raw(static_cast<size_t>(cylinders) * 16 * 128, 0) {
    const int total = cylinders * 16;
    const uint8_t bpb[] = {0x80,
                           0x00,
                           1,
                           1,
                           0,
                           1,
                           4,
                           0,
                           static_cast<uint8_t>(total),
                           static_cast<uint8_t>(total >> 8),
                           0xF8,
                           static_cast<uint8_t>(fatSectors),
                           0,
                           8,
                           0,
                           2,
                           0};
    std::copy(bpb, bpb + sizeof(bpb), raw.begin() + 11);
    Link(0, 0xFF8);
    Link(1, 0xFFF);
  }
  size_t ClusterAt(int cluster) const {
    return static_cast<size_t>(2 + fatSectors + cluster - 2) * 128;
  }
  void Link(int cluster, uint32_t value) {
    const size_t at = 128 + static_cast<size_t>(cluster + cluster / 2);
    uint32_t field = d88::ReadLe16(raw.data() + at);
    field = (cluster & 1) != 0 ? (field & 0x000F) | value << 4 : (field & 0xF000) | value;
    d88test::PutLe16(&raw, at, field);
  }
  void Entry(size_t at, const char* name11, uint8_t attributes, int cluster, uint32_t size) {
    std::copy(name11, name11 + 11, raw.data() + at);
    raw[at + 11] = attributes;
    d88test::PutLe16(&raw, at + 26, cluster);
    d88test::PutLe32(&raw, at + 28, size);
  }
  DiskSpec Disk() const { return d88test::RawImageDisk(raw, cylinders, 2, 8, 0, 0x00); }

  int cylinders;
  int fatSectors;
  std::vector<uint8_t> raw;
};

TEST_F(FsTest, HostileTreesStayBounded) {
  // Every directory cluster holds four folders that all lead to the next
  // cluster: without bounds, 4^n entries at depth n.
  TinyFat fan(4, 1);
  const int root = 2 * 128;  // sector 2
  const int first = 2, last = 40;
  for (int k = 0; k < 4; ++k) fan.Entry(root + 32 * k, "DIR        ", 0x10, first, 0);
  for (int c = first; c <= last; ++c) {
    fan.Link(c, 0xFFF);
    for (int k = 0; k < 4; ++k) {
      const std::string name = "D" + std::to_string(k) + "         ";
      fan.Entry(fan.ClusterAt(c) + 32 * k, name.c_str(), 0x10, c < last ? c + 1 : first, 0);
    }
  }
  ASSERT_TRUE(OpenDisk(fan.Disk()));
  const d88fs::Detection found = d88fs::DetectFileSystem(image);
  ASSERT_EQ(found.kind, d88fs::FileSystemKind::kFat12);
  int64_t entries = 0;
  size_t deepest = 0;
  std::map<FileFault, int> faults;
  d88fs::ListFiles(image, found, [&](const FileEntry& entry, const d88fs::Pieces&) {
    ++entries;
    deepest = std::max(deepest, entry.path.size());
    ++faults[entry.fault];
    return true;
  });
  EXPECT_LE(entries, d88fs::kMaxEntries);
  EXPECT_EQ(deepest, static_cast<size_t>(d88fs::kMaxDepth + 1));
  EXPECT_GT(faults[FileFault::kTooDeep], 0);
}

TEST_F(FsTest, AFolderThatHoldsItselfIsALoop) {
  TinyFat disk(2);
  disk.Entry(2 * 128, "SELF       ", 0x10, 2, 0);
  disk.Link(2, 0xFFF);
  disk.Entry(disk.ClusterAt(2), "AGAIN      ", 0x10, 2, 0);
  disk.Entry(disk.ClusterAt(2) + 32, "FILE    TXT", 0x20, 3, 5);
  disk.Link(3, 0xFFF);
  ASSERT_TRUE(OpenDisk(disk.Disk()));
  const d88fs::Detection found = d88fs::DetectFileSystem(image);
  std::vector<std::string> seen;
  d88fs::ListFiles(image, found, [&](const FileEntry& entry, const d88fs::Pieces&) {
    seen.push_back(JoinPath(entry.path) + " " + d88fs::FaultKindWord(entry.fault));
    return true;
  });
  const std::vector<std::string> expected = {"SELF none", "SELF/AGAIN chain_loop",
                                             "SELF/FILE.TXT none"};
  EXPECT_EQ(seen, expected);
}

}  // namespace
