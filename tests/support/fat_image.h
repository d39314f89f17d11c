// Real FAT12 images for the tests, made by mtools (mformat, mmd, mcopy,
// mdel) and wrapped as D88 disks by the image builder. Tests that use them
// skip where mtools is not installed.

#ifndef TESTS_FAT_IMAGE_H_
#define TESTS_FAT_IMAGE_H_

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/d88_test_image.h"

namespace d88test {

// A floppy layout and how mformat makes it.
struct FatGeometry {
  const char* name;
  int cylinders, heads, sectors, n;
  uint8_t mediaType;  // of the D88 disk
  std::vector<std::string> mformatArgs;
};

// PC-98 2HD (1024 x 8 x 77 x 2, media byte 0xFE), 2DD 720K and 2D 360K.
const std::vector<FatGeometry>& FatGeometries();

// A file as it ends up on the disk: its path ("SUB/LEAF.TXT") and bytes.
struct FatFile {
  std::string path;
  std::vector<uint8_t> bytes;
};

// True when mformat, mmd, mcopy and mdel can be run; never on Windows.
bool HaveMtools();

// Makes a raw FAT12 image of |geometry| in |dir| holding files of many
// sizes, a subdirectory two levels deep and a fragmented file (three files
// written, the middle one deleted, a larger one written into its place),
// and gives the raw bytes; |files| receives what the disk holds, in no
// particular order. Empty when mtools fails.
std::vector<uint8_t> MakeFatImage(const FatGeometry& geometry, const std::string& dir,
                                  std::vector<FatFile>* files);

// The D88 disk of |raw| in |geometry|.
DiskSpec FatDisk(const FatGeometry& geometry, const std::vector<uint8_t>& raw);

// The first sector of the file |path| in |raw| (found by its bytes, which
// are unique on the disk), as a logical sector number; -1 when not found.
int64_t FirstSectorOf(const FatGeometry& geometry, const std::vector<uint8_t>& raw,
                      const FatFile& file);

}  // namespace d88test

#endif  // TESTS_FAT_IMAGE_H_
