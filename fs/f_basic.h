// F-BASIC of the Fujitsu FM-7 and FM-77 on a 2D disk: 40 cylinders (35 to
// 42), 2 heads, 16 sectors of 256 bytes.
//
// Logical track T is cylinder T / 2, head T % 2.
//   cylinder 0, head 0, R 3        ID sector (logical sector 2)
//   cylinder 1, head 0, R 1        the allocation table (logical sector 32)
//   cylinder 1, head 0, R 4-16,
//   cylinder 1, head 1, R 1-16     directory, 8 entries a sector (logical
//                                  sectors 35-63)
// Clusters start at cylinder 2: a cluster is half a track, 8 sectors,
// cluster c is logical sectors 64 + 8c to 64 + 8c + 7, at most 152.
// Table: byte 0 is 0x00; byte 5 + c is cluster c's:
//   0x00-0x97  the next cluster
//   0xC0-0xC7  the last cluster, of which the file uses (byte & 0x07) + 1
//              sectors
//   0xFE       reserved
//   0xFF       free
// Directory entry (32 bytes)
//   Offset  Size  Field
//        0     8  name, padded with spaces; 0x00 at 0: deleted, 0xFF at 0:
//                 never used, and no entry after it is
//        8     3  unused
//       11     1  type: 0 BASIC, 1 data, 2 machine code
//       12     1  0x00 binary, 0xFF ASCII
//       13     1  0x00 sequential, 0xFF random access
//       14     1  first cluster
//       15    17  unused
// The system records no size: a file is the whole sectors of its chain.
// Sources: docs/file-systems.md.

#ifndef FS_F_BASIC_H_
#define FS_F_BASIC_H_

#include "fs/file_system.h"

namespace d88fs {

// A DetectFunction: the 2D geometry, a readable ID sector, directory and
// table, the table's first byte 0x00 and every cluster's byte one of the
// values above.
bool DetectFBasic(d88::D88Image& image, Detection* detection, DetectFault* fault);

// A ListFunction over what DetectFBasic found.
bool ListFBasic(d88::D88Image& image, const Detection& detection, const FileVisitor& visit);

}  // namespace d88fs

#endif  // FS_F_BASIC_H_
