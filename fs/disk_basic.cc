#include "fs/disk_basic.h"

namespace d88fs {

namespace {

// The address of sector |index| of |cluster|; false past the disk.
bool ClusterSector(const ClusterLayout& layout, int32_t cluster, int32_t index,
                   SectorAddress* address) {
  const int64_t sector = layout.firstSector + int64_t{cluster} * layout.sectorsPerCluster + index;
  return MapSector(layout.geometry, sector, address);
}

// Appends the first |count| sectors of |cluster|; false when one lies past
// the disk, with the sectors before it appended.
bool AppendCluster(const ClusterLayout& layout, int32_t cluster, int32_t count, Pieces* pieces) {
  for (int32_t i = 0; i < count; ++i) {
    SectorPiece piece;
    if (!ClusterSector(layout, cluster, i, &piece.sector)) return false;
    piece.bytes = layout.geometry.SectorSize();
    pieces->push_back(piece);
  }
  return true;
}

void SetFault(const ClusterLayout& layout, int32_t cluster, FileFault fault, Chain* chain) {
  chain->fault = fault;
  ClusterSector(layout, cluster, 0, &chain->faultSector);
}

}  // namespace

Chain FollowChain(const ClusterLayout& layout, int32_t first) {
  Chain chain;
  const int32_t count = layout.ClusterCount();
  if (first < 0 || first >= count) {
    chain.fault = FileFault::kSizeImpossible;
    return chain;
  }
  if (layout.links[first].kind == ClusterLink::Kind::kFree) {
    SetFault(layout, first, FileFault::kSizeImpossible, &chain);
    return chain;
  }
  std::vector<bool> visited(static_cast<size_t>(count), false);
  int32_t cluster = first;
  for (;;) {
    visited[cluster] = true;
    const ClusterLink& link = layout.links[cluster];
    if (link.kind == ClusterLink::Kind::kLast) {
      if (link.value < 1 || link.value > layout.sectorsPerCluster) {
        SetFault(layout, cluster, FileFault::kChainBadLink, &chain);
      } else if (!AppendCluster(layout, cluster, link.value, &chain.pieces)) {
        SetFault(layout, cluster, FileFault::kChainPastDisk, &chain);
      }
      return chain;
    }
    if (link.kind != ClusterLink::Kind::kNext) {
      SetFault(layout, cluster, FileFault::kChainBadLink, &chain);
      return chain;
    }
    FileFault fault = FileFault::kNone;
    if (link.value < 0 || link.value >= count) {
      fault = FileFault::kChainPastDisk;
    } else if (visited[link.value]) {
      fault = FileFault::kChainLoop;
    } else if (layout.links[link.value].kind == ClusterLink::Kind::kFree) {
      fault = FileFault::kChainIntoFree;
    }
    if (!AppendCluster(layout, cluster, layout.sectorsPerCluster, &chain.pieces)) {
      fault = FileFault::kChainPastDisk;
    }
    if (fault != FileFault::kNone) {
      SetFault(layout, cluster, fault, &chain);
      return chain;
    }
    cluster = link.value;
  }
}

void SizeFromChain(int64_t recorded, int32_t sectorsPerCluster, Chain* chain, FileEntry* entry) {
  int64_t held = 0;
  for (const SectorPiece& piece : chain->pieces) held += piece.bytes;
  entry->size = recorded < 0 ? held : recorded;
  entry->fault = chain->fault;
  entry->faultSector = chain->faultSector;
  if (recorded >= 0 && chain->fault == FileFault::kNone) {
    const int64_t sectorSize = chain->pieces.empty() ? 1 : chain->pieces.front().bytes;
    const int64_t needed = (recorded + sectorSize - 1) / sectorSize;
    const int64_t sectors = static_cast<int64_t>(chain->pieces.size());
    if (sectors != needed) {
      // The first sector of the cluster that holds piece |last|.
      const int64_t last = (sectors < needed ? sectors : needed) - 1;
      const int64_t start = last < 0 ? 0 : last / sectorsPerCluster * sectorsPerCluster;
      entry->fault = sectors < needed ? FileFault::kChainShort : FileFault::kChainLong;
      entry->faultSector = chain->pieces[static_cast<size_t>(start)].sector;
    }
  }
  entry->complete = entry->fault == FileFault::kNone;
  if (recorded < 0) return;
  // Keep the recorded bytes of the pieces and no more.
  int64_t left = recorded;
  size_t kept = 0;
  while (kept < chain->pieces.size() && left > 0) {
    SectorPiece& piece = chain->pieces[kept];
    if (piece.bytes > left) piece.bytes = static_cast<int32_t>(left);
    left -= piece.bytes;
    ++kept;
  }
  chain->pieces.resize(kept);
}

bool MeasureBasicDisk(d88::D88Image& image, int32_t sectorsPerTrack, int32_t minCylinders,
                      int32_t maxCylinders, Geometry* geometry, DetectFault* fault) {
  Geometry g;
  if (!MeasureGeometry(image, 0, &g)) {
    *fault = DetectFault::kNoSectors;
    return false;
  }
  if (g.sizeCode != 1 || g.sectorsPerTrack != sectorsPerTrack || g.firstRecord != 1 ||
      g.heads != 2 || g.cylinders < minCylinders || g.cylinders > maxCylinders) {
    *fault = DetectFault::kGeometryDisagrees;
    return false;
  }
  *geometry = g;
  return true;
}

bool ReadLogicalSector(d88::D88Image& image, const Geometry& geometry, int64_t sector,
                       uint8_t* dest) {
  SectorAddress a;
  if (!MapSector(geometry, sector, &a)) return false;
  const int32_t size = geometry.SectorSize();
  return image.ReadSector(a.track, a.cylinder, a.head, a.record, a.sizeCode, dest, size) == size;
}

std::string TrimmedField(const uint8_t* field, int32_t length) {
  while (length > 0 && field[length - 1] == 0x20) --length;
  return std::string(reinterpret_cast<const char*>(field), static_cast<size_t>(length));
}

void AddWord(std::string* words, const char* word) {
  if (!words->empty()) *words += ' ';
  *words += word;
}

std::string NameDotExtension(const uint8_t* name, int32_t nameLength, const uint8_t* extension,
                             int32_t extensionLength) {
  std::string result = TrimmedField(name, nameLength);
  const std::string ext = TrimmedField(extension, extensionLength);
  if (!ext.empty()) result += "." + ext;
  return result;
}

}  // namespace d88fs
