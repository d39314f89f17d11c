// D88Image: read access to the disks of one D88 image file.
//
// The reader owns one open file, an index of the disks stored in it and the
// header of the selected disk. It finds sectors by their C/H/R/N identity
// inside a track of the selected disk and copies their data, and reads runs
// of consecutive sectors across tracks. Every sector operation walks the
// sector headers of its track from the first one, in stored order. What it
// remembers of the file is bounded and held inline: its 16 KiB buffer, at
// most kHeaderRuns runs of like headers (kHeaderRuns * 32 bytes: runs of
// two or more byte-for-byte identical sector headers one after the other
// that a walk passed) and up to kFarHeaders single headers that walks read
// from outside the buffer (kFarHeaders * 24 bytes, each in a place given
// by its offset, which a later one may take). A later walk that comes to a
// header it remembers takes it without reading the file again, and finds
// what a reading walk finds. It never prints and allocates nothing; every
// failure is reported by the result alone.
//
// One thread: all operations share the file position, so calls on one
// instance must not interleave.

#ifndef D88_D88_IMAGE_H_
#define D88_D88_IMAGE_H_

#include <cstdint>
#include <cstdio>

#include "d88/d88_format.h"

namespace d88 {

// The reader's buffer: three tracks of 18 sectors of 256 bytes.
constexpr int kStreamBufferSize = 16384;

// The runs of like sector headers a reader remembers, and the single
// headers (see D88Image).
constexpr int kHeaderRuns = 64;
constexpr int kFarHeaders = 2048;

// Reads up to |length| bytes at file offset |offset| of |stream| into |dest|
// and returns how many arrived: fewer at the end of the file, 0 past it or
// on an error. A system's positioned read (pread) makes it one call.
using PositionedRead = int32_t (*)(std::FILE* stream, int64_t offset, uint8_t* dest,
                                   int32_t length);

// One sector header as stored in a track, with the file offset of its data.
struct SectorHeader {
  uint8_t cylinder;
  uint8_t head;
  uint8_t record;
  uint8_t sizeCode;
  uint16_t sectorCount;
  uint8_t density;
  uint8_t deleted;
  uint8_t status;
  uint16_t dataSize;
  int64_t dataOffset;
};

// Where a run of sectors stopped: the address of the sector it could not
// read whole, as the run had stepped it, and the bytes it wanted from it.
struct RunStop {
  int32_t track;
  int32_t cylinder;
  int32_t head;
  int32_t record;
  int32_t sizeCode;
  int32_t wanted;
};

// Why a sector cannot be read whole, in the order in which a read meets the
// causes.
enum class SectorFault {
  kNone,                  // the sector reads whole
  kTrackAbsent,           // no such track index, or its entry is 0 or
                          // above the disk size
  kTrackBeforeFile,       // the track starts before the start of the file
  kFileEndsBeforeTrack,   // no whole sector header where the track starts
  kTrackEmpty,            // its first header has a sector count of 0
  kTrackEndsAtCountZero,  // a later header has a sector count of 0
  kFileEndsInsideTrack,   // a later header cannot be read whole
  kSectorNotOnTrack,      // the walk ended at the count without a match
  kSectorShort,           // the match holds fewer bytes than wanted
  kFileEndsInsideSector,  // the file ends inside the match's data
};

// Why a listing of the sector headers of a track ends where it does.
enum class ListingEnd {
  kTrackAbsent,          // no such track index, or its entry is 0 or above
                         // the disk size: nothing was read
  kTrackBeforeFile,      // the track starts before the start of the file
  kFileEndsBeforeTrack,  // no whole sector header where the track starts
  kCountReached,         // header k carries a sector count of k
  kFileEndsInsideTrack,  // a later header cannot be read whole
  kHeaderBound,          // kMaxTrackHeaders headers were listed and no
                         // count ended the listing
};

// A listing of a track in numbers: 0 to kMaxTrackHeaders headers, and how
// it ends. A first header with a sector count of 0 is listed, and the
// listing goes on; reads take such a track as empty.
struct TrackListing {
  int32_t headers;
  ListingEnd end;
};

struct SectorDiagnosis {
  SectorFault fault;
  int32_t header;    // kTrackEndsAtCountZero: that header's position, from 1
  int32_t dataSize;  // kSectorShort: the data size of the match
};

class D88Image {
 public:
  D88Image();
  ~D88Image();

