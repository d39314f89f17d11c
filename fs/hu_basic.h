// Hu-BASIC of the Sharp X1, and the S-OS disks laid out the same way.
//
// Sectors of 256 bytes in logical order (logical track T is cylinder T / 2,
// head T % 2); a cluster is 16 sectors, cluster c is logical sectors 16c to
// 16c + 15.
//   form  geometry              table            directory     clusters
//   2D    40 x 2 x 16 sectors   sector 14        sectors 16-31  at most 80
//   2HD   77 x 2 x 26 sectors   sectors 28-29    sectors 32-47  at most 250
// The first clusters (2 on a 2D disk, 3 on a 2HD one) hold the system and
// are chained to each other in the table: 0x01, ..., 0x8F.
// Table entry of cluster c: on a 2D disk byte c; on a 2HD disk, in table
// sector c / 128, byte c % 128 (bits 0-6) and byte 128 + c % 128 (bits 7
// up). A first byte of
//   0x00 (with a second of 0x00)  free
//   0x80-0x8F                     the last cluster: the file ends in its
//                                 sector (byte & 0x0F), counted from 0
//   anything else                 the next cluster
// Directory entry (32 bytes)
//   Offset  Size  Field
//        0     1  mode: 0x00 deleted, 0xFF no entry from here on; else bits
//                 0x01 binary, 0x02 BASIC, 0x04 and 0x08 ASCII, 0x10 hidden,
//                 0x20 verified writes, 0x40 read-only, 0x80 directory
//        1    13  name, padded with spaces
//       14     3  extension, padded with spaces
//       17     1  password, 0x20 for none
//       18     2  size in bytes; an ASCII save records 0 and is the whole
//                 sectors of its chain
//       20     2  load address
//       22     2  start address
//       24     5  date in BCD: year (two digits), month * 16 + weekday, day,
//                 hour, minute
//       29     3  first cluster: its high, low, middle bytes
// Sources: docs/file-systems.md.

#ifndef FS_HU_BASIC_H_
#define FS_HU_BASIC_H_

#include "fs/file_system.h"

namespace d88fs {

// A DetectFunction: one of the two geometries, a readable table whose
// system clusters are chained as above, and a readable directory.
bool DetectHuBasic(d88::D88Image& image, Detection* detection, DetectFault* fault);

// A ListFunction over what DetectHuBasic found. A directory's own entries
// are not walked: it is listed as an entry.
bool ListHuBasic(d88::D88Image& image, const Detection& detection, const FileVisitor& visit);

}  // namespace d88fs

#endif  // FS_HU_BASIC_H_
