// FAT12 on a floppy disk, as MS-DOS, MSX-DOS, the PC-98 and the FM Towns
// write it. Public descriptions used: the BIOS parameter block tables at
// helppc.netcore2k.net/table/bpb and delorie.com/djgpp/doc/rbinter
// (INT 21h, "Format of BIOS Parameter Block"), the boot sector table at
// d3s.mff.cuni.cz (FAT boot sector), and the PC-98 1232 KB layout (1024-byte
// sectors, 8 a track, 77 cylinders, 2 heads) in the msfn.org thread "On
// Superfloppies and their Images".
//
// Boot sector (logical sector 0; all fields little-endian)
//   Offset  Size  Field
//       11     2  bytes per sector
//       13     1  sectors per cluster (a power of two)
//       14     2  reserved sectors (the boot sector included)
//       16     1  number of FATs
//       17     2  root directory entries
//       19     2  total sectors (0: the 4-byte field at 32)
//       21     1  media byte (0xF0 and up), repeated as the FAT's first byte
//       22     2  sectors per FAT
//       24     2  sectors per track
//       26     2  heads
//       32     4  total sectors when the field at 19 is 0
//
// Directory entry (32 bytes)
//   Offset  Size  Field
//        0     8  name, padded with spaces; 0x00 ends the directory, 0xE5
//                 marks a deleted entry, 0x05 stands for a first byte 0xE5
//        8     3  extension, padded with spaces
//       11     1  attributes: 0x01 read-only, 0x02 hidden, 0x04 system,
//                 0x08 volume label, 0x10 directory, 0x20 archive; 0x0F marks
//                 a long-name entry
//       22     2  time: hour << 11 | minute << 5 | second / 2
//       24     2  date: (year - 1980) << 9 | month << 5 | day
//       26     2  first cluster (0 for an empty file)
//       28     4  size in bytes (0 for a directory)
//
// The FAT holds a 12-bit entry per cluster, two entries in three bytes:
// cluster n at byte n + n / 2, the low 12 bits of the 16-bit field for an
// even n, the high 12 for an odd one. 0 is a free cluster, 0xFF7 a bad one,
// 0xFF8 to 0xFFF the end of a chain; data clusters are numbered from 2.

#include "fs/fat12.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace d88fs {

namespace {

constexpr int kBytesPerSectorOffset = 11;
constexpr int kSectorsPerClusterOffset = 13;
constexpr int kReservedOffset = 14;
constexpr int kFatCountOffset = 16;
constexpr int kRootEntriesOffset = 17;
constexpr int kTotalSectorsOffset = 19;
constexpr int kMediaOffset = 21;
constexpr int kSectorsPerFatOffset = 22;
constexpr int kSectorsPerTrackOffset = 24;
constexpr int kHeadsOffset = 26;
constexpr int kTotalSectors32Offset = 32;
constexpr int kBpbEnd = 36;

constexpr int kEntrySize = 32;
constexpr int kAttributesOffset = 11;
constexpr int kTimeOffset = 22;
constexpr int kDateOffset = 24;
constexpr int kFirstClusterOffset = 26;
constexpr int kSizeOffset = 28;

constexpr int kAttrReadOnly = 0x01;
constexpr int kAttrHidden = 0x02;
constexpr int kAttrSystem = 0x04;
constexpr int kAttrVolume = 0x08;
constexpr int kAttrDirectory = 0x10;
constexpr int kAttrArchive = 0x20;
constexpr int kAttrLongName = 0x0F;

constexpr uint8_t kEndOfDirectory = 0x00;
constexpr uint8_t kDeleted = 0xE5;
constexpr uint8_t kStandsForE5 = 0x05;

constexpr uint32_t kFreeCluster = 0;
constexpr uint32_t kFirstDataCluster = 2;
constexpr uint32_t kFirstReserved = 0xFF0;  // 0xFF0-0xFF6 reserved, 0xFF7 bad
constexpr uint32_t kFirstEnd = 0xFF8;
// A FAT12 volume holds fewer clusters than this; more make it FAT16.
constexpr int64_t kMaxClusters = 4085;

// The PC-98 2HD layout, for a disk whose boot sector carries no BPB.
constexpr int32_t kPc98SizeCode = 3;
constexpr int32_t kPc98SectorsPerTrack = 8;
constexpr int32_t kPc98Cylinders = 77;
constexpr int32_t kPc98Heads = 2;
constexpr int32_t kPc98Media = 0xFE;

// The layout of a volume, as Detection::parameters carries it.
struct Layout {
  int64_t bytesPerSector = 0;
  int64_t sectorsPerCluster = 0;
  int64_t reserved = 0;
  int64_t fats = 0;
  int64_t rootEntries = 0;
  int64_t sectorsPerFat = 0;
  int64_t totalSectors = 0;
  int64_t media = 0;

