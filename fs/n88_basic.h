// The disk BASIC of the PC-8001, PC-8801 and PC-9801 (N-BASIC, N88-BASIC)
// on a 2D disk: 40 cylinders (35 to 42), 2 heads, 16 sectors of 256 bytes.
//
// Logical track T is cylinder T / 2, head T % 2. Track 37 (cylinder 18,
// head 1) is the system track:
//   R 1-12   directory, 16 entries a sector
//   R 13     ID sector
//   R 14-16  the allocation table, three copies
// A cluster is half a track, 8 sectors: cluster c is logical sectors 8c to
// 8c + 7, 2 clusters a track, at most 160. Table byte c is cluster c's:
//   0x00-0x9F  the next cluster
//   0xC1-0xC8  the last cluster, of which the file uses (byte & 0x0F) sectors
//   0xFE       reserved (the system track, the system itself)
//   0xFF       free
// Directory entry (16 bytes)
//   Offset  Size  Field
//        0     6  name, padded with spaces; 0x00 at 0: deleted, 0xFF at 0:
//                 never used, and no entry after it is
//        6     3  extension, padded with spaces
//        9     1  attributes: 0x80 binary (tokenised BASIC), 0x01 machine
//                 code, neither: ASCII; 0x10 read-only ("P"), 0x40 verified
//                 writes ("R"), the bits of the ID sector's disk attribute;
//                 0x20 protected (an encrypted save)
//       10     1  first cluster
//       11     5  unused
// The system records no size: a file is the whole sectors of its chain.
// Sources: docs/file-systems.md.

#ifndef FS_N88_BASIC_H_
#define FS_N88_BASIC_H_

#include "fs/file_system.h"

namespace d88fs {

// A DetectFunction: the 2D geometry, a readable system track and a table
// copy whose system-track clusters are reserved and whose bytes are all of
// the values above.
bool DetectN88Basic(d88::D88Image& image, Detection* detection, DetectFault* fault);

// A ListFunction over what DetectN88Basic found.
bool ListN88Basic(d88::D88Image& image, const Detection& detection, const FileVisitor& visit);

}  // namespace d88fs

#endif  // FS_N88_BASIC_H_