  D88Image(const D88Image&) = delete;
  D88Image& operator=(const D88Image&) = delete;

  // Opens |path| for binary reading, closing a file that is already open,
  // and indexes the disks in it (at most kMaxDisks). Returns false when the
  // file cannot be opened, with errno as std::fopen left it (ENOENT for a
  // missing file, EACCES where reading is not allowed); a file that holds no
  // complete disk header still opens, with a disk count of 0. Every Open,
  // whatever its result, leaves no disk selected: a caller selects a disk
  // after every Open. A null |path| closes the reader, as Open() does.
  bool Open(const char* path);

  // The same for a stream opened for binary reading, which the reader then
  // owns and closes; false, with the file that was open closed, when
  // |stream| is null. errno is then left as it was, so that a call with
  // what a failed open returned keeps the reason it gave. With |readWith|
  // the reader reads through it, one call a read, instead of seeking the
  // stream and reading from it.
  bool Open(std::FILE* stream, PositionedRead readWith = nullptr);

  // Closes the file and leaves no disk selected. Always returns true.
  bool Open();

  // No disk is selected from construction, and from every Open or failed
  // SelectDisk, until a SelectDisk succeeds: the getters of the selected
  // disk then say so (an empty name, size 0, media type -1, no track), and
  // every read of a track gives 0, false or kTrackAbsent.

  int GetDiskCount() const { return diskCount; }

  // True when the indexing of the file open stopped below kMaxDisks
  // because the next disk would start past 2^31 - 1, the largest offset the
  // index holds: the file may go on with disks that are not indexed.
  bool IndexStoppedAtOffsetLimit() const { return indexAtLimit; }

  // Reads the header of disk |index| (0 to GetDiskCount() - 1) and makes it
  // the selected disk. Returns false, with no disk selected, when the index
  // is out of range or the header cannot be read again; returns false and
  // changes nothing when no file is open.
  bool SelectDisk(int32_t index);

  // Name of the selected disk: at most kDiskNameLength bytes, NUL-terminated,
  // empty when no disk is selected. The pointer stays valid for the life of
  // the reader and always shows the currently selected disk's name.
  const char* GetDiskName() const { return diskName; }

  // Media-type byte of the selected disk (0-255), -1 when none is selected.
  int32_t GetMediaType() const { return mediaType; }

  // Copies the data of the first sector of |track| whose C/H/R/N match into
  // |dest| and returns the number of bytes copied: at most |limit|, at most
  // the sector's data size, fewer when the file ends inside the data; 0 when
  // the track or the sector cannot be read. A track whose first header
  // carries a sector count of 0 is empty.
  int32_t ReadSector(int32_t track, int32_t cylinder, int32_t head, int32_t record,
                     int32_t sizeCode, uint8_t* dest, int32_t limit);

  // Writes the C, H, R, N bytes of the sectors of |track|, four bytes each
  // in stored order, into |dest| (|capacity| bytes) and returns the number
  // of bytes written; 0 when the track cannot be read. The listing ends at
  // the sector count of the header read last, at the end of the file or
  // when fewer than four bytes of |capacity| remain.
  int32_t GetSectorIds(int32_t track, uint8_t* dest, int32_t capacity);

  // Record numbers of the first and last sector of every track, used by
  // ReadSectors to step from one track to the next. 1 and 16 until set.
  void SetSectorRange(int32_t first, int32_t last);

