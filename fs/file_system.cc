#include "fs/file_system.h"

#include <cstddef>

#include "fs/f_basic.h"
#include "fs/fat12.h"
#include "fs/hu_basic.h"
#include "fs/n88_basic.h"

namespace d88fs {

namespace {

// One row a format: its kind, detector and lister, tried in this order.
struct Format {
  FileSystemKind kind;
  DetectFunction detect;
  ListFunction list;
};

constexpr Format kFormats[] = {
    {FileSystemKind::kFat12, DetectFat12, ListFat12},
    {FileSystemKind::kN88Basic, DetectN88Basic, ListN88Basic},
    {FileSystemKind::kHuBasic, DetectHuBasic, ListHuBasic},
    {FileSystemKind::kFBasic, DetectFBasic, ListFBasic},
};

const Format* FindFormat(FileSystemKind kind) {
  for (const Format& format : kFormats) {
    if (format.kind == kind) return &format;
  }
  return nullptr;
}

// Room for the headers of one track while measuring it.
constexpr int32_t kMeasureHeaders = 256;

// True when |track| holds sectors, with its first header in |*first|.
bool FirstHeader(d88::D88Image& image, int32_t track, d88::SectorHeader* first) {
  return image.GetSectorHeaders(track, first, 1) == 1;
}

}  // namespace

const char* KindName(FileSystemKind kind) {
  switch (kind) {
    case FileSystemKind::kFat12:
      return "FAT12";
    case FileSystemKind::kN88Basic:
      return "N88-BASIC";
    case FileSystemKind::kHuBasic:
      return "Hu-BASIC";
    case FileSystemKind::kFBasic:
      return "F-BASIC";
    case FileSystemKind::kNone:
    case FileSystemKind::kCount:
      break;
  }
  return "none";
}

bool NamesFoldCase(FileSystemKind kind) { return kind == FileSystemKind::kFat12; }

const char* FaultKindWord(FileFault fault) {
  switch (fault) {
    case FileFault::kNone:
      return "none";
    case FileFault::kSectorUnreadable:
      return "sector_unreadable";
    case FileFault::kChainLoop:
      return "chain_loop";
    case FileFault::kChainPastDisk:
      return "chain_past_disk";
    case FileFault::kChainIntoFree:
      return "chain_into_free";
    case FileFault::kChainBadLink:
      return "chain_bad_link";
    case FileFault::kChainShort:
      return "chain_short";
    case FileFault::kChainLong:
      return "chain_long";
    case FileFault::kSizeImpossible:
      return "size_impossible";
    case FileFault::kTooDeep:
      return "too_deep";
    case FileFault::kTooManyEntries:
      return "too_many_entries";
  }
  return "none";
}

const char* DetectFaultWord(DetectFault fault) {
  switch (fault) {
    case DetectFault::kNone:
      return "none";
    case DetectFault::kNoSectors:
      return "no_sectors";
    case DetectFault::kSectorUnreadable:
      return "sector_unreadable";
    case DetectFault::kNoSignature:
      return "no_signature";
    case DetectFault::kBadParameters:
      return "bad_parameters";
    case DetectFault::kGeometryDisagrees:
      return "geometry_disagrees";
    case DetectFault::kBadTable:
      return "bad_table";
    case DetectFault::kBadDirectory:
      return "bad_directory";
  }
  return "none";
}

bool MeasureGeometry(d88::D88Image& image, int32_t track, Geometry* geometry) {
  d88::SectorHeader headers[kMeasureHeaders];
  const int32_t count = image.GetSectorHeaders(track, headers, kMeasureHeaders);
  if (count <= 0 || count >= kMeasureHeaders) return false;
  int32_t lowest = 256;
  for (int32_t i = 0; i < count; ++i) {
    if (headers[i].sizeCode != headers[0].sizeCode) return false;
    if (headers[i].record < lowest) lowest = headers[i].record;
  }
  if (headers[0].sizeCode > d88::kMaxRealSizeCode) return false;
  Geometry g;
  g.sectorsPerTrack = count;
  g.sizeCode = headers[0].sizeCode;
  g.firstRecord = lowest;
  // Which head the second track of the image belongs to.
  d88::SectorHeader second;
  if (FirstHeader(image, 1, &second) && second.head == 1) {
    g.heads = 2;
    g.trackStride = 2;
  } else if (FirstHeader(image, 1, &second)) {
    g.heads = 1;
    g.trackStride = 1;
  } else {
    g.heads = 1;
    g.trackStride = 2;
  }
  int32_t last = -1;
  for (int32_t t = d88::kMaxTracks - 1; t >= 0; --t) {
    if (image.HasTrack(t)) {
      last = t;
      break;
    }
  }
  if (last < 0) return false;
  g.cylinders = last / g.trackStride + 1;
  *geometry = g;
  return true;
}

bool MapSector(const Geometry& geometry, int64_t sector, SectorAddress* address) {
  if (geometry.sectorsPerTrack <= 0 || geometry.heads <= 0) return false;
  if (sector < 0 || sector >= geometry.TotalSectors()) return false;
  const int64_t track = sector / geometry.sectorsPerTrack;
  address->cylinder = static_cast<int32_t>(track / geometry.heads);
  address->head = static_cast<int32_t>(track % geometry.heads);
  address->track = address->cylinder * geometry.trackStride + address->head;
  address->record = geometry.firstRecord + static_cast<int32_t>(sector % geometry.sectorsPerTrack);
  address->sizeCode = geometry.sizeCode;
  return true;
}

Detection DetectFileSystem(d88::D88Image& image) {
  Detection result;
  for (const Format& format : kFormats) {
    Detection found;
    DetectFault fault = DetectFault::kNone;
    if (format.detect(image, &found, &fault)) {
      found.kind = format.kind;
      return found;
    }
    result.faults[static_cast<int>(format.kind)] = fault;
  }
  return result;
}

bool ListFiles(d88::D88Image& image, const Detection& detection, const FileVisitor& visit) {
  const Format* format = FindFormat(detection.kind);
  if (format == nullptr) return false;
  const FileVisitor checked = [&](const FileEntry& entry, const Pieces& pieces) {
    if (entry.isDirectory || !entry.complete) return visit(entry, pieces);
    const ReadResult check = CheckPieces(image, pieces);
    if (check.complete) return visit(entry, pieces);
    FileEntry marked = entry;
    marked.complete = false;
    marked.fault = FileFault::kSectorUnreadable;
    marked.faultSector = check.stop;
    marked.faultBytes = check.wanted;
    marked.sectorFault = check.why;
    return visit(marked, pieces);
  };
  return format->list(image, detection, checked);
}

namespace {

// The one walk of ReadFile and CheckPieces; |out| null checks only.
ReadResult ReadPieces(d88::D88Image& image, const Pieces& pieces, std::vector<uint8_t>* out) {
  ReadResult result;
  for (const SectorPiece& piece : pieces) {
    const SectorAddress& a = piece.sector;
    bool whole;
    if (out != nullptr) {
      const size_t at = out->size();
      out->resize(at + static_cast<size_t>(piece.bytes));
      whole = image.ReadSector(a.track, a.cylinder, a.head, a.record, a.sizeCode, out->data() + at,
                               piece.bytes) == piece.bytes;
      if (!whole) out->resize(at);
    } else {
      whole = image.DiagnoseSector(a.track, a.cylinder, a.head, a.record, a.sizeCode, piece.bytes)
                  .fault == d88::SectorFault::kNone;
    }
    if (!whole) {
      result.complete = false;
      result.stop = a;
      result.wanted = piece.bytes;
      result.why =
          image.DiagnoseSector(a.track, a.cylinder, a.head, a.record, a.sizeCode, piece.bytes);
      return result;
    }
    result.bytes += piece.bytes;
  }
  return result;
}

}  // namespace

ReadResult ReadFile(d88::D88Image& image, const Pieces& pieces, std::vector<uint8_t>* out) {
  return ReadPieces(image, pieces, out);
}

ReadResult CheckPieces(d88::D88Image& image, const Pieces& pieces) {
  return ReadPieces(image, pieces, nullptr);
}

}  // namespace d88fs
