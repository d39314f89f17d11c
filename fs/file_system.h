// The file systems of a disk: which one the selected disk of a D88Image
// holds, the entries of its directories and where each file's bytes lie.
//
// Like the reader, this part never prints: every finding is a value. A
// format is found only when its structures check out; otherwise the
// detection says, per format, why not. A listing walks the directories one
// after the other and hands each entry, with the sector pieces its
// allocation chain leads to, to a visitor: memory is one directory (per
// level of depth) and one file's pieces. Every walk is bounded: a chain
// visits each cluster at most once, a tree at most kMaxDepth levels and
// kMaxEntries entries, whatever the disk holds.
//
// Adding a format:
//   1. a value in FileSystemKind (before kCount) and its name in KindName;
//   2. files fs/<format>.h/.cc with a detector and a lister of the shapes
//      DetectFunction and ListFunction (see fs/fat12.h);
//   3. one row in kFormats in fs/file_system.cc, in the order in which the
//      detectors are tried, and the .cc in the d88fs target;
//   4. in NamesFoldCase, whether its names fold case (d88cut's patterns
//      and its check for two names that fold to one follow it).
// Reading a file is common to all of them (ReadFile): a lister only says
// which sectors hold the file, in order, and how many bytes of each.

#ifndef FS_FILE_SYSTEM_H_
#define FS_FILE_SYSTEM_H_

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "d88/d88_image.h"

namespace d88fs {

enum class FileSystemKind {
  kNone,
  kFat12,
  kN88Basic,
  kHuBasic,
  kFBasic,
  kCount,  // the number of kinds, kNone included
};

// "FAT12", "N88-BASIC", "Hu-BASIC", "F-BASIC"; "none" for kNone.
const char* KindName(FileSystemKind kind);

// True when the file system takes names that differ only in the case of
// ASCII letters for one name.
bool NamesFoldCase(FileSystemKind kind);

// Bounds of every walk.
constexpr int kMaxDepth = 16;           // directory levels below the root
constexpr int32_t kMaxEntries = 65536;  // entries of one disk's whole tree

// Where a sector is: the track index of the D88 image and the C/H/R/N that
// its header carries, as D88Image::ReadSector takes them.
struct SectorAddress {
  int32_t track = 0;
  int32_t cylinder = 0;
  int32_t head = 0;
  int32_t record = 0;
  int32_t sizeCode = 0;
};

// The layout of a disk's data sectors, measured from its sector headers
// (never from the media byte alone: real 2HD images carry media 0x00).
// Logical sector L lies on track T = L / sectorsPerTrack (cylinder T /
// heads, head T % heads) as record firstRecord + L % sectorsPerTrack; the
// track of cylinder c, head h has the index c * trackStride + h in the image.
struct Geometry {
  int32_t cylinders = 0;        // cylinders with a track of this layout
  int32_t heads = 0;            // 1 or 2
  int32_t trackStride = 0;      // track index step from one cylinder to the next
  int32_t sectorsPerTrack = 0;  // records firstRecord .. + sectorsPerTrack - 1
  int32_t sizeCode = 0;         // N of every sector
  int32_t firstRecord = 0;