  int64_t RootStart() const { return reserved + fats * sectorsPerFat; }
  int64_t RootSectors() const {
    return (rootEntries * kEntrySize + bytesPerSector - 1) / bytesPerSector;
  }
  int64_t DataStart() const { return RootStart() + RootSectors(); }
  int64_t Clusters() const { return (totalSectors - DataStart()) / sectorsPerCluster; }
  // The highest cluster number a chain may lead to.
  int64_t LastCluster() const { return Clusters() + kFirstDataCluster - 1; }
};

constexpr int kParameterCount = 8;

std::vector<int64_t> ToParameters(const Layout& l) {
  return {l.bytesPerSector, l.sectorsPerCluster, l.reserved,     l.fats,
          l.rootEntries,    l.sectorsPerFat,     l.totalSectors, l.media};
}

Layout FromParameters(const std::vector<int64_t>& p) {
  Layout l;
  if (p.size() != kParameterCount) return l;
  l.bytesPerSector = p[0];
  l.sectorsPerCluster = p[1];
  l.reserved = p[2];
  l.fats = p[3];
  l.rootEntries = p[4];
  l.sectorsPerFat = p[5];
  l.totalSectors = p[6];
  l.media = p[7];
  return l;
}

// Reads logical sector |sector| whole into |dest| (one sector's room).
bool ReadLogical(d88::D88Image& image, const Geometry& geometry, int64_t sector, uint8_t* dest) {
  SectorAddress a;
  if (!MapSector(geometry, sector, &a)) return false;
  return image.ReadSector(a.track, a.cylinder, a.head, a.record, a.sizeCode, dest,
                          geometry.SectorSize()) == geometry.SectorSize();
}

bool PowerOfTwo(int64_t value) { return value > 0 && (value & (value - 1)) == 0; }

// The BPB of |boot|, when its fields are those of a FAT volume at all.
bool ParseBpb(const std::vector<uint8_t>& boot, Layout* layout) {
  if (boot.size() < kBpbEnd) return false;
  const uint8_t* b = boot.data();
  Layout l;
  l.bytesPerSector = d88::ReadLe16(b + kBytesPerSectorOffset);
  l.sectorsPerCluster = b[kSectorsPerClusterOffset];
  l.reserved = d88::ReadLe16(b + kReservedOffset);
  l.fats = b[kFatCountOffset];
  l.rootEntries = d88::ReadLe16(b + kRootEntriesOffset);
  l.totalSectors = d88::ReadLe16(b + kTotalSectorsOffset);
  if (l.totalSectors == 0) {
    l.totalSectors = static_cast<uint32_t>(d88::ReadLe32(b + kTotalSectors32Offset));
  }
  l.media = b[kMediaOffset];
  l.sectorsPerFat = d88::ReadLe16(b + kSectorsPerFatOffset);
  if (!PowerOfTwo(l.bytesPerSector) || l.bytesPerSector < 128 || l.bytesPerSector > 4096) {
    return false;
  }
  if (!PowerOfTwo(l.sectorsPerCluster) || l.reserved < 1 || l.fats < 1 || l.fats > 4 ||
      l.rootEntries < 1 || l.sectorsPerFat < 1 || l.totalSectors < 1 || l.media < 0xF0) {
    return false;
  }
  *layout = l;
  return true;
}

// The parameters of the PC-98 2HD form, which its boot sector need not carry.
Layout Pc98Layout() {
  Layout l;
  l.bytesPerSector = 1024;
  l.sectorsPerCluster = 1;
  l.reserved = 1;
  l.fats = 2;
  l.rootEntries = 192;
  l.sectorsPerFat = 2;
  l.totalSectors = int64_t{kPc98Cylinders} * kPc98Heads * kPc98SectorsPerTrack;
  l.media = kPc98Media;
  return l;
}

// True when logical sector |sector| starts with the FAT's two reserved
// entries for |media|: the media byte, then 0xFF.
bool FatStartsWithMedia(d88::D88Image& image, const Geometry& geometry, int64_t sector,
                        int64_t media, bool* readable) {
  std::vector<uint8_t> bytes(static_cast<size_t>(geometry.SectorSize()));
  *readable = ReadLogical(image, geometry, sector, bytes.data());
  return *readable && bytes[0] == media && bytes[1] == 0xFF;
}

// The walk of one volume: its layout, its first FAT and the bounds.
class Walker {
 public:
  Walker(d88::D88Image& image, const Detection& detection, const FileVisitor& visit)
      : image(image),
        geometry(detection.geometry),
        layout(FromParameters(detection.parameters)),
        visit(visit) {}

