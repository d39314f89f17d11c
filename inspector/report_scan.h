// The scan behind d88info: one pass over a D88 image file that finds its
// disks, their tracks and sectors and every anomaly on the way, and hands
// each of them to a ReportWriter as soon as it is found. The rules of what
// is an anomaly live here; the words of each output form live in its
// writer, so that the forms cannot disagree.

#ifndef INSPECTOR_REPORT_SCAN_H_
#define INSPECTOR_REPORT_SCAN_H_

#include <bitset>
#include <cstddef>
#include <cstdint>

#include "d88/d88_image.h"
#include "fs/file_system.h"

namespace inspector {

// At most this many sector headers of one track are listed; a real track
// holds far fewer.
constexpr int kMaxListedSectors = 1024;

// Of each kind of anomaly on one track, this many are told one by one; the
// rest are counted. So are the warnings of the table entries of one disk,
// counted once its tracks are done.
constexpr int kWarningsPerKind = 3;
// Of each kind on a track whose listing points to headers listed before,
// this many: such a track restates bytes listed there, and a count tells
// how many more.
constexpr int kWarningsPerKindElsewhere = 1;

struct ReportOptions {
  int disk = -1;      // -1: every disk
  int track = -1;     // -1: the track list; otherwise this track's sectors
  bool dump = false;  // with a track: each sector's data too
  int sector = 0;     // with dump: only the sector at this position from 1
  // In the track list: absent tracks too, each as a Track of state kAbsent.
  bool absentTracks = false;
  // FileFacts::tables: the track table of every disk shown, read before
  // the first disk is scanned.
  bool tablesFirst = false;
  // After each disk's tracks: its file system and every entry of its tree.
  bool files = false;
};

// Every anomaly the scan tells of, with the fields of Warning that it
// fills. Each kind is one check in the scan and one line of words in
// disk_report.cc.
enum class Anomaly {
  // Of a disk.
  kHeaderUnreadable,    // its header cannot be read
  kNameWithoutNul,      // found: the 17th byte of the name field
  kSizeBelowHeader,     // found: the size field; expected: the header length
  kSizePastFile,        // found: the size field; span: the part past the file
  kBytesAfterLastDisk,  // span: from the end of the last disk to the file's
  kMoreThanMaxDisks,    // expected: kMaxDisks; the file goes on after it
  kNextDiskPastLimit,   // span: from the end of the last disk indexed, where
                        // the next would start past 2^31 - 1, to the file's
  kDiskRepeated,        // found: the first disk at its offset, whose header
                        // it is, listed before: its tracks are not listed
  kOlderHeader,         // found: the first track entry, kOldDiskHeaderSize
  kLayoutNotMedia,      // media: the rule, the media byte, the type it fits;
                        // found: what the layout shows (bytes of a track,
                        // cylinders), expected: the limit; otherTrack: the
                        // track that shows it
  // Of a track.
  kEntryBeyondSize,  // found: the entry; expected: the size field
  kEntryNegative,    // found: the entry as stored
  kTrackBeforeFile,  // the track starts before the start of the file
  kNoFirstHeader,    // the file ends before the first sector header
  kTrackCut,         // found: the headers there; expected: their count
  kTooManyHeaders,   // expected: kMaxListedSectors
  kTrackEmpty,       // its first header has a sector count of 0
  kTracksOverlap,    // span: this track; otherTrack, otherSpan: the other
  // Of a sector.
  kCountDiffers,        // found: its count; expected: the first header's
  kDataSizeNotNominal,  // found: the data size
  kSameIdTwice,         // otherSector: the earlier sector's position
  kStatus,              // found: the status byte
  kDeletedMark,         // found: the deleted-data mark
  kDataPastFile,        // found: the bytes there; expected: the data size
  kPastDiskEnd,         // span: from the end of the disk to the track's
};

// One past the last kind, for tables over every kind.
constexpr int kAnomalyKinds = static_cast<int>(Anomaly::kPastDiskEnd) + 1;

// What the track table of a disk says, before any track is read.
struct TableFacts {
  bool readable;  // its header can be read
  int mediaType;
  std::bitset<d88::kMaxTracks> present;  // entries neither 0 nor above the disk size
};

struct FileFacts {
  const char* path;
  int64_t size;
  int diskCount;
  // With tablesFirst: per disk index below diskCount, its table (only
  // those of the disks shown are filled); otherwise null.
  const TableFacts* tables = nullptr;
};

// Why the first disk header of a file cannot be a D88 disk header.
enum class NotD88Reason {
  kSmallestEntry,    // value: the smallest non-zero track entry
  kNoEntrySize,      // no track entry; value: the size field, below 688
  kNoEntryMedia,     // no track entry; value: the media byte, none of D88's
  kNoEntryReserved,  // no track entry; value: the offset of a reserved byte
                     // that is not 0
};

struct NotD88Facts {
  NotD88Reason reason;
  uint32_t value;
};

struct DiskFacts {
  int index;
  int64_t offset;
  uint32_t sizeField;  // as stored; 2^31 or more reads as negative
  int mediaType;
  int writeProtect;
  const uint8_t* name;  // the name as the reader takes it, no NUL
  size_t nameLength;
  int tracksPresent;  // entries neither 0 nor above the disk size
};

enum class TrackState {
  kListed,  // its sector headers are listed
  kEmpty,   // its first header has a sector count of 0: reads find nothing
  kAbsent,  // its entry is 0 or above the disk size (shown on request only:
            // with a track asked for, or absentTracks)
};

// Positions |first| to |first| + |count| - 1 (from 1) of a track, whose
// headers lie in stretches of the file listed before, from the listing of
// |disk|'s |track| on.
struct EarlierRun {
  int first;
  int count;
  int disk;
  int track;
};

// What the scan found of one sector, as bits: one for each check of a
// sector, whose warnings tell of it, and kConditionOutside, which is no
// warning. A sector with none is sound.
enum SectorCondition : unsigned {
  kConditionCountDiffers = 1 << 0,  // kCountDiffers
  kConditionShort = 1 << 1,         // kDataSizeNotNominal: data shorter than 128 << N
  kConditionLong = 1 << 2,          // kDataSizeNotNominal: data longer than 128 << N
  kConditionSameId = 1 << 3,        // kSameIdTwice
  kConditionStatus = 1 << 4,        // kStatus: a status other than normal
  kConditionDeleted = 1 << 5,       // kDeletedMark
  kConditionPastFile = 1 << 6,      // kDataPastFile: the file ends inside its data
  kConditionPastDisk = 1 << 7,      // kPastDiskEnd: its data end past the disk's end
  kConditionOutside = 1 << 8,       // a C, H or N other than the track's layout
};

struct SectorFacts {
  unsigned conditions;  // SectorCondition bits
  int firstSame;        // kConditionSameId: the position (from 1) of the first
                        // sector with its C/H/R/N, which reads find; else 0
  bool elsewhere;       // its header is listed elsewhere in the report (at
                        // the track of sameAs, or in a run of |earlier|),
                        // where its warnings are told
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
  bool moreSectors;                  // the track holds more than kMaxListedSectors headers
  int sameAs;                        // in the track list: an earlier track of the disk that
                                     // starts at the same offset and so lists the same
                                     // headers, or -1
  bool detail;                       // the writer shows every header
  bool dumped;                       // the data of its sectors follow (SectorData)
  int requested;                     // the position of the one sector asked for, or 0
  // No header of the file is listed twice in one report. |sectors| holds
  // all |count| headers; the writer lists |listed| of them: all, none with
  // sameAs, or those outside |earlier|, the runs of headers that lie in a
  // stretch of the file listed before (at an earlier track of this disk or
  // an earlier disk), in position order.
  int listed = 0;
  const EarlierRun* earlier = nullptr;
  int earlierRuns = 0;
  // kListed: per position, what the scan found of the sector; null
  // otherwise.
  const SectorFacts* facts = nullptr;
  // kListed: the track's layout, the C, H and N that most of the headers
  // it lists itself have (of all where it lists none), the first of them
  // on a tie; kEmpty: those of its first header.
  int layoutC = 0, layoutH = 0, layoutN = 0;
};

// What the tracks of a disk have in common, told after its tracks.
struct LayoutFacts {
  int disk;
  int tracks;             // tracks that hold sectors
  int cylinders;          // distinct C of their sectors
  int heads;              // distinct H of their sectors
  int sectorsPerTrack;    // the most common number of sectors in a track
  int sectorSize;         // the most common data size of those tracks'
                          // first sector
  int commonTracks;       // tracks of that shape
  int64_t singleDensity;  // sectors of density byte 0x40
  int64_t doubleDensity;  // sectors of density byte 0x00
  int64_t otherDensity;   // sectors of any other density byte
};

// The rules by which a layout cannot be of the media type its byte names.
enum class MediaRule {
  kTrackBytes,  // a track holds more data than a 2D or 2DD track can
  kHeads,       // head-1 sectors under a one-sided type
  kCylinders,   // more cylinders than a 40-cylinder type is read with
};

// The most data bytes a track of 2D or 2DD media can hold: 250 kbit/s at
// 300 rpm is 6,250 bytes a revolution, gaps and IDs included.
constexpr int64_t kDoubleDensityTrackBytes = 6250;
// The most bytes a track of any of the format's media can hold: 2HD, the
// densest, turns 500 kbit/s at up to 300 rpm, 12,500 bytes a revolution,
// gaps and IDs included. The densest real layouts hold 8 to 9 KiB a track.
constexpr int64_t kMaxTrackBytes = 12500;
// 2D and 1D disks have 40 cylinders; drives step a few more, so a layout
// is taken for 80 cylinders from 43 on.
constexpr int kMaxCylinders40 = 42;

// A stretch of the file, from |start| up to |end|.
struct Span {
  int64_t start = 0;
  int64_t end = 0;
};

struct MediaFit {
  MediaRule rule = MediaRule::kTrackBytes;
  int media = 0;          // the media byte of the disk
  const char* fits = "";  // the type the layout fits
};

// One anomaly and where it is. Anomaly says which of the named fields each
// kind fills.
struct Warning {
  Warning(Anomaly kind, int disk, int track = -1, int sector = 0,
          const d88::SectorHeader* header = nullptr)
      : kind(kind), disk(disk), track(track), sector(sector), header(header) {}

