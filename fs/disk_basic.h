// What the disk BASICs of fs/n88_basic.h, fs/hu_basic.h and fs/f_basic.h
// share: a disk cut into clusters of whole sectors in logical order, one
// allocation-table entry a cluster that names the next cluster of a file or
// says how many sectors of its last cluster the file uses, and a directory
// of fixed-size entries in fixed sectors. Each system encodes its table in
// its own way; it decodes the table into ClusterLinks once, and the chains
// are followed here the same way for all of them.

#ifndef FS_DISK_BASIC_H_
#define FS_DISK_BASIC_H_

#include <cstdint>
#include <string>
#include <vector>

#include "fs/file_system.h"

namespace d88fs {

// What one table entry says about its cluster.
struct ClusterLink {
  enum class Kind {
    kNext,  // the file goes on in cluster |value| (which may lie past the disk)
    kLast,  // the file ends here, in the first |value| sectors of the cluster
    kFree,  // the cluster belongs to no file
    kBad,   // a reserved or meaningless value
  };
  Kind kind = Kind::kFree;
  int32_t value = 0;
};

// Where a system keeps its clusters and what its table says about each.
struct ClusterLayout {
  Geometry geometry;
  int64_t firstSector = 0;         // logical sector of cluster 0
  int32_t sectorsPerCluster = 0;   // 1 or more
  std::vector<ClusterLink> links;  // one a cluster of the disk, from cluster 0

  int32_t ClusterCount() const { return static_cast<int32_t>(links.size()); }
};

// The sectors a chain leads to, as far as it could be followed.
struct Chain {
  Pieces pieces;  // whole sectors, in the order of the chain
  FileFault fault = FileFault::kNone;
  SectorAddress faultSector;  // the first sector of the cluster the fault is at
};

// Follows the chain that starts at cluster |first|, each cluster at most
// once: every sector of a cluster that links on, then the sectors of the
// last cluster that its entry counts. Stops at the first fault: a first
// cluster past the disk or free (kSizeImpossible), a link past the disk
// (kChainPastDisk), back to a cluster already visited (kChainLoop) or into
// a free cluster (kChainIntoFree), an entry that is reserved or counts 0 or
// more sectors than a cluster has (kChainBadLink).
Chain FollowChain(const ClusterLayout& layout, int32_t first);

// Gives |entry| its size, completeness and fault from |chain| (of clusters
// of |sectorsPerCluster| sectors) and from |recorded|, the size in bytes the
// directory records, or -1 where it records none and the file is the whole
// sectors of its chain. A chain that holds fewer sectors than the recorded
// size needs is kChainShort, at its last cluster; more is kChainLong, at
// the cluster where the size ends; a chain fault comes first. Cuts the
// pieces of |chain| to the recorded size.
void SizeFromChain(int64_t recorded, int32_t sectorsPerCluster, Chain* chain, FileEntry* entry);

// Measures the selected disk from the headers of track 0 and checks that it
// is one of the disk BASICs' layouts: 2 heads, |sectorsPerTrack| sectors R 1
// up of 256 bytes, |minCylinders| to |maxCylinders| cylinders. False, with
// kNoSectors or kGeometryDisagrees in |*fault|, when it is not.
bool MeasureBasicDisk(d88::D88Image& image, int32_t sectorsPerTrack, int32_t minCylinders,
                      int32_t maxCylinders, Geometry* geometry, DetectFault* fault);

// Reads logical sector |sector| of |geometry| whole into |dest| (a sector's
// size); false when it lies past the disk or cannot be read whole.
bool ReadLogicalSector(d88::D88Image& image, const Geometry& geometry, int64_t sector,
                       uint8_t* dest);

// The bytes of a fixed-size name field without the spaces that pad it.
std::string TrimmedField(const uint8_t* field, int32_t length);

// Appends |word| to the space-separated |words|.
void AddWord(std::string* words, const char* word);

// "NAME.EXT" from a name and an extension field, without their padding;
// "NAME" when the extension is blank.
std::string NameDotExtension(const uint8_t* name, int32_t nameLength, const uint8_t* extension,
                             int32_t extensionLength);

}  // namespace d88fs

#endif  // FS_DISK_BASIC_H_