  bool Run();

 private:
  // The FAT entry of |cluster|, which must be 2 to LastCluster().
  uint32_t Next(int64_t cluster) const {
    const size_t at = static_cast<size_t>(cluster + cluster / 2);
    const uint32_t field = d88::ReadLe16(fat.data() + at);
    return (cluster & 1) != 0 ? field >> 4 : field & 0xFFF;
  }

  // Appends the pieces of the sectors of |sector| .. |sector| + |count| - 1,
  // |bytes| bytes at most, or all of them for |bytes| < 0; false, with the
  // entry's fault, when one lies past the disk.
  bool AddSectors(int64_t sector, int64_t count, int64_t* bytes, Pieces* pieces, FileEntry* entry);

  // Follows the chain from |first| for |size| bytes (the whole chain for a
  // directory, |size| < 0) into |pieces|, setting the entry's fault.
  void FollowChain(int64_t first, int64_t size, Pieces* pieces, FileEntry* entry);

  // Walks the entries of the directory in |bytes| under |path|.
  bool WalkDirectory(const std::vector<uint8_t>& bytes, const std::vector<std::string>& path,
                     std::vector<int64_t>* ancestors);

  void Fail(FileEntry* entry, FileFault fault) {
    entry->complete = false;
    entry->fault = fault;
  }

