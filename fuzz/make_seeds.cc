// Writes the fuzzer's seed corpus into a directory: a plain disk, a file of
// two disks, a disk cut off inside a track and a small FAT12 disk.
#include <algorithm>
#include <cstdio>
#include <string>

#include "tests/support/d88_test_image.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "Usage: %s DIRECTORY\n", argv[0]);
    return 1;
  }
  using namespace d88test;
  const std::string dir = argv[1];
  DiskSpec plain = PlainDisk(2, 3, 0);
  plain.name = "PLAIN";
  DiskSpec other = PlainDisk(2, 2, 0);
  other.name = "OTHER";
  other.tracks[1].sectors[1].status = 0xB0;
  std::vector<uint8_t> truncated = BuildDisk(PlainDisk(2, 4, 0));
  truncated.resize(truncated.size() - 200);
  // FAT12 on 2 tracks of 8 sectors of 128 bytes: a boot sector, one FAT,
  // a root of 4 entries (one sector) and 13 clusters of one sector. The
  // root holds a file of 300 bytes in clusters 2, 3 and 5 and a folder in
  // cluster 4 that holds a file of one cluster, 6.
  constexpr size_t kSector = 128;
  std::vector<uint8_t> fat(16 * kSector, 0);
  const uint8_t bpb[] = {0x80, 0x00, 1, 1, 0, 1, 4, 0, 16, 0, 0xF8, 1, 0, 8, 0, 2, 0};
  std::copy(bpb, bpb + sizeof(bpb), fat.data() + 11);
  // FAT entries 0-6: F8F FFF 003 005 FFF FFF FFF, two to three bytes.
  const uint8_t table[] = {0xF8, 0xFF, 0xFF, 0x03, 0x50, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0x0F};
  std::copy(table, table + sizeof(table), fat.data() + kSector);
  const auto entry = [&](size_t at, const char* name, uint8_t attributes, int cluster, int size) {
    std::copy(name, name + 11, fat.data() + at);
    fat[at + 11] = attributes;
    PutLe16(&fat, at + 26, cluster);
    PutLe32(&fat, at + 28, size);
  };
  entry(2 * kSector, "FILE    BIN", 0x20, 2, 300);
  entry(2 * kSector + 32, "FOLDER     ", 0x10, 4, 0);
  entry(5 * kSector, "INNER   TXT", 0x20, 6, 100);
  DiskSpec fatDisk = RawImageDisk(fat, 1, 2, 8, 0, 0x00);
  fatDisk.name = "FAT";
  const bool ok = WriteFile(dir + "/plain.d88", BuildDisk(plain)) &&
                  WriteFile(dir + "/fat12.d88", BuildDisk(fatDisk)) &&
                  WriteFile(dir + "/two_disks.d88", BuildImage({plain, other})) &&
                  WriteFile(dir + "/truncated.d88", truncated);
  return ok ? 0 : 1;
}
