#include "fs/f_basic.h"

#include <cstdint>

#include "fs/disk_basic.h"

namespace d88fs {

namespace {

constexpr int32_t kSectorSize = 256;
constexpr int32_t kSectorsPerTrack = 16;
constexpr int64_t kIdSector = 2;             // cylinder 0, head 0, R 3
constexpr int64_t kTableSector = 32;         // cylinder 1, head 0, R 1
constexpr int64_t kDirectorySector = 35;     // cylinder 1, head 0, R 4
constexpr int32_t kDirectorySectors = 29;    // to cylinder 1, head 1, R 16
constexpr int64_t kFirstClusterSector = 64;  // cylinder 2, head 0, R 1
constexpr int32_t kSectorsPerCluster = 8;
constexpr int32_t kMaxClusters = 152;  // 0x00-0x97
constexpr int32_t kTableOffset = 5;    // of cluster 0's byte
constexpr int32_t kEntrySize = 32;
constexpr int32_t kMinCylinders = 35;
constexpr int32_t kMaxCylinders = 42;

// Table values.
constexpr uint8_t kTableMark = 0x00;  // byte 0
constexpr uint8_t kLastFirst = 0xC0;  // 0xC0-0xC7: sectors used, less one
constexpr uint8_t kLastEnd = 0xC7;
constexpr uint8_t kReserved = 0xFE;
constexpr uint8_t kFree = 0xFF;

// Directory entry fields.
constexpr int kNameOffset = 0;
constexpr int kNameLength = 8;
constexpr int kTypeOffset = 11;
constexpr int kAsciiOffset = 12;
constexpr int kRandomOffset = 13;
constexpr int kClusterOffset = 14;
constexpr uint8_t kDeleted = 0x00;
constexpr uint8_t kNeverUsed = 0xFF;
constexpr uint8_t kFlagSet = 0xFF;

// Detection parameter.
constexpr size_t kClusterCountParameter = 0;

ClusterLink Link(uint8_t value) {
  if (value < kLastFirst) return {ClusterLink::Kind::kNext, value};
  if (value <= kLastEnd) return {ClusterLink::Kind::kLast, (value & 0x07) + 1};
  if (value == kFree) return {ClusterLink::Kind::kFree, 0};
  return {ClusterLink::Kind::kBad, value};
}

std::string KindWord(uint8_t type) {
  switch (type) {
    case 0:
      return "BASIC";
    case 1:
      return "data";
    case 2:
      return "machine-code";
    default:
      return "file";
  }
}

}  // namespace

bool DetectFBasic(d88::D88Image& image, Detection* detection, DetectFault* fault) {
  Geometry g;
  if (!MeasureBasicDisk(image, kSectorsPerTrack, kMinCylinders, kMaxCylinders, &g, fault)) {
    return false;
  }
  int32_t clusters =
      static_cast<int32_t>((g.TotalSectors() - kFirstClusterSector) / kSectorsPerCluster);
  if (clusters > kMaxClusters) clusters = kMaxClusters;
  uint8_t sector[kSectorSize];
  for (int32_t i = 0; i < kDirectorySectors; ++i) {
    if (!ReadLogicalSector(image, g, kDirectorySector + i, sector)) {
      *fault = DetectFault::kSectorUnreadable;
      return false;
    }
  }
  if (!ReadLogicalSector(image, g, kIdSector, sector) ||
      !ReadLogicalSector(image, g, kTableSector, sector)) {
    *fault = DetectFault::kSectorUnreadable;
    return false;
  }
  if (sector[0] != kTableMark) {
    *fault = DetectFault::kNoSignature;
    return false;
  }
  for (int32_t c = 0; c < clusters; ++c) {
    const uint8_t value = sector[kTableOffset + c];
    if (value > kLastEnd && value != kReserved && value != kFree) {
      *fault = DetectFault::kBadTable;
      return false;
    }
  }
  detection->geometry = g;
  detection->parameters = {clusters};
  return true;
}

bool ListFBasic(d88::D88Image& image, const Detection& detection, const FileVisitor& visit) {
  const Geometry& g = detection.geometry;
  uint8_t sector[kSectorSize];
  if (!ReadLogicalSector(image, g, kTableSector, sector)) return true;
  ClusterLayout layout;
  layout.geometry = g;
  layout.firstSector = kFirstClusterSector;
  layout.sectorsPerCluster = kSectorsPerCluster;
  const int64_t clusters = detection.parameters[kClusterCountParameter];
  for (int64_t c = 0; c < clusters; ++c) layout.links.push_back(Link(sector[kTableOffset + c]));
  for (int32_t s = 0; s < kDirectorySectors; ++s) {
    if (!ReadLogicalSector(image, g, kDirectorySector + s, sector)) return true;
    for (int32_t at = 0; at < kSectorSize; at += kEntrySize) {
      const uint8_t* e = sector + at;
      if (e[kNameOffset] == kNeverUsed) return true;
      if (e[kNameOffset] == kDeleted) continue;
      FileEntry entry;
      entry.path = {TrimmedField(e + kNameOffset, kNameLength)};
      entry.rawName.assign(reinterpret_cast<const char*>(e + kNameOffset), kNameLength);
      entry.kind = KindWord(e[kTypeOffset]);
      entry.attributes = e[kAsciiOffset] == kFlagSet ? "ASCII" : "binary";
      if (e[kRandomOffset] == kFlagSet) entry.attributes += " random";
      Chain chain = FollowChain(layout, e[kClusterOffset]);
      SizeFromChain(-1, kSectorsPerCluster, &chain, &entry);
      if (!visit(entry, chain.pieces)) return false;
    }
  }
  return true;
}

}  // namespace d88fs
