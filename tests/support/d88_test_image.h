// Builds D88 image files in memory from a small description, so that each
// test fixture shows what it is about. Also makes the sample image.

#ifndef TESTS_D88_TEST_IMAGE_H_
#define TESTS_D88_TEST_IMAGE_H_

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace d88test {

// Default data of sector C/H/R/N: the first four bytes repeat C, H, R, N so
// that the data name their sector; byte k >= 4 is (R * 16 + k) & 0xFF.
std::vector<uint8_t> SectorData(int c, int h, int r, int n, int size);

struct SectorSpec {
  int c = 0, h = 0, r = 1, n = 1;
  int sectorCount = -1;    // -1: the number of sectors in the track
  int dataSizeField = -1;  // -1: the length of |data|
  uint8_t density = 0, deleted = 0, status = 0;
  bool defaultData = true;    // true: |data| is SectorData of 128 << n bytes
  std::vector<uint8_t> data;  // used when defaultData is false
};

struct TrackSpec {
  int index = 0;
  std::vector<SectorSpec> sectors;
};

struct DiskSpec {
  std::string name;  // raw bytes of the 17-byte name field
  uint8_t mediaType = 0x10;
  uint8_t writeProtect = 0;
  std::vector<TrackSpec> tracks;        // stored in this order
  int64_t sizeField = -1;               // -1: the disk's real length
  std::map<int, int64_t> trackEntries;  // replaces computed table entries
};

// |count| sectors R first .. first + count - 1 of size code |n| on C/H.
TrackSpec PlainTrack(int index, int c, int h, int first, int count, int n = 1);

// |tracks| tracks with index 2 * C + H, each |sectors| sectors R 1 .. sectors.
DiskSpec PlainDisk(int tracks, int sectors, int n = 1);

// A disk that stores the raw image |raw|, sector after sector in logical
// order: |cylinders| x |heads| tracks (index 2 * C + H, or C with one head)
// of |sectors| sectors R first .. first + sectors - 1 of size code |n|,
// filled from |raw| track by track, head 0 before head 1; sectors past the
// end of |raw| are zeros.
DiskSpec RawImageDisk(const std::vector<uint8_t>& raw, int cylinders, int heads, int sectors, int n,
                      uint8_t mediaType, int first = 1);

// The sample disk: 160 tracks (C 0-79, H 0-1) of 18 sectors R 1-18, N 1,
// 256 bytes each, media type 0x10; 784,048 bytes.
DiskSpec SampleDisk();

// Hostile images of the sample's sectors, for the benchmark and the tests.
// SharedBlockDisk: all 160 track entries lead to one block of 65,535
// headers, |fillers| empty ones (no data, count 65,535) followed by every
// sector of the sample, so that each read walks up to the whole block.
DiskSpec SharedBlockDisk(int fillers = 65535 - 160 * 18);
// EndlessCountDisk: |fillers| empty headers whose counts never equal their
// position (2, then 1s) ahead of the sample's sectors on every track entry.
DiskSpec EndlessCountDisk(int fillers = 1 << 20);

// A file of kMaxDisks disks: disk 0, named |name|, stores |block| right
// after its header, and its track entries are |entry|(track); the other
// disks are bare headers whose entries, negative, lead back to the same
// places inside disk 0. Every track of every disk walks the one block.
std::vector<uint8_t> BlockForAllDisksImage(const std::string& name, const TrackSpec& block,
                                           int64_t (*entry)(int track));

// A hostile file of 61,632 bytes: disk 0, whose 164 track entries lead to
// one block of 1,100 identical headers (count 65,535, no data), then 63
// more disk headers whose entries, negative, lead back to the same block.
// Every track of every disk lists as far as a listing goes.
std::vector<uint8_t> ChainedHeadersImage();

// A hostile file of 63,040 bytes: disk 0, whose 164 track entries start 16
// bytes apart inside one block of 1,188 identical headers (count 65,535, no
// data), then 63 more disk headers whose entries, negative, lead back to
// the same places. Every track lists as far as a listing goes, each
// starting inside the headers of the one before.
std::vector<uint8_t> StaggeredHeadersImage();

// A small file of kMaxDisks overlapping disk headers whose track entries
// are 2^32 - 1 (-1 as read, a track that starts before its disk), but
// for disk 0's track 0. With |step| 0: 788 bytes, every disk at offset 0
// (size field 0). Otherwise disk 0 is whole and the 63 after it lie |step|
// bytes apart, their size fields |step| inside one another's tables.
std::vector<uint8_t> OverlappingDisksImage(int step);

// Writes to |path| a sparse file of 4.1 GB: every track entry leads to one
// chain of |fillers| headers with |dataSize| bytes of data each (holes in
// the file), then to all the sample's sectors, so that each read walks past
// the whole chain, a header every 64 KiB (16 KiB with a |dataSize| of
// 16,384: 1.0 GB). False when it cannot be written.
bool WriteSpreadChainImage(const std::string& path, int fillers = 65535 - 160 * 18,
                           int dataSize = 65535);

// Writes to |path| a sparse file of 19.5 MB: disk 0, whose 164 track
// entries start one header apart along one chain of |headers| identical
// headers (count 65,535) with |dataSize| bytes of data each (holes), then
// 63 more disk headers whose entries, negative, lead back to the same
// places. Every track lists as far as a listing goes, 1,024 headers of
// 16 KiB of data. With |distinct| the headers differ, header k from 0
// being C k / 256 R k % 256. False when it cannot be written.
bool WriteStaggeredChainImage(const std::string& path, bool distinct = false, int headers = 1188,
                              int dataSize = 16384);

// |size| bytes of noise, the same for the same |seed| on every system: a
// file that holds no disk image at all.
std::vector<uint8_t> NoiseBytes(size_t size, uint32_t seed = 1);

std::vector<uint8_t> BuildDisk(const DiskSpec& disk);
std::vector<uint8_t> BuildImage(const std::vector<DiskSpec>& disks);

void PutLe16(std::vector<uint8_t>* bytes, size_t offset, uint32_t value);
void PutLe32(std::vector<uint8_t>* bytes, size_t offset, uint32_t value);

// Files by a UTF-8 name.
bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes);
std::vector<uint8_t> ReadFile(const std::string& path);

}  // namespace d88test

#endif  // TESTS_D88_TEST_IMAGE_H_