  Anomaly kind;
  int disk;
  int track;                        // -1: of the disk
  int sector;                       // position in the track from 1; 0: none
  const d88::SectorHeader* header;  // the sector's header, or null
  int64_t found = 0;                // the value found
  int64_t expected = 0;             // the value expected, or the limit
  int otherTrack = -1;              // the other track concerned
  int otherSector = 0;              // the other sector concerned
  Span span;                        // the stretch of the file concerned
  Span otherSpan;                   // the other track's stretch
  MediaFit media;                   // kLayoutNotMedia only
};

// Receives what the scan finds, in order: File, then per disk Disk, its
// disk warnings, TracksPresent (not with a track asked for), and per track
// Track (with SectorData or SectorNotListed when its data are dumped) and
// its warnings (MoreLikeIt after the kWarningsPerKind of a kind, or
// kWarningsPerKindElsewhere for a track with sameAs or earlier runs), then
// MoreLikeIt of the disk for its table entries' warnings past
// kWarningsPerKind of a kind, Layout and its warning last, EndDisk; End
// once. A disk at the offset of the one before, whose header that is, gives
// Disk, its kDiskRepeated warning and EndDisk alone, when every disk is
// shown. A file that is no D88 image
// gives File and NotD88 alone.
class ReportWriter {
 public:
  virtual ~ReportWriter() = default;
  virtual void File(const FileFacts& file) = 0;
  virtual void NotD88(const FileFacts& file, const NotD88Facts& why) = 0;
  virtual void Disk(const DiskFacts& disk) = 0;
  virtual void TracksPresent(int disk, int count) = 0;
  virtual void Track(const TrackFacts& track) = 0;
  // After Track, when its data are dumped: the data of the sector at
  // |position| (from 1) as the file holds it, |length| bytes at its data
  // offset, fewer than its data size where the file ends inside them.
  virtual void SectorData(const TrackFacts& track, int position, const uint8_t* bytes,
                          int32_t length) = 0;
  // After Track: the sector asked for at |position| is not listed.
  virtual void SectorNotListed(const TrackFacts& track, int position) = 0;
  virtual void Warn(const Warning& warning) = 0;
  // |place|: the kind, disk and track of the warnings counted, no sector;
  // track -1 for those of the disk's table entries.
  virtual void MoreLikeIt(const Warning& place, int64_t more) = 0;
  virtual void Layout(const LayoutFacts& layout) = 0;
  // With ReportOptions::files, after Layout (or the track asked for): the
  // file system found on |disk|, or why none was, then each entry of its
  // tree as the walk finds it. An entry that is not complete is a warning.
  virtual void FileSystem(int /*disk*/, const d88fs::Detection& /*found*/) {}
  virtual void DiskFile(int /*disk*/, const d88fs::FileEntry& /*entry*/) {}
  virtual void EndDisk(int disk) = 0;
  virtual void End() = 0;
  // True once output could not be written; the scan then stops.
  virtual bool Failed() const = 0;
};

struct ScanResult {
  int64_t warnings = 0;  // every warning, the counted ones included, each
                         // once: a walk's are told at its first track
  bool notD88 = false;   // the first disk's header cannot be a D88 header
  // With a track asked for: whether the table has no such track, how many
  // headers it lists (the positions a sector asked for can take), and
  // whether the sector asked for is not among them.
  bool trackAbsent = false;
  int listed = 0;
  bool sectorMissing = false;
};

// Why |header|, the first disk header of a file, cannot be a D88 header;
// false when it can be one. A D88 file stores its first track right after
// the disk header, so the smallest non-zero track entry is the header's
// length (kOldDiskHeaderSize in the older 160-entry form). A disk with no
// track at all is a header alone, with its reserved bytes 0 and a known
// media byte.
bool CheckNotD88(const uint8_t* header, NotD88Facts* why);

// Scans the file |path|, of |fileSize| bytes, opened in |image|, and hands
// what it finds to |writer|. |options| must name a disk below
// image.GetDiskCount() and a track below kMaxTracks when they name one.
// The image's selection changes.
ScanResult ScanImage(d88::D88Image& image, const char* path, int64_t fileSize,
                     const ReportOptions& options, ReportWriter* writer);

}  // namespace inspector

#endif  // INSPECTOR_REPORT_SCAN_H_
