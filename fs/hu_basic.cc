#include "fs/hu_basic.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "d88/d88_format.h"
#include "fs/disk_basic.h"

namespace d88fs {

namespace {

constexpr int32_t kSectorSize = 256;
constexpr int32_t kSectorsPerCluster = 16;
constexpr int32_t kEntrySize = 32;
constexpr int32_t kDirectorySectors = 16;
constexpr int32_t kClustersPerTableSector = 128;  // 2HD: low bits, then high bits

// The two forms, in the order of the table in fs/hu_basic.h.
struct Form {
  int32_t sectorsPerTrack;
  int32_t minCylinders;
  int32_t maxCylinders;
  int64_t tableSector;
  int32_t tableSectors;
  int64_t directorySector;
  int32_t maxClusters;
  int32_t systemClusters;
};

// clang-format off
constexpr Form kForms[] = {
    {16, 35, 42, 14, 1, 16,  80, 2},  // 2D
    {26, 77, 77, 28, 2, 32, 250, 3},  // 2HD
};
// clang-format on
constexpr int32_t kMaxTableSectors = 2;

// Table values.
constexpr uint8_t kFree = 0x00;
constexpr uint8_t kLastFirst = 0x80;  // 0x80-0x8F: the last sector used, from 0
constexpr uint8_t kLastEnd = 0x8F;

// Directory entry fields.
constexpr int kModeOffset = 0;
constexpr int kNameOffset = 1;
constexpr int kNameLength = 13;
constexpr int kExtensionOffset = 14;
constexpr int kExtensionLength = 3;
constexpr int kRawNameLength = 16;  // name and extension
constexpr int kPasswordOffset = 17;
constexpr int kSizeOffset = 18;
constexpr int kDateOffset = 24;
constexpr int kClusterHighOffset = 29;
constexpr int kClusterLowOffset = 30;
constexpr int kClusterMiddleOffset = 31;
constexpr uint8_t kDeleted = 0x00;
constexpr uint8_t kEnd = 0xFF;
constexpr uint8_t kNoPassword = 0x20;

// Mode bits.
constexpr uint8_t kBinary = 0x01;
constexpr uint8_t kBasic = 0x02;
constexpr uint8_t kAscii = 0x0C;
constexpr uint8_t kHidden = 0x10;
constexpr uint8_t kVerify = 0x20;
constexpr uint8_t kReadOnly = 0x40;
constexpr uint8_t kDirectory = 0x80;

// Detection parameter: the index of the form in kForms.
constexpr size_t kFormParameter = 0;

// The table entry of cluster |c| from the |form|'s table sectors |table|.
ClusterLink Link(const Form& form, const uint8_t* table, int32_t c) {
  uint8_t low;
  uint8_t high = 0;
  if (form.tableSectors == 1) {
    low = table[c];
  } else {
    const int32_t base = (c / kClustersPerTableSector) * kSectorSize;
    low = table[base + c % kClustersPerTableSector];
    high = table[base + kClustersPerTableSector + c % kClustersPerTableSector];
  }
  if (low >= kLastFirst && low <= kLastEnd) {
    return {ClusterLink::Kind::kLast, (low & 0x0F) + 1};
  }
  if (low == kFree && high == kFree) return {ClusterLink::Kind::kFree, 0};
  if (form.tableSectors == 1) return {ClusterLink::Kind::kNext, low};
  if (low > kLastEnd) return {ClusterLink::Kind::kBad, low};
  return {ClusterLink::Kind::kNext, low | (int32_t{high} << 7)};
}

// True when cluster 0 links to 1, and so on, and the chain ends within the
// system's clusters.
bool SystemClustersChained(const Form& form, const uint8_t* table) {
  for (int32_t c = 0; c < form.systemClusters; ++c) {
    const ClusterLink link = Link(form, table, c);
    if (link.kind == ClusterLink::Kind::kLast) return c > 0;
    if (link.kind != ClusterLink::Kind::kNext || link.value != c + 1) return false;
  }
  return false;
}

// Reads the |form|'s table sectors into |table|.
bool ReadTable(d88::D88Image& image, const Geometry& g, const Form& form, uint8_t* table) {
  for (int32_t i = 0; i < form.tableSectors; ++i) {
    uint8_t* sector = table + static_cast<ptrdiff_t>(i) * kSectorSize;
    if (!ReadLogicalSector(image, g, form.tableSector + i, sector)) return false;
  }
  return true;
}

bool Bcd(uint8_t byte, int* value) {
  if ((byte >> 4) > 9 || (byte & 0x0F) > 9) return false;
  *value = (byte >> 4) * 10 + (byte & 0x0F);
  return true;
}

// "YYYY-MM-DD HH:MM" from the five date bytes; empty when they hold none.
// Two-digit years below 80 are of the 2000s.
std::string DateText(const uint8_t* d) {
  int year, day, hour, minute;
  const int month = d[1] >> 4;
  if (!Bcd(d[0], &year) || !Bcd(d[2], &day) || !Bcd(d[3], &hour) || !Bcd(d[4], &minute)) {
    return "";
  }
  if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59) return "";
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d",
                year < 80 ? 2000 + year : 1900 + year, month, day, hour, minute);
  return text;
}

