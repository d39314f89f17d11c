#include "fs/n88_basic.h"

#include <cstdint>

#include "fs/disk_basic.h"

namespace d88fs {

namespace {

constexpr int32_t kSectorSize = 256;
constexpr int32_t kSectorsPerTrack = 16;
constexpr int32_t kSystemTrack = 37;  // cylinder 18, head 1
constexpr int64_t kSystemSector = int64_t{kSystemTrack} * kSectorsPerTrack;
constexpr int32_t kSystemCluster = 2 * kSystemTrack;  // and the one after it
constexpr int32_t kDirectorySectors = 12;             // R 1-12
constexpr int32_t kFirstTableSector = 13;             // R 14, from R 1
constexpr int32_t kTableCopies = 3;                   // R 14-16
constexpr int32_t kSectorsPerCluster = 8;
constexpr int32_t kMaxClusters = 160;  // 80 tracks, 0x00-0x9F
constexpr int32_t kEntrySize = 16;
constexpr int32_t kMinCylinders = 35;
constexpr int32_t kMaxCylinders = 42;

// Table values.
constexpr uint8_t kLastFirst = 0xC0;  // 0xC1-0xC8 count the sectors used
constexpr uint8_t kLastEnd = 0xCF;
constexpr uint8_t kReserved = 0xFE;
constexpr uint8_t kFree = 0xFF;

// Directory entry fields.
constexpr int kNameOffset = 0;
constexpr int kNameLength = 6;
constexpr int kExtensionOffset = 6;
constexpr int kExtensionLength = 3;
constexpr int kRawNameLength = 9;  // name and extension
constexpr int kAttributeOffset = 9;
constexpr int kClusterOffset = 10;
constexpr uint8_t kDeleted = 0x00;
constexpr uint8_t kNeverUsed = 0xFF;

// Attribute bits.
constexpr uint8_t kMachineCode = 0x01;
constexpr uint8_t kReadOnly = 0x10;
constexpr uint8_t kProtected = 0x20;
constexpr uint8_t kVerify = 0x40;
constexpr uint8_t kBinary = 0x80;

// Detection parameters.
constexpr size_t kTableSectorParameter = 0;
constexpr size_t kClusterCountParameter = 1;

ClusterLink Link(uint8_t value) {
  if (value < kMaxClusters) return {ClusterLink::Kind::kNext, value};
  if (value >= kLastFirst && value <= kLastEnd) {
    return {ClusterLink::Kind::kLast, value & 0x0F};
  }
  if (value == kFree) return {ClusterLink::Kind::kFree, 0};
  return {ClusterLink::Kind::kBad, value};
}

// True when the table's bytes are all of the system's values and the two
// clusters of the system track are reserved.
bool TableHasSystemTrack(const uint8_t* table) {
  return table[kSystemCluster] == kReserved && table[kSystemCluster + 1] == kReserved;
}

bool TableValuesCheckOut(const uint8_t* table, int32_t clusters) {
  for (int32_t c = 0; c < clusters; ++c) {
    const uint8_t value = table[c];
    const bool link = value < kMaxClusters;
    const bool last = value >= kLastFirst && value <= kLastEnd;
    if (!link && !last && value != kReserved && value != kFree) return false;
  }
  return true;
}

std::string KindWord(uint8_t attributes) {
  if ((attributes & kBinary) != 0) return "binary";
  if ((attributes & kMachineCode) != 0) return "machine-code";
  return "ASCII";
}

std::string AttributeWords(uint8_t attributes) {
  std::string words;
  if ((attributes & kReadOnly) != 0) AddWord(&words, "read-only");
  if ((attributes & kVerify) != 0) AddWord(&words, "verify");
  if ((attributes & kProtected) != 0) AddWord(&words, "protected");
  return words;
}

}  // namespace

bool DetectN88Basic(d88::D88Image& image, Detection* detection, DetectFault* fault) {
  Geometry g;
  if (!MeasureBasicDisk(image, kSectorsPerTrack, kMinCylinders, kMaxCylinders, &g, fault)) {
    return false;
  }
  int32_t clusters = static_cast<int32_t>(g.TotalSectors() / kSectorsPerCluster);
  if (clusters > kMaxClusters) clusters = kMaxClusters;
  uint8_t sector[kSectorSize];
  for (int32_t i = 0; i < kDirectorySectors; ++i) {
    if (!ReadLogicalSector(image, g, kSystemSector + i, sector)) {
      *fault = DetectFault::kSectorUnreadable;
      return false;
    }
  }
  // The first copy of the table that reads whole and checks out.
  DetectFault why = DetectFault::kSectorUnreadable;
  for (int32_t copy = 0; copy < kTableCopies; ++copy) {
    const int64_t at = kSystemSector + kFirstTableSector + copy;
    if (!ReadLogicalSector(image, g, at, sector)) continue;
    if (!TableHasSystemTrack(sector)) {
      if (why == DetectFault::kSectorUnreadable) why = DetectFault::kNoSignature;
      continue;
    }
    if (!TableValuesCheckOut(sector, clusters)) {
      why = DetectFault::kBadTable;
      continue;
    }
    detection->geometry = g;
    detection->parameters = {at, clusters};
    return true;
  }
  *fault = why;
  return false;
}

bool ListN88Basic(d88::D88Image& image, const Detection& detection, const FileVisitor& visit) {
  const Geometry& g = detection.geometry;
  uint8_t sector[kSectorSize];
  if (!ReadLogicalSector(image, g, detection.parameters[kTableSectorParameter], sector)) {
    return true;
  }
  ClusterLayout layout;
  layout.geometry = g;
  layout.firstSector = 0;
  layout.sectorsPerCluster = kSectorsPerCluster;
  const int64_t clusters = detection.parameters[kClusterCountParameter];
  for (int64_t c = 0; c < clusters; ++c) layout.links.push_back(Link(sector[c]));
  for (int32_t s = 0; s < kDirectorySectors; ++s) {
    if (!ReadLogicalSector(image, g, kSystemSector + s, sector)) return true;
    for (int32_t at = 0; at < kSectorSize; at += kEntrySize) {
      const uint8_t* e = sector + at;
      if (e[kNameOffset] == kNeverUsed) return true;
      if (e[kNameOffset] == kDeleted) continue;
      FileEntry entry;
      entry.path = {
          NameDotExtension(e + kNameOffset, kNameLength, e + kExtensionOffset, kExtensionLength)};
      entry.rawName.assign(reinterpret_cast<const char*>(e), kRawNameLength);
      entry.kind = KindWord(e[kAttributeOffset]);
      entry.attributes = AttributeWords(e[kAttributeOffset]);
      Chain chain = FollowChain(layout, e[kClusterOffset]);
      SizeFromChain(-1, kSectorsPerCluster, &chain, &entry);
      if (!visit(entry, chain.pieces)) return false;
    }
  }
  return true;
}

}  // namespace d88fs
