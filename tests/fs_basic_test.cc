// The disk BASICs' file systems (N88-BASIC, Hu-BASIC, F-BASIC) over small
// images laid out as fs/n88_basic.h, fs/hu_basic.h and fs/f_basic.h
// describe them, and over the real Hu-BASIC images.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "d88/d88_image.h"
#include "fs/f_basic.h"
#include "fs/file_system.h"
#include "fs/hu_basic.h"
#include "fs/n88_basic.h"
#include "tests/support/d88_test_image.h"
#include "tests/support/run_program.h"

namespace {

using d88fs::DetectFault;
using d88fs::FileFault;
using d88fs::FileSystemKind;
using d88test::DiskSpec;

constexpr int kSectorSize = 256;

// A raw disk in logical order whose sectors all differ: sector L starts
// with L's two bytes, then a run that depends on L.
std::vector<uint8_t> Patterned(int64_t sectors) {
  std::vector<uint8_t> raw(static_cast<size_t>(sectors * kSectorSize));
  for (int64_t l = 0; l < sectors; ++l) {
    uint8_t* s = &raw[static_cast<size_t>(l * kSectorSize)];
    s[0] = static_cast<uint8_t>(l);
    s[1] = static_cast<uint8_t>(l >> 8);
    for (int k = 2; k < kSectorSize; ++k) s[k] = static_cast<uint8_t>(l * 13 + k);
  }
  return raw;
}

uint8_t* Sector(std::vector<uint8_t>& raw, int64_t l) {
  return &raw[static_cast<size_t>(l * kSectorSize)];
}

// The bytes of logical sectors |sectors| in order, cut to |bytes|.
std::vector<uint8_t> Concat(std::vector<uint8_t> raw, const std::vector<int64_t>& sectors,
                            int64_t bytes) {
  std::vector<uint8_t> out;
  for (int64_t l : sectors) {
    const uint8_t* s = Sector(raw, l);
    out.insert(out.end(), s, s + kSectorSize);
  }
  out.resize(static_cast<size_t>(bytes));
  return out;
}

// Logical sectors first .. first + count - 1.
std::vector<int64_t> Sectors(int64_t first, int64_t count) {
  std::vector<int64_t> sectors;
  for (int64_t i = 0; i < count; ++i) sectors.push_back(first + i);
  return sectors;
}

std::vector<int64_t> Join(std::initializer_list<std::vector<int64_t>> runs) {
  std::vector<int64_t> all;
  for (const auto& r : runs) all.insert(all.end(), r.begin(), r.end());
  return all;
}

// Removes logical sector |l| of a disk of 16-sector tracks made by
// RawImageDisk.
void RemoveSector(DiskSpec* disk, int64_t l) {
  auto& sectors = disk->tracks[static_cast<size_t>(l / 16)].sectors;
  sectors.erase(sectors.begin() + l % 16);
}

// Copies the characters of |text|, without its NUL, to |dest|.
void Put(uint8_t* dest, const std::string& text) { std::copy(text.begin(), text.end(), dest); }

// What the listing of one file should show.
struct FileCase {
  const char* name;
  int64_t size;
  const char* kind;
  const char* attributes;
  bool complete;
  FileFault fault;
  int64_t faultSector;           // logical; -1 when not checked
  std::vector<int64_t> sectors;  // the logical sectors of the bytes read, in order
  int64_t bytes;                 // the bytes ReadFile delivers
};

struct Found {
  d88fs::FileEntry entry;
  std::vector<uint8_t> bytes;
};

class BasicFsTest : public ::testing::Test {
 protected:
  bool OpenDisk(const DiskSpec& disk) {
    const std::string path = dir.File("image" + std::to_string(files++) + ".d88");
    return d88test::WriteFile(path, d88test::BuildImage({disk})) && image.Open(path.c_str()) &&
           image.SelectDisk(0);
  }

  // Every entry of the file system found, by name, with the bytes that read.
  std::map<std::string, Found> List(const d88fs::Detection& found) {
    std::map<std::string, Found> listed;
    d88fs::ListFiles(image, found, [&](const d88fs::FileEntry& e, const d88fs::Pieces& pieces) {
      Found f{e, {}};
      d88fs::ReadFile(image, pieces, &f.bytes);
      listed[e.path.back()] = f;
      return true;
    });
    return listed;
  }

