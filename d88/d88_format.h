// Layout of a D88 floppy-disk image file, shared by the reader and by the
// test image builder.
//
// A D88 file holds one or more disks stored back to back. The first disk
// starts at offset 0; the next one starts at this disk's offset plus its
// disk-size field.
//
// Disk header (688 bytes; all multi-byte fields little-endian)
//   Offset  Size  Field
//        0    17  disk name, NUL-terminated (bytes 0-15 are read)
//       17     9  reserved
//       26     1  write-protect flag (0x00: not protected)
//       27     1  media type (0x00 2D, 0x10 2DD, 0x20 2HD, 0x30 1D, 0x40 1DD)
//       28     4  disk size, this header included
//       32   656  track table: 164 offsets from the start of this header;
//                 0, or a value above the disk size, marks an absent track
//
// Sector record (16-byte header followed by the data)
//   Offset  Size  Field
//        0     1  C, cylinder
//        1     1  H, head
//        2     1  R, record (sector number)
//        3     1  N, size code: nominal data length 128 << N
//        4     2  number of sectors in this track
//        6     1  density (0x00 double, 0x40 single)
//        7     1  deleted-data mark (0x00 normal, 0x10 deleted)
//        8     1  status: the code the drive's BIOS gave when the sector
//                 was read (0x00 normal, 0xA0 ID CRC error, ...)
//        9     5  reserved
//       14     2  data size: number of data bytes that follow
//       16     -  data
//
// A track is a run of sector records stored back to back, starting at the
// disk's offset plus the track's table entry.

#ifndef D88_D88_FORMAT_H_
#define D88_D88_FORMAT_H_

#include <cstdint>

namespace d88 {

constexpr int kMaxDisks = 64;
constexpr int kMaxTracks = 164;
constexpr int kDiskNameLength = 16;
constexpr int kDiskNameFieldSize = 17;  // kDiskNameLength + its NUL

// Disk header fields.
constexpr int kDiskNameOffset = 0;
constexpr int kWriteProtectOffset = 26;
constexpr int kMediaTypeOffset = 27;
constexpr int kDiskSizeOffset = 28;
constexpr int kTrackTableOffset = 32;
constexpr int kDiskHeaderSize = 688;  // 32 + 164 * 4

// Older images have a track table of 160 entries: their header is 672 bytes
// long and their first track starts there, inside today's track table.
constexpr int kOldTrackCount = 160;
constexpr int kOldDiskHeaderSize = kTrackTableOffset + 4 * kOldTrackCount;

// Offset of the table entry of track |track| in the disk header.
constexpr int TrackEntryOffset(int track) { return kTrackTableOffset + 4 * track; }

static_assert(kTrackTableOffset + 4 * kMaxTracks == kDiskHeaderSize,
              "the track table ends the disk header");

// The disk name field is followed by reserved bytes up to the write-protect
// flag; D88 files keep them 0.
constexpr int kReservedOffset = kDiskNameFieldSize;
constexpr int kReservedSize = kWriteProtectOffset - kReservedOffset;

// Media-type bytes.
constexpr int kMedia2D = 0x00;
constexpr int kMedia2DD = 0x10;
constexpr int kMedia2HD = 0x20;
constexpr int kMedia1D = 0x30;
constexpr int kMedia1DD = 0x40;

// Size fields and track entries are stored as 32-bit values; from this one
// up, ReadLe32 and every read take them as negative.
constexpr uint32_t kNegativeFieldStart = uint32_t{1} << 31;

// Sector header fields.
constexpr int kCylinderOffset = 0;
constexpr int kHeadOffset = 1;
constexpr int kRecordOffset = 2;
constexpr int kSizeCodeOffset = 3;
constexpr int kSectorCountOffset = 4;
constexpr int kDensityOffset = 6;
constexpr int kDeletedOffset = 7;
constexpr int kStatusOffset = 8;
constexpr int kDataSizeOffset = 14;
constexpr int kSectorHeaderSize = 16;

static_assert(kDataSizeOffset + 2 == kSectorHeaderSize, "the data size ends the sector header");

// Density byte: single density (FM) has this bit set, double density (MFM)
// is 0x00.
constexpr int kDensityDouble = 0x00;
constexpr int kDensitySingle = 0x40;

// Deleted-data mark of a sector written with a deleted-data address mark.
constexpr int kDeletedData = 0x10;

// Status codes of the drive's BIOS that D88 files store for a sector.
constexpr int kStatusNormal = 0x00;
constexpr int kStatusDeletedData = 0x10;
constexpr int kStatusIdCrcError = 0xA0;
constexpr int kStatusDataCrcError = 0xB0;
constexpr int kStatusNoAddressMark = 0xE0;
constexpr int kStatusNoDataMark = 0xF0;

// The largest size code a floppy disk controller writes: 128 << 7 is 16 KiB.
constexpr int kMaxRealSizeCode = 7;

// The largest sector count a header can hold. No walk over a track visits
// more headers than this: past it no count can end the walk.
constexpr int kMaxTrackHeaders = 65535;

// The largest size code whose nominal length, 128 << N, is computed; above
// it the length exceeds any data size and any byte count of a read.
constexpr int kMaxSizeCode = 24;

// Nominal data length of size code |sizeCode|: 128 << N. Codes outside 0 to
// kMaxSizeCode give 2^31, which no data-size field reaches and which behaves
// as 128 << N once a run's chunk is cut to the bytes still wanted.
constexpr int64_t NominalDataSize(int32_t sizeCode) {
  return sizeCode < 0 || sizeCode > kMaxSizeCode ? int64_t{1} << 31 : int64_t{128} << sizeCode;
}

// Little-endian fields, assembled byte by byte so that the result depends
// neither on the host's byte order nor on the field's alignment. Each byte
// is widened before it is shifted. No bounds checking: |bytes| must point
// at a whole field inside a buffer.
inline uint16_t ReadLe16(const uint8_t* bytes) {
  return static_cast<uint16_t>(static_cast<uint32_t>(bytes[0]) |
                               (static_cast<uint32_t>(bytes[1]) << 8));
}

// Signed: a field value of 2^31 or more decodes as a negative number.
inline int32_t ReadLe32(const uint8_t* bytes) {
  return static_cast<int32_t>(
      static_cast<uint32_t>(bytes[0]) | (static_cast<uint32_t>(bytes[1]) << 8) |
      (static_cast<uint32_t>(bytes[2]) << 16) | (static_cast<uint32_t>(bytes[3]) << 24));
}

}  // namespace d88

#endif  // D88_D88_FORMAT_H_