  // Reads |length| bytes starting at the sector at track/C/H/R/N into
  // |dest|, one sector of 128 << |sizeCode| bytes after the other: after
  // record lastSector it moves to firstSector of the next track, head 0 of
  // a cylinder before head 1. Returns the number of bytes delivered, from 0
  // to |length|: a sector that cannot be read whole ends the run, and its
  // bytes are not counted.
  // When the run ends early and |stop| is given, it receives the address of
  // the sector that ended it and the bytes the run wanted from that sector.
  int32_t ReadSectors(int32_t track, int32_t cylinder, int32_t head, int32_t record,
                      int32_t sizeCode, uint8_t* dest, int32_t length, RunStop* stop = nullptr);

  // Walks |track| once more under the rules of ReadSector and tells why the
  // sector C/H/R/N would not give |wanted| bytes; kNone when it would.
  SectorDiagnosis DiagnoseSector(int32_t track, int32_t cylinder, int32_t head, int32_t record,
                                 int32_t sizeCode, int32_t wanted);

  // Read-only views for inspecting an image.

  // File offset of indexed disk |index|, -1 when |index| is out of range.
  int32_t GetDiskOffset(int32_t index) const;

  // Reads the kDiskHeaderSize raw bytes of indexed disk |index| into |dest|.
  // Returns false when the index is out of range or the header cannot be
  // read. The selection does not change.
  bool ReadDiskHeader(int32_t index, uint8_t* dest);

  // Disk-size field of the selected disk; 0 when none is selected.
  int32_t GetDiskSize() const { return diskSize; }

  // Track-table entry |track| of the selected disk, 0 when |track| is out of
  // range or no disk is selected.
  int32_t GetTrackEntry(int32_t track) const;

  // True when |track| is in range and its entry is neither 0 nor above the
  // disk size; false for every track when no disk is selected.
  bool HasTrack(int32_t track) const;

  // File offset of the first sector header of |track| of the selected disk:
  // the disk's offset plus the track's entry (0 out of range), negative when
  // the entry leads before the start of the file; -1 for every track when
  // no disk is selected.
  int64_t GetTrackOffset(int32_t track) const;

  // Reads up to |length| raw bytes at file offset |offset| into |dest| and
  // returns how many arrived; 0 when the offset is outside the file.
  int32_t ReadFileBytes(int64_t offset, uint8_t* dest, int32_t length);

  // Lists the sector headers of |track| into |dest| (room for |capacity|
  // headers) and returns how many were listed; 0 when the track cannot be
  // read. Ends as GetSectorIds does, and after kMaxTrackHeaders headers.
  int32_t GetSectorHeaders(int32_t track, SectorHeader* dest, int32_t capacity);

  // Walks |track| as GetSectorIds and GetSectorHeaders do, storing nothing,
  // and tells how many sector headers they list with room enough and why
  // the listing ends there. A listing with room for C headers (4 C bytes
  // for GetSectorIds) holds the smaller of C and |headers|: it was cut short
  // by its room exactly when |headers| is above C.
  TrackListing CountSectorHeaders(int32_t track);

 private:
  // How a walk over the sector headers of a track ended.
  enum class WalkEnd {
    kNoTrack,       // absent track: nothing was read
    kSeekFailed,    // the track starts before the start of the file
    kNoHeader,      // the first header cannot be read whole
    kEmpty,         // the first header has a count of 0 (reads only)
    kCountZero,     // a later header has a count of 0 (reads only)
    kFileEnds,      // a later header cannot be read whole
    kCountReached,  // k equals the count of the header just read
    kHeaderBound,   // kMaxTrackHeaders headers were visited
    kStopped,       // the visitor stopped at a header; the file stands at
                    // the start of that header's data
  };

  // The one walk over a track, from its first header: reads header k = 1,
  // 2, ..., hands it to |visit(header, dataOffset)|, which returns true to
  // stop there, passes over its data and ends when k equals that header's
  // sector count or kMaxTrackHeaders. With |countZeroEnds| (the rule of
  // reads) a header with a count of 0 ends the walk before it is visited;
  // listings visit it and go on. |*visited|, when given, receives the
  // number of headers read whole.
  template <typename Visit>
  WalkEnd WalkTrack(int32_t track, bool countZeroEnds, Visit visit, int32_t* visited = nullptr);