  void ExpectFiles(const std::vector<uint8_t>& raw, FileSystemKind kind,
                   const std::vector<FileCase>& cases, size_t count) {
    const d88fs::Detection found = d88fs::DetectFileSystem(image);
    ASSERT_EQ(found.kind, kind);
    const std::map<std::string, Found> listed = List(found);
    EXPECT_EQ(listed.size(), count) << "deleted entries and those after the end are not listed";
    for (const FileCase& c : cases) {
      SCOPED_TRACE(c.name);
      const auto it = listed.find(c.name);
      ASSERT_NE(it, listed.end());
      const d88fs::FileEntry& e = it->second.entry;
      EXPECT_EQ(e.size, c.size);
      EXPECT_EQ(e.kind, c.kind);
      EXPECT_EQ(e.attributes, c.attributes);
      EXPECT_EQ(e.complete, c.complete);
      EXPECT_EQ(d88fs::FaultKindWord(e.fault), std::string(d88fs::FaultKindWord(c.fault)));
      if (c.faultSector >= 0) {
        d88fs::SectorAddress at;
        ASSERT_TRUE(d88fs::MapSector(found.geometry, c.faultSector, &at));
        EXPECT_EQ(e.faultSector.track, at.track);
        EXPECT_EQ(e.faultSector.record, at.record);
      }
      EXPECT_EQ(it->second.bytes, Concat(raw, c.sectors, c.bytes));
    }
  }

