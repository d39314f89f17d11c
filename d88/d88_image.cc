#include "d88/d88_image.h"

#include <climits>
#include <cstring>

namespace d88 {

namespace {

// Nominal data length of size code |sizeCode|: 128 << N. Codes whose length
// exceeds any byte count the reader handles give 2^31, which behaves the same
// once a run's chunk is cut to the bytes still wanted.
int64_t NominalSectorSize(int32_t sizeCode) {
  if (sizeCode < 0 || sizeCode > 24) return int64_t{1} << 31;
  return int64_t{128} << sizeCode;
}

}  // namespace

D88Image::D88Image()
    : file(nullptr),
      diskCount(0),
      firstSector(1),
      lastSector(16),
      diskOffsets(),
      diskSize(0),
      diskOffset(0),
      trackOffsets(),
      mediaType(-1),
      diskName(),
      streamBuffer() {}

D88Image::~D88Image() {
  if (file != nullptr) std::fclose(file);
}

bool D88Image::Open(const char* path) {
  if (path == nullptr) return Open();
  if (file != nullptr) {
    std::fclose(file);
    diskCount = 0;
  }
  file = std::fopen(path, "rb");
  if (file == nullptr) return false;
  // Each sector read walks its track from the start; a buffer of several
  // tracks lets those walks and the backward seeks to a track's start be
  // served without another read of the file.
  std::setvbuf(file, streamBuffer, _IOFBF, sizeof(streamBuffer));

  // Disks follow one another: each header's size field gives the step to
  // the next. Offsets are kept in 64 bits so that no size field can wrap the
  // running position; indexing ends where it would leave 0 to 2^31 - 1.
  int64_t position = 0;
  diskCount = 0;
  while (diskCount < kMaxDisks) {
    diskOffsets[diskCount] = static_cast<int32_t>(position);
    uint8_t header[kDiskHeaderSize];
    // A short disk header is the normal end of the file, not an error.
    if (!SeekTo(position) ||
        std::fread(header, 1, sizeof(header), file) != sizeof(header)) {
      break;
    }
    position += ReadLe32(header + kDiskSizeOffset);
    ++diskCount;
    if (position < 0 || position > INT32_MAX) break;
  }
  return true;
}

bool D88Image::Open() {
  if (file != nullptr) std::fclose(file);
  file = nullptr;
  diskCount = 0;
  mediaType = -1;
  return true;
}

bool D88Image::SelectDisk(int32_t index) {
  if (file == nullptr) return false;
  diskOffset = -1;
  mediaType = -1;
  diskSize = 0;
  std::memset(diskName, 0, sizeof(diskName));

  uint8_t header[kDiskHeaderSize];
  if (!ReadDiskHeader(index, header)) return false;
  for (int i = 0; i < kMaxTracks; ++i) {
    trackOffsets[i] = ReadLe32(header + kTrackTableOffset + 4 * i);
  }
  diskOffset = diskOffsets[index];
  mediaType = header[kMediaTypeOffset];
  diskSize = ReadLe32(header + kDiskSizeOffset);
  // The name field has 17 bytes; only the first 16 are taken, so the name
  // stays terminated even when the field holds no NUL.
  for (int i = 0; i < kDiskNameLength && header[kDiskNameOffset + i] != 0;
       ++i) {
    diskName[i] = static_cast<char>(header[kDiskNameOffset + i]);
  }
  return true;
}

int32_t D88Image::ReadSector(int32_t track, int32_t cylinder, int32_t head,
                             int32_t record, int32_t sizeCode, uint8_t* dest,
                             int32_t limit) {
  if (FindTrack(track) < 0) return 0;
  for (int64_t k = 1;; ++k) {
    uint8_t header[kSectorHeaderSize];
    if (!ReadSectorHeader(header)) return 0;
    const int sectorCount = ReadLe16(header + kSectorCountOffset);
    const int dataSize = ReadLe16(header + kDataSizeOffset);
    // A count of 0 marks an empty track, even under a matching identity.
    if (sectorCount == 0) return 0;
    if (header[kCylinderOffset] == cylinder && header[kHeadOffset] == head &&
        header[kRecordOffset] == record &&
        header[kSizeCodeOffset] == sizeCode) {
      const int32_t wanted = limit < 0 ? 0 : (limit < dataSize ? limit : dataSize);
      return static_cast<int32_t>(std::fread(dest, 1, wanted, file));
    }
    if (std::fseek(file, dataSize, SEEK_CUR) != 0) return 0;
    if (k == sectorCount) return 0;
  }
}

int32_t D88Image::GetSectorIds(int32_t track, uint8_t* dest,
                               int32_t capacity) {
  int32_t count = 0;
  WalkTrack(track, capacity / 4, [&](const uint8_t* header, int64_t) {
    std::memcpy(dest + count, header, 4);  // C, H, R, N
    count += 4;
  });
  return count;
}

int32_t D88Image::GetSectorHeaders(int32_t track, SectorHeader* dest,
                                   int32_t capacity) {
  int32_t count = 0;
  WalkTrack(track, capacity, [&](const uint8_t* header, int64_t dataOffset) {
    SectorHeader& sector = dest[count++];
    sector.cylinder = header[kCylinderOffset];
    sector.head = header[kHeadOffset];
    sector.record = header[kRecordOffset];
    sector.sizeCode = header[kSizeCodeOffset];
    sector.sectorCount = ReadLe16(header + kSectorCountOffset);
    sector.density = header[kDensityOffset];
    sector.deleted = header[kDeletedOffset];
    sector.status = header[kStatusOffset];
    sector.dataSize = ReadLe16(header + kDataSizeOffset);
    sector.dataOffset = dataOffset;
  });
  return count;
}

template <typename Visit>
void D88Image::WalkTrack(int32_t track, int32_t maxSectors, Visit visit) {
  int64_t position = FindTrack(track);
  if (position < 0) return;
  // Unlike ReadSector, a count of 0 does not end the listing: k never
  // equals it, so such a walk goes on to the end of the file or of room.
  for (int64_t k = 1; k <= maxSectors; ++k) {
    uint8_t header[kSectorHeaderSize];
    if (!ReadSectorHeader(header)) return;
    const int dataSize = ReadLe16(header + kDataSizeOffset);
    position += kSectorHeaderSize;
    visit(header, position);
    position += dataSize;
    if (std::fseek(file, dataSize, SEEK_CUR) != 0) return;
    if (k == ReadLe16(header + kSectorCountOffset)) return;
  }
}

void D88Image::SetSectorRange(int32_t first, int32_t last) {
  firstSector = first;
  lastSector = last;
}

int32_t D88Image::ReadSectors(int32_t track, int32_t cylinder, int32_t head,
                              int32_t record, int32_t sizeCode, uint8_t* dest,
                              int32_t length) {
  const int64_t sectorSize = NominalSectorSize(sizeCode);
  int32_t delivered = 0;
  while (delivered < length) {
    const int32_t remaining = length - delivered;
    const int32_t chunk =
        remaining < sectorSize ? remaining : static_cast<int32_t>(sectorSize);
    if (ReadSector(track, cylinder, head, record, sizeCode, dest + delivered,
                   chunk) < chunk) {
      break;
    }
    delivered += chunk;
    // A sector was read, so track, cylinder and record are small: no step
    // below can overflow.
    if (record == lastSector) {
      ++track;
      if (head == 0) {
        head = 1;
      } else {
        head = 0;
        ++cylinder;
      }
      record = firstSector;
    } else {
      ++record;
    }
  }
  return delivered;
}

int32_t D88Image::GetDiskOffset(int32_t index) const {
  if (index < 0 || index >= diskCount) return -1;
  return diskOffsets[index];
}

bool D88Image::ReadDiskHeader(int32_t index, uint8_t* dest) {
  if (file == nullptr || index < 0 || index >= diskCount) return false;
  return SeekTo(diskOffsets[index]) &&
         std::fread(dest, 1, kDiskHeaderSize, file) == kDiskHeaderSize;
}

int32_t D88Image::GetTrackEntry(int32_t track) const {
  if (track < 0 || track >= kMaxTracks) return 0;
  return trackOffsets[track];
}

bool D88Image::HasTrack(int32_t track) const {
  if (track < 0 || track >= kMaxTracks) return false;
  return trackOffsets[track] != 0 && trackOffsets[track] <= diskSize;
}

int64_t D88Image::FindTrack(int32_t track) {
  if (file == nullptr || !HasTrack(track)) return -1;
  const int64_t position = int64_t{diskOffset} + trackOffsets[track];
  return SeekTo(position) ? position : -1;
}

bool D88Image::SeekTo(int64_t position) {
  if (position < 0 || position > LONG_MAX) return false;
  // An earlier short read leaves the end-of-file flag set; every operation
  // starts afresh from its absolute position.
  std::clearerr(file);
  return std::fseek(file, static_cast<long>(position), SEEK_SET) == 0;
}

bool D88Image::ReadSectorHeader(uint8_t* header) {
  return std::fread(header, 1, kSectorHeaderSize, file) ==
         static_cast<size_t>(kSectorHeaderSize);
}

}  // namespace d88
