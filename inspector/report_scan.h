// The scan behind d88info: one pass over a D88 image file that finds its
// disks, their tracks and sectors and every anomaly on the way, and hands
// each of them to a ReportWriter as soon as it is found. The rules of what
// is an anomaly live here; the words of each output form live in its
// writer, so that the forms cannot disagree.

#ifndef INSPECTOR_REPORT_SCAN_H_
#define INSPECTOR_REPORT_SCAN_H_

#include <cstddef>
#include <cstdint>

#include "d88/d88_image.h"

// At most this many sector headers of one track are listed; a real track
// holds far fewer.
constexpr int kMaxListedSectors = 1024;

// Of each kind of anomaly on one track, this many are told one by one; the
// rest are counted.
constexpr int kWarningsPerKind = 3;

struct ReportOptions {
  int disk = -1;      // -1: every disk
  int track = -1;     // -1: the track list; otherwise this track's sectors
  bool dump = false;  // with a track: each sector's data too
  int sector = 0;     // with dump: only the sector at this position from 1
};

// Every anomaly the scan tells of. The numbers a and b of a Warning are
// named after each kind.
enum class Anomaly {
  // Of a disk.
  kHeaderUnreadable,    // its header cannot be read
  kNameWithoutNul,      // a: the 17th byte of the name field
  kSizeBelowHeader,     // a: the size field
  kSizePastFile,        // a: the size field, b: bytes past the end
  kBytesAfterLastDisk,  // a: where the last disk ends, b: bytes after it
  kMoreThanMaxDisks,    // the file goes on after disk kMaxDisks - 1
  kOlderHeader,         // the first track entry is kOldDiskHeaderSize
  kLayoutNotMedia,      // the layout cannot be of the media type: label
                        // names the type it fits; a: the rule (kFits...),
                        // b: the media byte, c: the track or the number
                        // of cylinders that shows it, d x e: that track's
                        // sectors and their size
  // Of a track.
  kEntryBeyondSize,  // a: the entry, b: the size field (both as stored)
  kEntryNegative,    // a: the entry as stored, b: as reads take it
  kTrackBeforeFile,  // the track starts before the start of the file
  kNoFirstHeader,    // the file ends before the first sector header
  kTrackCut,         // the file ends inside the track: a headers of b
  kTooManyHeaders,   // more than kMaxListedSectors headers
  kTrackEmpty,       // its first header has a sector count of 0
  kTracksOverlap,    // a: the other track; the extents are in b, c, d, e
  // Of a sector.
  kCountDiffers,        // a: its count, b: the first header's count
  kDataSizeNotNominal,  // a: the data size
  kSameIdTwice,         // a: the earlier sector's position
  kStatus,              // a: the status byte
  kDeletedMark,         // a: the deleted-data mark
  kDataPastFile,        // a: bytes there, b: the data size
  kPastDiskEnd,         // a: the end of the disk
};

struct FileFacts {
  const char* path;
  int64_t size;
  int diskCount;
};

struct DiskFacts {
  int index;
  int64_t offset;
  uint32_t sizeField;  // as stored; 2^31 or more reads as negative
  int mediaType;
  int writeProtect;
  const uint8_t* name;  // the name as the reader takes it, no NUL
  size_t nameLength;
};

enum class TrackState {
  kListed,  // its sector headers are listed
  kEmpty,   // its first header has a sector count of 0: reads find nothing
  kAbsent,  // its entry is 0 or above the disk size (shown on request only)
};

struct TrackFacts {
  int disk;
  int track;
  uint32_t entry;     // as stored
  uint32_t diskSize;  // the disk's size field, as stored
  int64_t offset;     // file offset of its first header
  TrackState state;
  const d88::SectorHeader* sectors;  // kListed: the listed headers;
  int count;                         // kEmpty: the first header alone
  bool detail;                       // the writer shows every header
};

// What the tracks of a disk have in common, told after its tracks.
struct LayoutFacts {
  int disk;
  int tracks;             // tracks that hold sectors
  int cylinders;          // distinct C of their sectors
  int heads;              // distinct H of their sectors
  int sectorsPerTrack;    // the most common number of sectors in a track
  int sectorSize;         // the most common data size of those tracks' first
                          // sector
  int commonTracks;       // tracks of that shape
  int64_t singleDensity;  // sectors of density byte 0x40
  int64_t doubleDensity;  // sectors of density byte 0x00
  int64_t otherDensity;   // sectors of any other density byte
};

// The rules by which a layout cannot be of the media type its byte names.
constexpr int kFitsByTrackBytes = 1;  // a track holds more than 2D/2DD can
constexpr int kFitsByHeads = 2;       // head-1 sectors on a one-sided type
constexpr int kFitsByCylinders = 3;   // more cylinders than 2D/1D have

// The most data bytes a track of 2D or 2DD media can hold: 250 kbit/s at
// 300 rpm is 6,250 bytes a revolution, gaps and IDs included.
constexpr int64_t kDoubleDensityTrackBytes = 6250;
// 2D and 1D disks have 40 cylinders; a few more are sometimes formatted.
constexpr int kMaxCylinders40 = 42;

struct Warning {
  Anomaly kind;
  int disk;
  int track;                        // -1: of the disk
  int sector;                       // position in the track from 1; 0: none
  const d88::SectorHeader* header;  // the sector's header, or null
  int64_t a, b, c, d, e;
  const char* label;  // kLayoutNotMedia: the type it fits
};

// Receives what the scan finds, in order: File, then per disk Disk, its
// disk warnings, TracksPresent, and per track Track (with Data when its
// data are dumped) and its warnings (MoreLikeIt after the kWarningsPerKind
// of a kind), Layout and its warning last, EndDisk; End once.
// A file that is no D88 image gives File and NotD88 alone.
class ReportWriter {
 public:
  virtual ~ReportWriter() = default;
  virtual void File(const FileFacts& file) = 0;
  // |sizeField|: the first disk's size field, beyond the file or below the
  // header length, with no track entry that leads to a sector header.
  virtual void NotD88(const FileFacts& file, uint32_t sizeField) = 0;
  virtual void Disk(const DiskFacts& disk) = 0;
  virtual void TracksPresent(int disk, int count) = 0;
  virtual void Track(const TrackFacts& track) = 0;
  // With ReportOptions::dump, after Track: the data of the sector at
  // |position| (from 1) as the file holds it, |length| bytes at its data
  // offset; |bytes| is null when the track lists no such position.
  virtual void Data(const TrackFacts& track, int position, const uint8_t* bytes,
                    int32_t length) = 0;
  virtual void Warn(const Warning& warning) = 0;
  // |place|: the kind, disk and track of the warnings counted, no sector.
  virtual void MoreLikeIt(const Warning& place, int64_t more) = 0;
  virtual void Layout(const LayoutFacts& layout) = 0;
  virtual void EndDisk(int disk) = 0;
  virtual void End() = 0;
  // True once output could not be written; the scan then stops.
  virtual bool Failed() const = 0;
};

struct ScanResult {
  int warnings = 0;
  bool notD88 = false;  // the first disk's header cannot be a D88 header
};

// Scans the file |path|, of |fileSize| bytes, opened in |image|, and hands
// what it finds to |writer|. |options| must name a disk below
// image.GetDiskCount() and a track below kMaxTracks when they name one.
// The image's selection changes.
ScanResult ScanImage(d88::D88Image& image, const char* path, int64_t fileSize,
                     const ReportOptions& options, ReportWriter* writer);

#endif  // INSPECTOR_REPORT_SCAN_H_
