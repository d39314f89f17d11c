// FAT12 as MS-DOS and MSX-DOS write it, and the PC-98 2HD form whose boot
// sector may carry no BPB.

#ifndef FS_FAT12_H_
#define FS_FAT12_H_

#include "fs/file_system.h"

namespace d88fs {

// A DetectFunction: a BPB that checks out against the sector headers, or,
// without one, the PC-98 2HD layout (1024-byte sectors, 8 a track, 77
// cylinders, 2 heads) whose FAT starts with media byte 0xFE.
bool DetectFat12(d88::D88Image& image, Detection* detection, DetectFault* fault);

// A ListFunction over what DetectFat12 found.
bool ListFat12(d88::D88Image& image, const Detection& detection, const FileVisitor& visit);

}  // namespace d88fs

#endif  // FS_FAT12_H_