std::string KindWord(uint8_t mode) {
  if ((mode & kDirectory) != 0) return "directory";
  if ((mode & kBinary) != 0) return "binary";
  if ((mode & kBasic) != 0) return "BASIC";
  if ((mode & kAscii) != 0) return "ASCII";
  return "file";
}

std::string AttributeWords(uint8_t mode, uint8_t password) {
  std::string words;
  if ((mode & kReadOnly) != 0) AddWord(&words, "read-only");
  if ((mode & kHidden) != 0) AddWord(&words, "hidden");
  if ((mode & kVerify) != 0) AddWord(&words, "verify");
  if (password != kNoPassword) AddWord(&words, "password");
  return words;
}

}  // namespace

bool DetectHuBasic(d88::D88Image& image, Detection* detection, DetectFault* fault) {
  Geometry g;
  const Form* form = nullptr;
  for (const Form& f : kForms) {
    if (MeasureBasicDisk(image, f.sectorsPerTrack, f.minCylinders, f.maxCylinders, &g, fault)) {
      form = &f;
      break;
    }
  }
  if (form == nullptr) return false;
  uint8_t table[kMaxTableSectors * kSectorSize] = {};
  if (!ReadTable(image, g, *form, table)) {
    *fault = DetectFault::kSectorUnreadable;
    return false;
  }
  if (!SystemClustersChained(*form, table)) {
    *fault = DetectFault::kNoSignature;
    return false;
  }
  uint8_t sector[kSectorSize];
  for (int32_t i = 0; i < kDirectorySectors; ++i) {
    if (!ReadLogicalSector(image, g, form->directorySector + i, sector)) {
      *fault = DetectFault::kSectorUnreadable;
      return false;
    }
  }
  detection->geometry = g;
  detection->parameters = {form - kForms};
  return true;
}

bool ListHuBasic(d88::D88Image& image, const Detection& detection, const FileVisitor& visit) {
  const Geometry& g = detection.geometry;
  const Form& form = kForms[detection.parameters[kFormParameter]];
  uint8_t table[kMaxTableSectors * kSectorSize] = {};
  if (!ReadTable(image, g, form, table)) return true;
  ClusterLayout layout;
  layout.geometry = g;
  layout.firstSector = 0;
  layout.sectorsPerCluster = kSectorsPerCluster;
  int64_t clusters = g.TotalSectors() / kSectorsPerCluster;
  if (clusters > form.maxClusters) clusters = form.maxClusters;
  for (int32_t c = 0; c < clusters; ++c) layout.links.push_back(Link(form, table, c));
  uint8_t sector[kSectorSize];
  for (int32_t s = 0; s < kDirectorySectors; ++s) {
    if (!ReadLogicalSector(image, g, form.directorySector + s, sector)) return true;
    for (int32_t at = 0; at < kSectorSize; at += kEntrySize) {
      const uint8_t* e = sector + at;
      const uint8_t mode = e[kModeOffset];
      if (mode == kEnd) return true;
      if (mode == kDeleted) continue;
      FileEntry entry;
      entry.path = {
          NameDotExtension(e + kNameOffset, kNameLength, e + kExtensionOffset, kExtensionLength)};
      entry.rawName.assign(reinterpret_cast<const char*>(e + kNameOffset), kRawNameLength);
      entry.kind = KindWord(mode);
      entry.attributes = AttributeWords(mode, e[kPasswordOffset]);
      entry.date = DateText(e + kDateOffset);
      if ((mode & kDirectory) != 0) {
        entry.isDirectory = true;
        if (!visit(entry, Pieces())) return false;
        continue;
      }
      const int32_t first = (int32_t{e[kClusterHighOffset]} << 16) |
                            (int32_t{e[kClusterMiddleOffset]} << 8) | e[kClusterLowOffset];
      int64_t recorded = d88::ReadLe16(e + kSizeOffset);
      const bool asciiSave = (mode & (kDirectory | kBinary | kBasic)) == 0 && (mode & kAscii) != 0;
      if (recorded == 0 && asciiSave) recorded = -1;
      Chain chain = FollowChain(layout, first);
      SizeFromChain(recorded, kSectorsPerCluster, &chain, &entry);
      if (!visit(entry, chain.pieces)) return false;
    }
  }
  return true;
}

}  // namespace d88fs