  d88::D88Image& image;
  Geometry geometry;
  Layout layout;
  const FileVisitor& visit;
  std::vector<uint8_t> fat;
  std::vector<uint32_t> visitedIn;  // the chain that last visited a cluster
  uint32_t chain = 0;
  int32_t entries = 0;
  int64_t budget = 0;  // clusters the whole walk may still follow
  bool stopped = false;
};

bool Walker::AddSectors(int64_t sector, int64_t count, int64_t* bytes, Pieces* pieces,
                        FileEntry* entry) {
  for (int64_t k = 0; k < count && *bytes != 0; ++k) {
    SectorPiece piece;
    if (!MapSector(geometry, sector + k, &piece.sector)) {
      Fail(entry, FileFault::kChainPastDisk);
      return false;
    }
    const int64_t size = geometry.SectorSize();
    piece.bytes = static_cast<int32_t>(*bytes < 0 || *bytes > size ? size : *bytes);
    if (*bytes > 0) *bytes -= piece.bytes;
    pieces->push_back(piece);
  }
  return true;
}

void Walker::FollowChain(int64_t first, int64_t size, Pieces* pieces, FileEntry* entry) {
  int64_t remaining = size;
  // An empty file has no cluster; a file of some size with none has no
  // chain to follow at all.
  if (first == kFreeCluster) {
    if (size > 0) Fail(entry, FileFault::kSizeImpossible);
    return;
  }
  if (first < kFirstDataCluster || first > layout.LastCluster()) {
    Fail(entry, FileFault::kSizeImpossible);
    return;
  }
  ++chain;
  for (int64_t cluster = first;;) {
    if (budget-- <= 0) {
      Fail(entry, FileFault::kTooManyEntries);
      stopped = true;
      return;
    }
    visitedIn[static_cast<size_t>(cluster)] = chain;
    const int64_t start =
        layout.DataStart() + (cluster - kFirstDataCluster) * layout.sectorsPerCluster;
    MapSector(geometry, start, &entry->faultSector);
    if (!AddSectors(start, layout.sectorsPerCluster, &remaining, pieces, entry)) return;
    const uint32_t next = Next(cluster);
    if (next >= kFirstEnd) break;
    if (remaining == 0) {
      Fail(entry, FileFault::kChainLong);
      return;
    }
    if (next == kFreeCluster) {
      Fail(entry, FileFault::kChainIntoFree);
      return;
    }
    if (next < kFirstDataCluster || next >= kFirstReserved) {
      Fail(entry, FileFault::kChainBadLink);
      return;
    }
    if (next > layout.LastCluster()) {
      Fail(entry, FileFault::kChainPastDisk);
      return;
    }
    if (visitedIn[next] == chain) {
      Fail(entry, FileFault::kChainLoop);
      return;
    }
    cluster = next;
  }
  if (remaining > 0) Fail(entry, FileFault::kChainShort);
}

// "NAME.EXT" from the two padded fields.
std::string EntryName(const uint8_t* e) {
  std::string base(reinterpret_cast<const char*>(e), 8);
  std::string ext(reinterpret_cast<const char*>(e + 8), 3);
  if (static_cast<uint8_t>(base[0]) == kStandsForE5) base[0] = static_cast<char>(kDeleted);
  while (!base.empty() && base.back() == ' ') base.pop_back();
  while (!ext.empty() && ext.back() == ' ') ext.pop_back();
  return ext.empty() ? base : base + "." + ext;
}

std::string AttributeWords(int attributes) {
  std::string words;
  const struct {
    int bit;
    const char* word;
  } kWords[] = {{kAttrReadOnly, "read-only"},
                {kAttrHidden, "hidden"},
                {kAttrSystem, "system"},
                {kAttrArchive, "archive"}};
  for (const auto& w : kWords) {
    if ((attributes & w.bit) == 0) continue;
    if (!words.empty()) words += ' ';
    words += w.word;
  }
  return words;
}

std::string DateText(uint32_t date, uint32_t time) {
  if (date == 0) return "";
  char text[32];
  std::snprintf(text, sizeof(text), "%04u-%02u-%02u %02u:%02u:%02u", 1980 + (date >> 9),
                (date >> 5) & 15, date & 31, time >> 11, (time >> 5) & 63, (time & 31) * 2);
  return text;
}

bool Walker::WalkDirectory(const std::vector<uint8_t>& bytes, const std::vector<std::string>& path,
                           std::vector<int64_t>* ancestors) {
  for (size_t at = 0; at + kEntrySize <= bytes.size() && !stopped; at += kEntrySize) {
    const uint8_t* e = bytes.data() + at;
    if (e[0] == kEndOfDirectory) break;
    const int attributes = e[kAttributesOffset];
    if (e[0] == kDeleted || attributes == kAttrLongName || (attributes & kAttrVolume) != 0) {
      continue;
    }
    if (e[0] == '.') continue;  // "." and ".." of a subdirectory
    if (++entries > kMaxEntries) {
      stopped = true;
      break;
    }
    FileEntry entry;
    entry.path = path;
    entry.path.push_back(EntryName(e));
    entry.rawName.assign(reinterpret_cast<const char*>(e), 11);
    entry.isDirectory = (attributes & kAttrDirectory) != 0;
    entry.kind = entry.isDirectory ? "directory" : "file";
    entry.attributes = AttributeWords(attributes);
    entry.date = DateText(d88::ReadLe16(e + kDateOffset), d88::ReadLe16(e + kTimeOffset));
    const int64_t first = d88::ReadLe16(e + kFirstClusterOffset);
    Pieces pieces;
    if (!entry.isDirectory) {
      entry.size = static_cast<uint32_t>(d88::ReadLe32(e + kSizeOffset));
      FollowChain(first, entry.size, &pieces, &entry);
      if (!visit(entry, pieces)) return false;
      continue;
    }
    bool loops = false;
    for (int64_t cluster : *ancestors) loops = loops || cluster == first;
    std::vector<uint8_t> contents;
    if (loops) {
      Fail(&entry, FileFault::kChainLoop);
    } else if (static_cast<int>(ancestors->size()) >= kMaxDepth) {
      Fail(&entry, FileFault::kTooDeep);
    } else {
      FollowChain(first, -1, &pieces, &entry);
      const ReadResult read = ReadFile(image, pieces, &contents);
      if (!read.complete && entry.complete) {
        Fail(&entry, FileFault::kSectorUnreadable);
        entry.faultSector = read.stop;
        entry.faultBytes = read.wanted;
        entry.sectorFault = read.why;
      }
    }
    if (!visit(entry, Pieces())) return false;
    if (contents.empty()) continue;
    ancestors->push_back(first);
    const bool go = WalkDirectory(contents, entry.path, ancestors);
    ancestors->pop_back();
    if (!go) return false;
  }
  return true;
}

bool Walker::Run() {
  if (layout.bytesPerSector != geometry.SectorSize()) return true;
  // The first FAT, each sector from the first copy that reads.
  const int64_t size = geometry.SectorSize();
  fat.assign(static_cast<size_t>(layout.sectorsPerFat * size), 0);
  for (int64_t s = 0; s < layout.sectorsPerFat; ++s) {
    for (int64_t copy = 0; copy < layout.fats; ++copy) {
      if (ReadLogical(image, geometry, layout.reserved + copy * layout.sectorsPerFat + s,
                      fat.data() + s * size)) {
        break;
      }
    }
  }
  visitedIn.assign(static_cast<size_t>(layout.LastCluster() + 1), 0);
  budget = 4 * layout.Clusters() + kMaxEntries;
  // The root, sector by sector: an unreadable one ends it, and the root is
  // told as damaged there.
  std::vector<uint8_t> root;
  FileEntry rootEntry;
  rootEntry.isDirectory = true;
  rootEntry.kind = "directory";
  for (int64_t s = 0; s < layout.RootSectors(); ++s) {
    Pieces piece(1);
    if (!MapSector(geometry, layout.RootStart() + s, &piece[0].sector)) break;
    piece[0].bytes = static_cast<int32_t>(size);
    const ReadResult read = ReadFile(image, piece, &root);
    if (!read.complete) {
      Fail(&rootEntry, FileFault::kSectorUnreadable);
      rootEntry.faultSector = read.stop;
      rootEntry.faultBytes = read.wanted;
      rootEntry.sectorFault = read.why;
      break;
    }
  }
  root.resize(std::min(root.size(), static_cast<size_t>(layout.rootEntries * kEntrySize)));
  if (!rootEntry.complete && !visit(rootEntry, Pieces())) return false;
  std::vector<int64_t> ancestors;
  return WalkDirectory(root, {}, &ancestors);
}

}  // namespace