  d88test::TempDir dir;
  d88::D88Image image;
  int files = 0;
};

// N88-BASIC ---------------------------------------------------------------

constexpr int64_t kN88System = 37 * 16;  // cylinder 18, head 1

void N88Entry(uint8_t* e, const char* name, const char* ext, uint8_t attributes, uint8_t cluster) {
  std::memset(e, 0xFF, 16);
  std::memset(e, ' ', 9);
  Put(e, name);
  Put(e + 6, ext);
  e[9] = attributes;
  e[10] = cluster;
}

// A 2D disk with a file for each case of N88Cases.
std::vector<uint8_t> N88Raw() {
  std::vector<uint8_t> raw = Patterned(40 * 2 * 16);
  std::memset(Sector(raw, kN88System), 0xFF, 16 * kSectorSize);
  uint8_t* t = Sector(raw, kN88System + 13);
  t[74] = t[75] = 0xFE;
  const std::pair<int, uint8_t> links[] = {
      {1, 2},     {2, 5},     {5, 0xC3},   // across tracks, 3 sectors of the last
      {10, 0xC1}, {11, 0xC8}, {12, 0xC1},  // one sector, eight, the deleted file's
      {20, 21},                            // into a free cluster
      {30, 31},   {31, 30},                // a loop
      {40, 0xC9},                          // a count past the cluster
      {50, 51},   {51, 0xC2},              // a sector missing
  };
  for (const auto& [cluster, value] : links) t[cluster] = value;
  std::memcpy(Sector(raw, kN88System + 14), t, kSectorSize);
  std::memcpy(Sector(raw, kN88System + 15), t, kSectorSize);
  uint8_t* d = Sector(raw, kN88System);
  N88Entry(d + 0, "CROSS", "BAS", 0x80, 1);
  N88Entry(d + 16, "ONE", "", 0x01, 10);
  N88Entry(d + 32, "FULL", "TXT", 0x30, 11);
  N88Entry(d + 48, "GONE", "", 0x00, 12);
  d[48] = 0x00;  // deleted
  N88Entry(d + 64, "FREE", "", 0x00, 20);
  N88Entry(d + 80, "BADEND", "", 0x40, 40);
  N88Entry(d + 96, "HOLE", "", 0x00, 50);
  for (int i = 7; i < 16; ++i) d[16 * i] = 0x00;  // the rest of the first sector: deleted
  uint8_t* d2 = Sector(raw, kN88System + 1);
  N88Entry(d2, "LOOP", "", 0x00, 30);
  N88Entry(d2 + 32, "GHOST", "", 0x00, 10);  // after the end mark of entry 1
  return raw;
}

TEST_F(BasicFsTest, N88BasicFilesAreTheWholeSectorsOfTheirChains) {
  const std::vector<uint8_t> raw = N88Raw();
  DiskSpec disk = d88test::RawImageDisk(raw, 40, 2, 16, 1, 0x00);
  RemoveSector(&disk, 51 * 8 + 1);
  ASSERT_TRUE(OpenDisk(disk));
  const std::vector<FileCase> cases = {
      {"CROSS.BAS", 19 * 256, "binary", "", true, FileFault::kNone, -1,
       Join({Sectors(8, 16), Sectors(40, 3)}), 19 * 256},
      {"ONE", 256, "machine-code", "", true, FileFault::kNone, -1, Sectors(80, 1), 256},
      {"FULL.TXT", 2048, "ASCII", "read-only protected", true, FileFault::kNone, -1, Sectors(88, 8),
       2048},
      {"FREE", 2048, "ASCII", "", false, FileFault::kChainIntoFree, 160, Sectors(160, 8), 2048},
      {"LOOP", 4096, "ASCII", "", false, FileFault::kChainLoop, 248, Sectors(240, 16), 4096},
      {"BADEND", 0, "ASCII", "verify", false, FileFault::kChainBadLink, 320, {}, 0},
      {"HOLE", 10 * 256, "ASCII", "", false, FileFault::kSectorUnreadable, 51 * 8 + 1,
       Sectors(400, 9), 9 * 256},
  };
  ExpectFiles(raw, FileSystemKind::kN88Basic, cases, 7);
}

// Hu-BASIC ----------------------------------------------------------------

void HuEntry(uint8_t* e, uint8_t mode, const char* name, const char* ext, int size, int cluster) {
  std::memset(e, 0, 32);
  e[0] = mode;
  std::memset(e + 1, ' ', 17);
  Put(e + 1, name);
  Put(e + 14, ext);
  e[18] = static_cast<uint8_t>(size);
  e[19] = static_cast<uint8_t>(size >> 8);
  e[30] = static_cast<uint8_t>(cluster);
  e[31] = static_cast<uint8_t>(cluster >> 8);
}

// A 2D disk with a file for each case of the Hu-BASIC test.
std::vector<uint8_t> HuRaw() {
  std::vector<uint8_t> raw = Patterned(40 * 2 * 16);
  uint8_t* t = Sector(raw, 14);
  std::memset(t, 0x00, kSectorSize);
  std::memset(t + 80, 0x8F, kSectorSize - 80);
  const std::pair<int, uint8_t> links[] = {
      {0, 0x01},  {1, 0x8F},              // the system
      {2, 3},     {3, 6},     {6, 0x81},  // across tracks, 2 sectors of the last
      {7, 0x84},  {8, 0x82},  {9, 0x80},  // 5 sectors, an ASCII save, the deleted file's
      {10, 18},   {18, 0x80}, {11, 17},  {17, 0x81},  // shorter and longer than the size
      {12, 13},                                       // into a free cluster
      {14, 15},   {15, 14},                           // a loop
      {16, 0x7F},                                     // past the disk
  };
  for (const auto& [cluster, value] : links) t[cluster] = value;
  std::memset(Sector(raw, 16), 0xFF, 16 * kSectorSize);
  uint8_t* d = Sector(raw, 16);
  HuEntry(d, 0x01, "CROSS", "BIN", 8492, 2);
  const uint8_t date[] = {0x23, 0x35, 0x10, 0x19, 0x01};
  std::memcpy(d + 24, date, sizeof date);
  HuEntry(d + 32, 0x42, "LAST", "BAS", 1280, 7);
  d[32 + 17] = 'x';  // a password
  HuEntry(d + 64, 0x04, "TEXT", "ASC", 0, 8);
  HuEntry(d + 96, 0x00, "GONE", "BIN", 256, 9);
  HuEntry(d + 128, 0x01, "SHORT", "BIN", 5000, 10);
  HuEntry(d + 160, 0x01, "LONG", "BIN", 100, 11);
  HuEntry(d + 192, 0x01, "FREE", "BIN", 8192, 12);
  HuEntry(d + 224, 0x01, "LOOP", "BIN", 10000, 14);
  uint8_t* d2 = Sector(raw, 17);
  HuEntry(d2, 0x01, "PAST", "BIN", 300, 16);
  HuEntry(d2 + 64, 0x01, "GHOST", "BIN", 256, 7);  // after the end mark of entry 1
  return raw;
}

TEST_F(BasicFsTest, HuBasicFilesHaveTheirRecordedSize) {
  const std::vector<uint8_t> raw = HuRaw();
  ASSERT_TRUE(OpenDisk(d88test::RawImageDisk(raw, 40, 2, 16, 1, 0x00)));
  const std::vector<FileCase> cases = {
      {"CROSS.BIN", 8492, "binary", "", true, FileFault::kNone, -1,
       Join({Sectors(32, 32), Sectors(96, 2)}), 8492},
      {"LAST.BAS", 1280, "BASIC", "read-only password", true, FileFault::kNone, -1, Sectors(112, 5),
       1280},
      {"TEXT.ASC", 768, "ASCII", "", true, FileFault::kNone, -1, Sectors(128, 3), 768},
      {"SHORT.BIN", 5000, "binary", "", false, FileFault::kChainShort, 288,
       Join({Sectors(160, 16), Sectors(288, 1)}), 17 * 256},
      {"LONG.BIN", 100, "binary", "", false, FileFault::kChainLong, 176, Sectors(176, 1), 100},
      {"FREE.BIN", 8192, "binary", "", false, FileFault::kChainIntoFree, 192, Sectors(192, 16),
       4096},
      {"LOOP.BIN", 10000, "binary", "", false, FileFault::kChainLoop, 240, Sectors(224, 32), 8192},
      {"PAST.BIN", 300, "binary", "", false, FileFault::kChainPastDisk, 256, Sectors(256, 2), 300},
  };
  ExpectFiles(raw, FileSystemKind::kHuBasic, cases, 8);
  const d88fs::Detection found = d88fs::DetectFileSystem(image);
  const std::map<std::string, Found> listed = List(found);
  EXPECT_EQ(listed.at("CROSS.BIN").entry.date, "2023-03-10 19:01");
  EXPECT_EQ(listed.at("LAST.BAS").entry.date, "") << "no date kept";
}

TEST_F(BasicFsTest, HuBasic2hdTableKeepsHighBitsInItsSecondHalf) {
  std::vector<uint8_t> raw = Patterned(77 * 2 * 26);
  std::memset(Sector(raw, 28), 0x00, 2 * kSectorSize);
  uint8_t* t = Sector(raw, 28);
  t[0] = 0x01, t[1] = 0x02, t[2] = 0x8F;  // the system's three clusters
  t[256 + 2] = 200 & 0x7F;                // cluster 130 goes on in 200
  t[256 + 128 + 2] = 200 >> 7;
  t[256 + 72] = 0x80;  // cluster 200: the last, one sector
  std::memset(Sector(raw, 32), 0xFF, 16 * kSectorSize);
  HuEntry(Sector(raw, 32), 0x01, "HIGH", "BIN", 4106, 130);
  DiskSpec disk = d88test::RawImageDisk(raw, 77, 2, 26, 1, 0x20);
  ASSERT_TRUE(OpenDisk(disk));
  const std::vector<FileCase> cases = {
      {"HIGH.BIN", 4106, "binary", "", true, FileFault::kNone, -1,
       Join({Sectors(130 * 16, 16), Sectors(200 * 16, 1)}), 4106},
  };
  ExpectFiles(raw, FileSystemKind::kHuBasic, cases, 1);
}

// F-BASIC -----------------------------------------------------------------

constexpr int64_t kFClusters = 64;  // cylinder 2, head 0

void FEntry(uint8_t* e, const char* name, uint8_t type, uint8_t ascii, uint8_t random,
            uint8_t cluster) {
  std::memset(e, 0, 32);
  std::memset(e, ' ', 8);
  Put(e, name);
  e[11] = type;
  e[12] = ascii;
  e[13] = random;
  e[14] = cluster;
}

// A 2D disk with a file for each case of the F-BASIC test.
std::vector<uint8_t> FRaw() {
  std::vector<uint8_t> raw = Patterned(40 * 2 * 16);
  uint8_t* t = Sector(raw, 32);
  std::memset(t, 0xFF, kSectorSize);
  std::memset(t, 0x00, 5);
  const std::pair<int, uint8_t> links[] = {
      {1, 2},     {2, 5},     {5, 0xC2},   // across tracks, 3 sectors of the last
      {10, 0xC0}, {11, 0xC7}, {12, 0xC0},  // one sector, eight, the deleted file's
      {20, 21},                            // into a free cluster
      {30, 31},   {31, 30},                // a loop
      {40, 0xFE},                          // a reserved cluster
      {50, 51},   {51, 0xC1},              // a sector missing
  };
  for (const auto& [cluster, value] : links) t[5 + cluster] = value;
  std::memset(Sector(raw, 35), 0xFF, 29 * kSectorSize);
  uint8_t* d = Sector(raw, 35);
  FEntry(d, "CROSS", 0, 0x00, 0x00, 1);
  FEntry(d + 32, "ONE", 2, 0x00, 0x00, 10);
  FEntry(d + 64, "FULL", 1, 0xFF, 0xFF, 11);
  FEntry(d + 96, "GONE", 0, 0x00, 0x00, 12);
  d[96] = 0x00;  // deleted
  FEntry(d + 128, "FREE", 1, 0xFF, 0x00, 20);
  FEntry(d + 160, "BAD", 1, 0xFF, 0x00, 40);
  FEntry(d + 192, "HOLE", 2, 0x00, 0x00, 50);
  FEntry(d + 224, "LOOP", 1, 0xFF, 0x00, 30);
  FEntry(Sector(raw, 36) + 32, "GHOST", 0, 0x00, 0x00, 10);  // after the end mark
  return raw;
}

TEST_F(BasicFsTest, FBasicFilesAreTheWholeSectorsOfTheirChains) {
  const std::vector<uint8_t> raw = FRaw();
  DiskSpec disk = d88test::RawImageDisk(raw, 40, 2, 16, 1, 0x00);
  RemoveSector(&disk, kFClusters + 51 * 8 + 1);
  ASSERT_TRUE(OpenDisk(disk));
  const std::vector<FileCase> cases = {
      {"CROSS", 19 * 256, "BASIC", "binary", true, FileFault::kNone, -1,
       Join({Sectors(kFClusters + 8, 16), Sectors(kFClusters + 40, 3)}), 19 * 256},
      {"ONE", 256, "machine-code", "binary", true, FileFault::kNone, -1,
       Sectors(kFClusters + 80, 1), 256},
      {"FULL", 2048, "data", "ASCII random", true, FileFault::kNone, -1,
       Sectors(kFClusters + 88, 8), 2048},
      {"FREE", 2048, "data", "ASCII", false, FileFault::kChainIntoFree, kFClusters + 160,
       Sectors(kFClusters + 160, 8), 2048},
      {"LOOP", 4096, "data", "ASCII", false, FileFault::kChainLoop, kFClusters + 248,
       Sectors(kFClusters + 240, 16), 4096},
      {"BAD", 0, "data", "ASCII", false, FileFault::kChainBadLink, kFClusters + 320, {}, 0},
      {"HOLE", 10 * 256, "machine-code", "binary", false, FileFault::kSectorUnreadable,
       kFClusters + 51 * 8 + 1, Sectors(kFClusters + 400, 9), 9 * 256},
  };
  ExpectFiles(raw, FileSystemKind::kFBasic, cases, 7);
}

// Detection ---------------------------------------------------------------

TEST_F(BasicFsTest, DisksWhoseStructuresDoNotCheckOutAreNotRecognised) {
  struct Case {
    const char* name;
    std::vector<uint8_t> raw;
    int cylinders;
    int64_t missing;  // a logical sector left out, -1 for none
    FileSystemKind kind;
    DetectFault fault;
  };
  std::vector<Case> cases;
  {
    std::vector<uint8_t> raw = N88Raw();
    for (int copy = 13; copy < 16; ++copy) Sector(raw, kN88System + copy)[74] = 0x00;
    cases.push_back({"N88: system track not reserved", raw, 40, -1, FileSystemKind::kN88Basic,
                     DetectFault::kNoSignature});
    raw = N88Raw();
    for (int copy = 13; copy < 16; ++copy) Sector(raw, kN88System + copy)[3] = 0xB0;
    cases.push_back({"N88: a table value of none of the kinds", raw, 40, -1,
                     FileSystemKind::kN88Basic, DetectFault::kBadTable});
    raw = N88Raw();
    raw.resize(80 * 2 * 16 * kSectorSize, 0xE5);
    cases.push_back({"N88: an 80-cylinder disk", raw, 80, -1, FileSystemKind::kN88Basic,
                     DetectFault::kGeometryDisagrees});
    cases.push_back({"N88: a directory sector missing", N88Raw(), 40, kN88System + 3,
                     FileSystemKind::kN88Basic, DetectFault::kSectorUnreadable});
  }
  {
    std::vector<uint8_t> raw = HuRaw();
    Sector(raw, 14)[0] = 0x00;
    cases.push_back({"Hu: system clusters not chained", raw, 40, -1, FileSystemKind::kHuBasic,
                     DetectFault::kNoSignature});
    cases.push_back({"Hu: a directory sector missing", HuRaw(), 40, 20, FileSystemKind::kHuBasic,
                     DetectFault::kSectorUnreadable});
  }
  {
    std::vector<uint8_t> raw = FRaw();
    Sector(raw, 32)[0] = 0x01;
    cases.push_back(
        {"F: table mark", raw, 40, -1, FileSystemKind::kFBasic, DetectFault::kNoSignature});
    raw = FRaw();
    Sector(raw, 32)[5 + 7] = 0xD0;
    cases.push_back({"F: a table value of none of the kinds", raw, 40, -1, FileSystemKind::kFBasic,
                     DetectFault::kBadTable});
    cases.push_back({"F: a directory sector missing", FRaw(), 40, 50, FileSystemKind::kFBasic,
                     DetectFault::kSectorUnreadable});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DiskSpec disk = d88test::RawImageDisk(c.raw, c.cylinders, 2, 16, 1, 0x00);
    if (c.missing >= 0) RemoveSector(&disk, c.missing);
    ASSERT_TRUE(OpenDisk(disk));
    const d88fs::Detection found = d88fs::DetectFileSystem(image);
    EXPECT_EQ(found.kind, FileSystemKind::kNone);
    EXPECT_EQ(d88fs::DetectFaultWord(found.faults[static_cast<int>(c.kind)]),
              std::string(d88fs::DetectFaultWord(c.fault)));
  }
}

// Any table and directory: each chain stops within the disk's clusters, and
// the walk ends.
TEST_F(BasicFsTest, TablesAndDirectoriesOfAnyBytesStayBounded) {
  struct Case {
    const char* name;
    std::vector<uint8_t> (*raw)();
    FileSystemKind kind;
    int64_t table;      // logical sector of the table
    int tableOffset;    // of cluster 0's byte
    int64_t directory;  // logical sectors of the directory
    int directorySectors;
    int clusters;
    int sectorsPerCluster;
    uint8_t (*value)(uint32_t random);  // a table byte detection lets through
  };
  const Case cases[] = {
      {"N88-BASIC", N88Raw, FileSystemKind::kN88Basic, kN88System + 13, 0, kN88System, 12, 160, 8,
       [](uint32_t r) -> uint8_t {
         const uint8_t kinds[] = {static_cast<uint8_t>(r % 160),
                                  static_cast<uint8_t>(0xC0 + r % 16), 0xFE, 0xFF};
         return kinds[(r >> 8) % 4];
       }},
      {"Hu-BASIC", HuRaw, FileSystemKind::kHuBasic, 14, 0, 16, 16, 80, 16,
       [](uint32_t r) -> uint8_t { return static_cast<uint8_t>(r); }},
      {"F-BASIC", FRaw, FileSystemKind::kFBasic, 32, 5, 35, 29, 152, 8,
       [](uint32_t r) -> uint8_t {
         const uint8_t kinds[] = {static_cast<uint8_t>(r % 0xC8), 0xFE, 0xFF};
         return kinds[(r >> 8) % 3];
       }},
  };
  std::mt19937 random(30);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (int round = 0; round < 20; ++round) {
      std::vector<uint8_t> raw = c.raw();
      uint8_t* table = Sector(raw, c.table);
      for (int i = 0; i < c.clusters; ++i) {
        if (c.kind == FileSystemKind::kN88Basic && (i == 74 || i == 75)) continue;
        if (c.kind == FileSystemKind::kHuBasic && i < 2) continue;
        table[c.tableOffset + i] = c.value(random());
      }
      uint8_t* directory = Sector(raw, c.directory);
      for (int i = 0; i < c.directorySectors * kSectorSize; ++i) {
        directory[i] = static_cast<uint8_t>(random());
      }
      ASSERT_TRUE(OpenDisk(d88test::RawImageDisk(raw, 40, 2, 16, 1, 0x00)));
      const d88fs::Detection found = d88fs::DetectFileSystem(image);
      ASSERT_EQ(found.kind, c.kind);
      size_t entries = 0;
      d88fs::ListFiles(image, found, [&](const d88fs::FileEntry& e, const d88fs::Pieces& pieces) {
        ++entries;
        EXPECT_LE(pieces.size(), static_cast<size_t>(c.clusters * c.sectorsPerCluster))
            << e.rawName;
        return true;
      });
      EXPECT_LE(entries, static_cast<size_t>(c.directorySectors * kSectorSize / 16));
    }
  }
}