  // Forgets the selected disk: the state of no disk selected.
  void ClearSelection();

  // The walk of ReadSector: stops at the first header whose identity
  // matches, and gives its data size.
  WalkEnd FindSector(int32_t track, int32_t cylinder, int32_t head, int32_t record,
                     int32_t sizeCode, int32_t* dataSize, int32_t* visited = nullptr);

  // The reader's reads go through its own buffer over |file|, which knows
  // the file offset of its bytes and where the stream stands: a seek is a
  // change of |position|, and a read inside the buffer makes no system
  // call. Any stream that can seek and read works.

  // Copies the sector header at the read position into |header| and moves
  // past it: when the buffer does not hold it, from a run of like headers
  // or the single headers remembered, otherwise from the file, remembering
  // it. False when it cannot be read whole.
  bool TakeHeader(uint8_t* header);

  // Forgets the single headers remembered.
  void ForgetFarHeaders();

  // True when a run of like headers holds a header at |offset|; it is then
  // runs[runAt].
  bool FindRun(int64_t offset);

  // Notes that the walk at hand passed |header| at file offset |offset|:
  // it extends the run it is in or begins one.
  void NoteHeader(int64_t offset, const uint8_t* header);

  // Keeps the run the walk at hand was in, when it holds two or more
  // headers: in the place of the run it grew from, or of the shortest.
  void KeepRun();

  // Moves the read position to |offset|; false when it is negative.
  bool SeekTo(int64_t offset);

  // Moves the read position past |size| bytes. After a skip of more than
  // a buffer, the next fill reads only a small block.
  void SkipBytes(int32_t size);

  // Copies |length| bytes from the read position into |dest| and moves the
  // position past them. Returns how many arrived, fewer at the end of the
  // file.
  int32_t ReadBytes(uint8_t* dest, int32_t length);

  // Reads up to |length| bytes at |offset| of the file into |dest|: through
  // readAt, or by seeking the stream, only when it stands elsewhere.
  int32_t Fetch(int64_t offset, uint8_t* dest, int32_t length);

  std::FILE* file;
  PositionedRead readAt;  // null: seek the stream and read from it
  int32_t diskCount;
  int32_t firstSector;
  int32_t lastSector;
  int32_t diskOffsets[kMaxDisks];
  int32_t diskSize;
  int32_t diskOffset;
  int32_t trackOffsets[kMaxTracks];
  int32_t mediaType;
  char diskName[kDiskNameFieldSize];
  uint8_t buffer[kStreamBufferSize];
  int64_t bufferStart;     // file offset of buffer[0]
  int32_t bufferLength;    // bytes held, 0 for none
  int64_t position;        // file offset of the next byte read
  int64_t streamPosition;  // where |file| stands, -1 when not known
  bool afterLongSkip;      // the next fill reads a small block
  int64_t walkStart;       // where the walk at hand began
  bool indexAtLimit;       // the indexing stopped at 2^31 - 1
  // A run of like sector headers: |count| copies of |header|, the first at
  // file offset |offset|, each kSectorHeaderSize plus its data size after
  // the one before.
  struct HeaderRun {
    int64_t offset;
    int32_t count;
    uint8_t header[kSectorHeaderSize];
  };
  HeaderRun runs[kHeaderRuns];
  int32_t runCount;   // runs held
  int32_t runAt;      // the run FindRun found last
  HeaderRun walkRun;  // the run the walk at hand is in; count 0: none
  // A header read from outside the buffer, at file offset |offset|; -1:
  // none.
  struct FarHeader {
    int64_t offset;
    uint8_t header[kSectorHeaderSize];
  };
  FarHeader farHeaders[kFarHeaders];
};

}  // namespace d88

#endif  // D88_D88_IMAGE_H_