bool DetectFat12(d88::D88Image& image, Detection* detection, DetectFault* fault) {
  Geometry geometry;
  if (!MeasureGeometry(image, 0, &geometry)) {
    *fault = DetectFault::kNoSectors;
    return false;
  }
  std::vector<uint8_t> boot(static_cast<size_t>(geometry.SectorSize()));
  if (!ReadLogical(image, geometry, 0, boot.data())) {
    *fault = DetectFault::kSectorUnreadable;
    return false;
  }
  Layout layout;
  if (!ParseBpb(boot, &layout)) {
    const bool pc98 = geometry.sizeCode == kPc98SizeCode &&
                      geometry.sectorsPerTrack == kPc98SectorsPerTrack &&
                      geometry.heads == kPc98Heads && geometry.cylinders >= kPc98Cylinders;
    bool readable = false;
    if (!pc98 || !FatStartsWithMedia(image, geometry, 1, kPc98Media, &readable)) {
      *fault = pc98 && !readable ? DetectFault::kSectorUnreadable : DetectFault::kNoSignature;
      return false;
    }
    layout = Pc98Layout();
  } else {
    const int32_t spt = d88::ReadLe16(boot.data() + kSectorsPerTrackOffset);
    const int32_t heads = d88::ReadLe16(boot.data() + kHeadsOffset);
    if (layout.bytesPerSector != geometry.SectorSize() ||
        (spt != 0 && spt != geometry.sectorsPerTrack) || (heads != 0 && heads != geometry.heads)) {
      *fault = DetectFault::kGeometryDisagrees;
      return false;
    }
  }
  if (layout.DataStart() >= layout.totalSectors || layout.Clusters() < 1 ||
      layout.Clusters() >= kMaxClusters ||
      layout.sectorsPerFat * layout.bytesPerSector * 2 / 3 < layout.LastCluster() + 1) {
    *fault = DetectFault::kBadParameters;
    return false;
  }
  // A disk image may leave out tracks past the last one written: the
  // volume's size still counts them, and their sectors are missing.
  const int64_t perCylinder = int64_t{geometry.heads} * geometry.sectorsPerTrack;
  const int64_t cylinders = (layout.totalSectors + perCylinder - 1) / perCylinder;
  if ((cylinders - 1) * geometry.trackStride + geometry.heads > d88::kMaxTracks) {
    *fault = DetectFault::kGeometryDisagrees;
    return false;
  }
  if (cylinders > geometry.cylinders) geometry.cylinders = static_cast<int32_t>(cylinders);
  bool readable = false;
  bool matches = false;
  for (int64_t copy = 0; copy < layout.fats && !matches; ++copy) {
    matches = FatStartsWithMedia(image, geometry, layout.reserved + copy * layout.sectorsPerFat,
                                 layout.media, &readable);
    if (readable) break;
  }
  if (!matches) {
    *fault = readable ? DetectFault::kBadTable : DetectFault::kSectorUnreadable;
    return false;
  }
  detection->geometry = geometry;
  detection->parameters = ToParameters(layout);
  return true;
}

bool ListFat12(d88::D88Image& image, const Detection& detection, const FileVisitor& visit) {
  Walker walker(image, detection, visit);
  return walker.Run();
}

}  // namespace d88fs