// Both programs over a disk BASIC: every file cut as the listing reads it,
// the damaged ones short and told, status 2.
TEST_F(BasicFsTest, ProgramsCutTheFilesOfADiskBasic) {
  const std::vector<uint8_t> raw = N88Raw();
  DiskSpec disk = d88test::RawImageDisk(raw, 40, 2, 16, 1, 0x00);
  RemoveSector(&disk, 51 * 8 + 1);
  const std::string path = dir.File("n88.d88");
  ASSERT_TRUE(d88test::WriteFile(path, d88test::BuildImage({disk})));
  d88test::TempDir out;
  const d88test::RunResult list =
      d88test::RunProgram({D88INFO_PATH, "--files", "--check", path}, out.path());
  EXPECT_EQ(list.status, 2);
  EXPECT_NE(list.out.find("disk 0: file system N88-BASIC"), std::string::npos) << list.out;
  const d88test::RunResult cut = d88test::RunProgram({D88CUT_PATH, "--files", path}, out.path());
  EXPECT_EQ(cut.status, 2);
  struct Case {
    const char* name;
    std::vector<int64_t> sectors;
    bool told;  // named on standard error
  };
  const Case cases[] = {
      {"CROSS.BAS", Join({Sectors(8, 16), Sectors(40, 3)}), false},
      {"FULL.TXT", Sectors(88, 8), false},
      {"LOOP", Sectors(240, 16), true},
      {"HOLE", Sectors(400, 9), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int64_t bytes = static_cast<int64_t>(c.sectors.size()) * kSectorSize;
    EXPECT_EQ(d88test::ReadFile(out.File(c.name)), Concat(raw, c.sectors, bytes));
    EXPECT_EQ(cut.err.find(c.name) != std::string::npos, c.told) << cut.err;
  }
}

// Real images -------------------------------------------------------------

std::string RealImage(const char* name) { return std::string(D88_SHARED_IMAGES) + "/" + name; }

TEST_F(BasicFsTest, RealHuBasicImagesListTheirFiles) {
  struct Expected {
    const char* name;
    int64_t size;
    const char* kind;
    const char* date;
  };
  struct Case {
    const char* image;
    std::vector<Expected> files;
  };
  const Case cases[] = {
      {"SOS_TEST.d88",
       {{"testPause.bin", 54, "binary", "2023-03-10 19:00"},
        {"testWopen.bin", 1037, "binary", "2023-03-10 19:00"},
        {"testRopen.bin", 154, "binary", "2023-03-10 19:00"},
        {"testCTC.bin", 251, "binary", "2023-03-10 19:00"},
        {"test8255.bin", 75, "binary", "2023-03-10 19:00"},
        {"testPad.bin", 71, "binary", "2023-03-10 19:00"},
        {"testASCII.bin", 295, "binary", "2023-03-10 19:00"},
        {"testBatErr.bin", 30, "binary", "2023-03-10 19:00"},
        {"testGetL.bin", 49, "binary", "2023-03-10 19:00"},
        {"testFLGet.bin", 34, "binary", "2023-03-10 19:01"},
        {"testGRAM.bin", 228, "binary", "2023-03-10 19:01"},
        {"testMZ700.bin", 228, "binary", "2023-03-09 04:08"}}},
      {"HuBASIC_Format_2D.d88",
       {{"StopTheClock.Bas", 1346, "BASIC", "2022-02-02 21:33"},
        {"StopTheClock.Asc", 1536, "ASCII", "2022-02-02 21:42"}}},
      {"Legacy89DiskKit_test_truncated.d88", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.image);
    const std::string path = RealImage(c.image);
    if (d88test::ReadFile(path).empty()) GTEST_SKIP() << "no " << path;
    ASSERT_TRUE(image.Open(path.c_str()) && image.SelectDisk(0));
    const d88fs::Detection found = d88fs::DetectFileSystem(image);
    ASSERT_EQ(found.kind, FileSystemKind::kHuBasic);
    const std::map<std::string, Found> listed = List(found);
    EXPECT_EQ(listed.size(), c.files.size());
    for (const Expected& f : c.files) {
      SCOPED_TRACE(f.name);
      ASSERT_EQ(listed.count(f.name), 1u);
      const Found& got = listed.at(f.name);
      EXPECT_EQ(got.entry.size, f.size);
      EXPECT_EQ(got.entry.kind, f.kind);
      EXPECT_EQ(got.entry.date, f.date);
      EXPECT_TRUE(got.entry.complete);
      EXPECT_EQ(static_cast<int64_t>(got.bytes.size()), f.size);
    }
  }
}

TEST_F(BasicFsTest, RealBasicSavesAreCutAsStored) {
  const std::string path = RealImage("HuBASIC_Format_2D.d88");
  if (d88test::ReadFile(path).empty()) GTEST_SKIP() << "no " << path;
  ASSERT_TRUE(image.Open(path.c_str()) && image.SelectDisk(0));
  const std::map<std::string, Found> listed = List(d88fs::DetectFileSystem(image));
  // The tokenised save: each line starts with its length, and a length of
  // 0 in the last two bytes of the recorded size ends the program.
  const std::vector<uint8_t>& program = listed.at("StopTheClock.Bas").bytes;
  size_t at = 0;
  for (int lines = 0; lines < 1000 && at + 1 < program.size(); ++lines) {
    const size_t length = program[at] | program[at + 1] << 8;
    if (length == 0) break;
    at += length;
  }
  EXPECT_EQ(at + 2, program.size());
  // The ASCII save keeps its end mark and what follows it in the sectors.
  const std::vector<uint8_t>& text = listed.at("StopTheClock.Asc").bytes;
  ASSERT_EQ(text.size(), 1536u);
  EXPECT_EQ(text[1426], 0x1A);
  EXPECT_EQ(std::vector<uint8_t>(text.begin() + 1427, text.end()),
            std::vector<uint8_t>(1536 - 1427, 0x00));
}

TEST_F(BasicFsTest, RealFat12ImageIsNoneOfTheBasics) {
  const std::string path = RealImage("TOWNSEMU_FPUTEST.D77");
  if (d88test::ReadFile(path).empty()) GTEST_SKIP() << "no " << path;
  ASSERT_TRUE(image.Open(path.c_str()) && image.SelectDisk(0));
  const d88fs::DetectFunction detectors[] = {d88fs::DetectN88Basic, d88fs::DetectHuBasic,
                                             d88fs::DetectFBasic};
  for (const d88fs::DetectFunction detect : detectors) {
    d88fs::Detection found;
    DetectFault fault = DetectFault::kNone;
    EXPECT_FALSE(detect(image, &found, &fault));
    EXPECT_EQ(fault, DetectFault::kGeometryDisagrees);
  }
}

}  // namespace