  int32_t SectorSize() const { return 128 << sizeCode; }
  int64_t TotalSectors() const { return int64_t{cylinders} * heads * sectorsPerTrack; }
};

// Measures the layout of the selected disk from the headers of |track| (its
// sector count, size code and lowest record) and from which tracks exist:
// two heads when the headers of track |track| + 1 carry H 1, and the count
// of cylinders from the last track that holds sectors. False when |track|
// has no sectors or its sectors differ in size.
bool MeasureGeometry(d88::D88Image& image, int32_t track, Geometry* geometry);

// Maps logical sector |sector| to its address; false when it lies past the
// disk (|sector| < 0 or >= TotalSectors()).
bool MapSector(const Geometry& geometry, int64_t sector, SectorAddress* address);

// Why a file is not whole, or why an entry's chain was not followed to its
// end. The chain faults concern the link out of |FileEntry::faultSector|'s
// cluster.
enum class FileFault {
  kNone,
  kSectorUnreadable,  // a sector of the chain cannot be read whole: see
                      // FileEntry::sectorFault
  kChainLoop,         // the chain returns to a cluster it has visited
  kChainPastDisk,     // a link leads past the last cluster of the disk
  kChainIntoFree,     // a link leads to a cluster marked free
  kChainBadLink,      // a link holds a reserved or meaningless value
  kChainShort,        // the chain ends before the recorded size
  kChainLong,         // the chain goes on past the recorded size
  kSizeImpossible,    // the recorded size or first cluster makes no sense
  kTooDeep,           // a directory below kMaxDepth levels: not walked
  kTooManyEntries,    // the walk stopped at kMaxEntries entries
};

// A stable word for each fault, for scripts ("sector_unreadable", ...).
const char* FaultKindWord(FileFault fault);

// One sector's share of a file: |bytes| from the start of the sector at
// |sector| (1 to its size).
struct SectorPiece {
  SectorAddress sector;
  int32_t bytes = 0;
};

// One entry of a directory.
struct FileEntry {
  // The names from the root down, the entry's own last: each as the file
  // system spells it ("NAME.EXT" from the 8.3 fields, padding dropped), in
  // the disk's own bytes (JIS X 0201, Shift_JIS). The programs show them
  // in UTF-8, join them with '/' and make them safe to write.
  std::vector<std::string> path;
  std::string rawName;  // the name's bytes as the directory stores them
  bool isDirectory = false;
  int64_t size = 0;        // bytes: what the file system records, or the
                           // whole sectors of the chain where it records none
  std::string kind;        // a word: "file", "directory", "binary", "ASCII", ...
  std::string attributes;  // words separated by spaces ("read-only hidden"),
                           // empty for none
  std::string date;        // "YYYY-MM-DD HH:MM:SS", "YYYY-MM-DD HH:MM" where
                           // no seconds are kept, "YYYY-MM-DD", or empty
                           // where none is kept
  bool complete = true;    // every sector of the chain reads whole and the
                           // chain is sound
  FileFault fault = FileFault::kNone;
  SectorAddress faultSector;  // the sector the fault is at or after
  int32_t faultBytes = 0;     // kSectorUnreadable: the bytes wanted from it
  d88::SectorDiagnosis sectorFault{d88::SectorFault::kNone, 0, 0};  // for
                                                                    // kSectorUnreadable
};

// The sectors of a file, in order, as far as its chain could be followed.
// Their bytes add up to the file's size when the entry is complete; when a
// chain fault cut them short, to less.
using Pieces = std::vector<SectorPiece>;

// Receives each entry as the walk finds it, a directory before what it
// holds. An entry with an empty path is the root directory itself, handed
// over only when the root cannot be read whole (its fault says where).
// Returns false to stop the walk.
using FileVisitor = std::function<bool(const FileEntry& entry, const Pieces& pieces)>;

// Why a format was not recognised on a disk.
enum class DetectFault {
  kNone,               // recognised
  kNoSectors,          // the tracks it needs hold no sectors, or sectors of
                       // another size
  kSectorUnreadable,   // a sector it needs cannot be read whole
  kNoSignature,        // no boot record, ID or mark of the format
  kBadParameters,      // its parameters are out of range
  kGeometryDisagrees,  // its parameters disagree with the sector headers
  kBadTable,           // its allocation table does not check out
  kBadDirectory,       // its directory does not check out
};

// A stable word for each fault ("no_signature", ...).
const char* DetectFaultWord(DetectFault fault);

// What a detector found. |geometry| and the |parameters| are for the
// format's own lister; the meaning of each parameter is the format's.
struct Detection {
  FileSystemKind kind = FileSystemKind::kNone;
  Geometry geometry;
  std::vector<int64_t> parameters;
  // When kind is kNone: why each format was not recognised, by kind.
  DetectFault faults[static_cast<int>(FileSystemKind::kCount)] = {};
};

// A format's detector: examines the selected disk and returns true, with
// |detection| filled in, when the format's structures check out; false,
// with the cause in |*fault|, when they do not.
using DetectFunction = bool (*)(d88::D88Image& image, Detection* detection, DetectFault* fault);

// A format's lister: walks the tree that |detection| describes and hands
// every entry to |visit|, with the faults of its chain; whether each piece
// reads whole is checked by ListFiles, not here. Returns false when the
// visitor stopped it.
using ListFunction = bool (*)(d88::D88Image& image, const Detection& detection,
                              const FileVisitor& visit);

// Tries every format on the selected disk, in a fixed order, and gives the
// first that checks out, or kNone with every format's reason.
Detection DetectFileSystem(d88::D88Image& image);

// Walks the tree of the file system |detection| found on the selected
// disk. Each file whose chain is sound has its pieces checked first: one
// that cannot be read whole makes it incomplete, kSectorUnreadable at that
// piece. False when the visitor stopped the walk or nothing was found.
bool ListFiles(d88::D88Image& image, const Detection& detection, const FileVisitor& visit);

// The result of reading a file's pieces.
struct ReadResult {
  int64_t bytes = 0;     // bytes delivered, whole pieces only
  bool complete = true;  // every piece read whole
  SectorAddress stop;    // when not complete: the piece that stopped it
  int32_t wanted = 0;    // and the bytes wanted from it
  d88::SectorDiagnosis why{d88::SectorFault::kNone, 0, 0};
};

// Reads |pieces| in order through D88Image::ReadSector, appending each
// piece's bytes to |out|, and stops at the first piece that cannot be read
// whole: its bytes are not appended, and the result says where and why.
ReadResult ReadFile(d88::D88Image& image, const Pieces& pieces, std::vector<uint8_t>* out);

// Checks that every piece can be read whole, without copying data: the
// same result as ReadFile, with no bytes.
ReadResult CheckPieces(d88::D88Image& image, const Pieces& pieces);

}  // namespace d88fs

#endif  // FS_FILE_SYSTEM_H_
