#include "d88/d88_image.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>

namespace d88 {

namespace {

// What the buffer is filled with after a skip of more than a buffer: a
// sector header and the start of its data.
constexpr int32_t kSmallRefill = 64;

// kFarHeaders is 2 to this power.
constexpr int kFarHeaderBits = 11;
static_assert(kFarHeaders == 1 << kFarHeaderBits, "kFarHeaders is a power of 2");

bool SameId(const uint8_t* header, int32_t cylinder, int32_t head, int32_t record,
            int32_t sizeCode) {
  return header[kCylinderOffset] == cylinder && header[kHeadOffset] == head &&
         header[kRecordOffset] == record && header[kSizeCodeOffset] == sizeCode;
}

}  // namespace

D88Image::D88Image()
    : file(nullptr),
      readAt(nullptr),
      diskCount(0),
      firstSector(1),
      lastSector(16),
      diskOffsets(),
      diskSize(0),
      diskOffset(-1),
      trackOffsets(),
      mediaType(-1),
      diskName(),
      buffer(),
      bufferStart(0),
      bufferLength(0),
      position(0),
      streamPosition(-1),
      afterLongSkip(false),
      walkStart(-1),
      indexAtLimit(false),
      runs(),
      runCount(0),
      runAt(0),
      walkRun(),
      farHeaders() {
  ForgetFarHeaders();
}

D88Image::~D88Image() {
  if (file != nullptr) std::fclose(file);
}

bool D88Image::Open(const char* path) {
  if (path == nullptr) return Open();
  return Open(std::fopen(path, "rb"));
}

bool D88Image::Open(std::FILE* stream, PositionedRead readWith) {
  // The reason a failed open gave outlives the close of the file before.
  const int reason = errno;
  if (file != nullptr && file != stream) std::fclose(file);
  file = stream;
  readAt = readWith;
  bufferLength = 0;
  streamPosition = -1;
  afterLongSkip = false;
  diskCount = 0;
  indexAtLimit = false;
  runCount = 0;
  walkRun.count = 0;
  ForgetFarHeaders();
  ClearSelection();
  if (file == nullptr) {
    errno = reason;
    return false;
  }
  // The reader keeps its own buffer and knows where the stream stands, so
  // that a seek inside the buffer costs no system call; the stream's own
  // buffer would only copy the bytes once more.
  std::setvbuf(file, nullptr, _IONBF, 0);

  // Disks follow one another: each header's size field gives the step to
  // the next. Offsets are kept in 64 bits so that no size field can wrap the
  // running position; indexing ends where it would leave 0 to 2^31 - 1.
  int64_t next = 0;
  while (diskCount < kMaxDisks) {
    diskOffsets[diskCount] = static_cast<int32_t>(next);
    uint8_t header[kDiskHeaderSize];
    // A short disk header is the normal end of the file, not an error.
    if (!SeekTo(next) || ReadBytes(header, sizeof(header)) != kDiskHeaderSize) break;
    next += ReadLe32(header + kDiskSizeOffset);
    ++diskCount;
    if (next < 0) break;
    if (next > INT32_MAX) {
      indexAtLimit = diskCount < kMaxDisks;
      break;
    }
  }
  return true;
}

bool D88Image::Open() {
  // The open of no stream closes the file and clears what was indexed.
  Open(static_cast<std::FILE*>(nullptr));
  return true;
}

void D88Image::ClearSelection() {
  diskOffset = -1;
  mediaType = -1;
  diskSize = 0;
  std::memset(diskName, 0, sizeof(diskName));
  std::memset(trackOffsets, 0, sizeof(trackOffsets));
}

bool D88Image::SelectDisk(int32_t index) {
  if (file == nullptr) return false;
  ClearSelection();

  uint8_t header[kDiskHeaderSize];
  if (!ReadDiskHeader(index, header)) return false;
  for (int i = 0; i < kMaxTracks; ++i) {
    trackOffsets[i] = ReadLe32(header + TrackEntryOffset(i));
  }
  diskOffset = diskOffsets[index];
  mediaType = header[kMediaTypeOffset];
  diskSize = ReadLe32(header + kDiskSizeOffset);
  // The name field has 17 bytes; only the first 16 are taken, so the name
  // stays terminated even when the field holds no NUL.
  for (int i = 0; i < kDiskNameLength && header[kDiskNameOffset + i] != 0; ++i) {
    diskName[i] = static_cast<char>(header[kDiskNameOffset + i]);
  }
  return true;
}

int32_t D88Image::ReadSector(int32_t track, int32_t cylinder, int32_t head, int32_t record,
                             int32_t sizeCode, uint8_t* dest, int32_t limit) {
  int32_t dataSize = 0;
  if (FindSector(track, cylinder, head, record, sizeCode, &dataSize) != WalkEnd::kStopped) {
    return 0;
  }
  const int32_t wanted = limit < 0 ? 0 : (limit < dataSize ? limit : dataSize);
  return ReadBytes(dest, wanted);
}

D88Image::WalkEnd D88Image::FindSector(int32_t track, int32_t cylinder, int32_t head,
                                       int32_t record, int32_t sizeCode, int32_t* dataSize,
                                       int32_t* visited) {
  return WalkTrack(
      track, true,
      [&](const uint8_t* header, int64_t) {
        if (!SameId(header, cylinder, head, record, sizeCode)) return false;
        *dataSize = ReadLe16(header + kDataSizeOffset);
        return true;
      },
      visited);
}

SectorDiagnosis D88Image::DiagnoseSector(int32_t track, int32_t cylinder, int32_t head,
                                         int32_t record, int32_t sizeCode, int32_t wanted) {
  SectorDiagnosis diagnosis = {SectorFault::kNone, 0, 0};
  int32_t visited = 0;
  switch (FindSector(track, cylinder, head, record, sizeCode, &diagnosis.dataSize, &visited)) {
    case WalkEnd::kNoTrack:
      diagnosis.fault = SectorFault::kTrackAbsent;
      break;
    case WalkEnd::kSeekFailed:
      diagnosis.fault = SectorFault::kTrackBeforeFile;
      break;
    case WalkEnd::kNoHeader:
      diagnosis.fault = SectorFault::kFileEndsBeforeTrack;
      break;
    case WalkEnd::kEmpty:
      diagnosis.fault = SectorFault::kTrackEmpty;
      break;
    case WalkEnd::kCountZero:
      diagnosis.fault = SectorFault::kTrackEndsAtCountZero;
      diagnosis.header = visited;
      break;
    case WalkEnd::kFileEnds:
      diagnosis.fault = SectorFault::kFileEndsInsideTrack;
      break;
    case WalkEnd::kCountReached:
    case WalkEnd::kHeaderBound:
      diagnosis.fault = SectorFault::kSectorNotOnTrack;
      break;
    case WalkEnd::kStopped:
      // ReadSector would copy |wanted| bytes of the data: they are all
      // there when the last of them can be read.
      if (diagnosis.dataSize < wanted) {
        diagnosis.fault = SectorFault::kSectorShort;
      } else if (wanted > 0) {
        uint8_t last;
        SkipBytes(wanted - 1);
        if (ReadBytes(&last, 1) != 1) diagnosis.fault = SectorFault::kFileEndsInsideSector;
      }
      break;
  }
  return diagnosis;
}

int32_t D88Image::GetSectorIds(int32_t track, uint8_t* dest, int32_t capacity) {
  const int32_t room = capacity / 4;
  if (room <= 0) return 0;
  int32_t count = 0;
  WalkTrack(track, false, [&](const uint8_t* header, int64_t) {
    std::memcpy(dest + 4 * static_cast<size_t>(count), header, 4);  // C, H, R, N
    return ++count == room;
  });
  return 4 * count;
}

int32_t D88Image::GetSectorHeaders(int32_t track, SectorHeader* dest, int32_t capacity) {
  if (capacity <= 0) return 0;
  int32_t count = 0;
  WalkTrack(track, false, [&](const uint8_t* header, int64_t dataOffset) {
    SectorHeader& sector = dest[count];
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
    return ++count == capacity;
  });
  return count;
}

TrackListing D88Image::CountSectorHeaders(int32_t track) {
  TrackListing listing = {0, ListingEnd::kTrackAbsent};
  const WalkEnd end = WalkTrack(
      track, false, [](const uint8_t*, int64_t) { return false; }, &listing.headers);
  switch (end) {
    case WalkEnd::kNoTrack:
      listing.end = ListingEnd::kTrackAbsent;
      break;
    case WalkEnd::kSeekFailed:
      listing.end = ListingEnd::kTrackBeforeFile;
      break;
    case WalkEnd::kNoHeader:
      listing.end = ListingEnd::kFileEndsBeforeTrack;
      break;
    case WalkEnd::kFileEnds:
      listing.end = ListingEnd::kFileEndsInsideTrack;
      break;
    case WalkEnd::kHeaderBound:
      listing.end = ListingEnd::kHeaderBound;
      break;
    case WalkEnd::kCountReached:
    // A listing passes over counts of 0 and this walk stops at no header:
    // the three ends below are not met.
    case WalkEnd::kEmpty:
    case WalkEnd::kCountZero:
    case WalkEnd::kStopped:
      listing.end = ListingEnd::kCountReached;
      break;
  }
  return listing;
}

template <typename Visit>
D88Image::WalkEnd D88Image::WalkTrack(int32_t track, bool countZeroEnds, Visit visit,
                                      int32_t* visited) {
  int32_t unused = 0;
  if (visited == nullptr) visited = &unused;
  *visited = 0;
  if (file == nullptr || !HasTrack(track)) return WalkEnd::kNoTrack;
  if (!SeekTo(GetTrackOffset(track))) return WalkEnd::kSeekFailed;
  walkStart = position;
  walkRun.count = 0;
  const WalkEnd end = [&] {
    for (int32_t k = 1;; ++k) {
      uint8_t header[kSectorHeaderSize];
      const int64_t at = position;
      if (!TakeHeader(header)) return k == 1 ? WalkEnd::kNoHeader : WalkEnd::kFileEnds;
      NoteHeader(at, header);
      *visited = k;
      const int32_t sectorCount = ReadLe16(header + kSectorCountOffset);
      const int32_t dataSize = ReadLe16(header + kDataSizeOffset);
      // For reads a count of 0 marks an empty track, even under a matching
      // identity. Listings show such a header and go on: k never equals 0.
      if (countZeroEnds && sectorCount == 0) {
        return k == 1 ? WalkEnd::kEmpty : WalkEnd::kCountZero;
      }
      if (visit(header, position)) return WalkEnd::kStopped;
      SkipBytes(dataSize);
      if (k == sectorCount) return WalkEnd::kCountReached;
      if (k == kMaxTrackHeaders) return WalkEnd::kHeaderBound;
    }
  }();
  KeepRun();
  return end;
}

bool D88Image::TakeHeader(uint8_t* header) {
  const int64_t inBuffer = position - bufferStart;
  if (inBuffer >= 0 && inBuffer + kSectorHeaderSize <= bufferLength) {
    return ReadBytes(header, kSectorHeaderSize) == kSectorHeaderSize;
  }
  if (FindRun(position)) {
    std::memcpy(header, runs[runAt].header, kSectorHeaderSize);
    position += kSectorHeaderSize;
    return true;
  }
  // Its place: the offset's bits mixed by a multiplication, the top ones.
  FarHeader& far =
      farHeaders[(static_cast<uint64_t>(position) * 0x9E3779B97F4A7C15u) >> (64 - kFarHeaderBits)];
  if (far.offset == position) {
    std::memcpy(header, far.header, kSectorHeaderSize);
    position += kSectorHeaderSize;
    return true;
  }
  const int64_t at = position;
  if (ReadBytes(header, kSectorHeaderSize) != kSectorHeaderSize) return false;
  far.offset = at;
  std::memcpy(far.header, header, kSectorHeaderSize);
  return true;
}

void D88Image::ForgetFarHeaders() {
  for (FarHeader& far : farHeaders) far.offset = -1;
}

bool D88Image::FindRun(int64_t offset) {
  for (int32_t i = 0; i < runCount; ++i) {
    const HeaderRun& run = runs[(runAt + i) % runCount];
    const int64_t step = kSectorHeaderSize + ReadLe16(run.header + kDataSizeOffset);
    const int64_t from = offset - run.offset;
    if (from >= 0 && from % step == 0 && from / step < run.count) {
      runAt = (runAt + i) % runCount;
      return true;
    }
  }
  return false;
}

void D88Image::NoteHeader(int64_t offset, const uint8_t* header) {
  HeaderRun& run = walkRun;
  const int64_t step = kSectorHeaderSize + ReadLe16(run.header + kDataSizeOffset);
  if (run.count > 0 && offset == run.offset + run.count * step &&
      std::memcmp(header, run.header, kSectorHeaderSize) == 0) {
    ++run.count;
    return;
  }
  KeepRun();
  // A header of a run held (which is that run's header: both are the
  // file's bytes there) counts from that run's start, so that the run grows
  // in its place.
  run.offset = offset;
  run.count = 1;
  if (FindRun(offset)) {
    const int64_t heldStep = kSectorHeaderSize + ReadLe16(header + kDataSizeOffset);
    run.offset = runs[runAt].offset;
    run.count = static_cast<int32_t>((offset - run.offset) / heldStep) + 1;
  }
  std::memcpy(run.header, header, kSectorHeaderSize);
}

void D88Image::KeepRun() {
  if (walkRun.count < 2) return;
  int32_t place = -1;
  int32_t shortest = 0;
  for (int32_t i = 0; i < runCount; ++i) {
    if (runs[i].offset == walkRun.offset &&
        std::memcmp(runs[i].header, walkRun.header, kSectorHeaderSize) == 0) {
      place = i;
      break;
    }
    if (runs[i].count < runs[shortest].count) shortest = i;
  }
  if (place < 0 && runCount < kHeaderRuns) {
    runs[runCount++] = walkRun;
  } else if (place < 0 && runs[shortest].count < walkRun.count) {
    runs[shortest] = walkRun;
  } else if (place >= 0 && runs[place].count < walkRun.count) {
    runs[place] = walkRun;
  }
}

void D88Image::SetSectorRange(int32_t first, int32_t last) {
  firstSector = first;
  lastSector = last;
}

int32_t D88Image::ReadSectors(int32_t track, int32_t cylinder, int32_t head, int32_t record,
                              int32_t sizeCode, uint8_t* dest, int32_t length, RunStop* stop) {
  const int64_t sectorSize = NominalDataSize(sizeCode);
  int32_t delivered = 0;
  while (delivered < length) {
    const int32_t remaining = length - delivered;
    const int32_t chunk = remaining < sectorSize ? remaining : static_cast<int32_t>(sectorSize);
    if (ReadSector(track, cylinder, head, record, sizeCode, dest + delivered, chunk) < chunk) {
      if (stop != nullptr) {
        *stop = {track, cylinder, head, record, sizeCode, chunk};
      }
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
  return SeekTo(diskOffsets[index]) && ReadBytes(dest, kDiskHeaderSize) == kDiskHeaderSize;
}

int32_t D88Image::ReadFileBytes(int64_t offset, uint8_t* dest, int32_t length) {
  if (file == nullptr || length <= 0 || !SeekTo(offset)) return 0;
  return ReadBytes(dest, length);
}

int32_t D88Image::GetTrackEntry(int32_t track) const {
  if (track < 0 || track >= kMaxTracks) return 0;
  return trackOffsets[track];
}

bool D88Image::HasTrack(int32_t track) const {
  if (track < 0 || track >= kMaxTracks) return false;
  return trackOffsets[track] != 0 && trackOffsets[track] <= diskSize;
}

int64_t D88Image::GetTrackOffset(int32_t track) const {
  return int64_t{diskOffset} + GetTrackEntry(track);
}

bool D88Image::SeekTo(int64_t offset) {
  if (offset < 0) return false;
  position = offset;
  walkStart = -1;
  return true;
}

void D88Image::SkipBytes(int32_t size) {
  position += size;
  // Past more than half a buffer of data, a fill would hold the next header
  // and little more, if it holds it at all.
  if (size > kStreamBufferSize / 2) afterLongSkip = true;
}

int32_t D88Image::ReadBytes(uint8_t* dest, int32_t length) {
  int32_t done = 0;
  while (done < length) {
    const int64_t inBuffer = position - bufferStart;
    if (inBuffer >= 0 && inBuffer < bufferLength) {
      const int32_t take =
          static_cast<int32_t>(std::min<int64_t>(length - done, bufferLength - inBuffer));
      std::memcpy(dest + done, buffer + inBuffer, take);
      done += take;
      position += take;
      continue;
    }
    // Past a skip of more than a buffer the headers lie far apart: only a
    // small block is read, not a buffer of bytes the walk passes over.
    const int32_t size = afterLongSkip ? kSmallRefill : kStreamBufferSize;
    afterLongSkip = false;
    if (length - done >= size) {
      const int32_t got = Fetch(position, dest + done, length - done);
      done += got;
      position += got;
      break;
    }
    // A walk that runs past the buffer fills it from the start of its
    // track, where the next walk of the same track begins.
    const int64_t start =
        walkStart >= 0 && position >= walkStart && position - walkStart <= size - kSmallRefill
            ? walkStart
            : position;
    bufferStart = start;
    bufferLength = Fetch(start, buffer, size);
    if (bufferLength <= position - start) break;
  }
  return done;
}

int32_t D88Image::Fetch(int64_t offset, uint8_t* dest, int32_t length) {
  if (readAt != nullptr) return readAt(file, offset, dest, length);
  if (offset != streamPosition) {
    streamPosition = -1;
    // An earlier short read leaves the end-of-file flag set.
    std::clearerr(file);
    if (offset > LONG_MAX || std::fseek(file, static_cast<long>(offset), SEEK_SET) != 0) return 0;
  }
  const size_t got = std::fread(dest, 1, static_cast<size_t>(length), file);
  streamPosition = offset + static_cast<int64_t>(got);
  if (got < static_cast<size_t>(length)) std::clearerr(file);
  return static_cast<int32_t>(got);
}

}  // namespace d88
