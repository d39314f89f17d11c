// d88info's picture: one SVG document that draws each disk the scan finds
// as a map, one row per track in index order and one cell per sector in
// stored order, coloured and patterned by the sector's condition; a header
// listed at an earlier track, as the scan names it, is drawn there alone,
// and a run of them here is one span that points there. It is written as
// the scan goes, a row as soon as its track is found, with a geometry
// fixed from the number of disks alone, so that the root's size is known
// first. The document stays within kMaxSvgBytes on every image.

#ifndef INSPECTOR_SVG_WRITER_H_
#define INSPECTOR_SVG_WRITER_H_

#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "inspector/checked_output.h"
#include "inspector/report_scan.h"

namespace inspector {

// A track draws this many cells at most, then one cell that counts the rest.
constexpr int kMaxDrawnSectors = 64;
// Rows are drawn in full while the document stays within kSvgCellBytes;
// from the first row that would pass it on, each row is one line of words
// of at most kMaxWordsRowBytes. With at most kMaxDiskLineBytes for the
// lines of each disk, 64 disks of 164 such rows keep the document within
// kMaxSvgBytes: 2 MiB + 64 x (1 KiB + 164 x 180) bytes is below 4 MiB,
// with kMaxListedLegendBytes once for the legend of headers listed before.
constexpr int64_t kSvgCellBytes = int64_t{2} << 20;
constexpr int64_t kMaxWordsRowBytes = 180;
constexpr int64_t kMaxDiskLineBytes = 1024;
constexpr int64_t kMaxListedLegendBytes = 1024;
constexpr int64_t kMaxSvgBytes = int64_t{4} << 20;

// The conditions of a sector, as bits; a sector with none is sound.
enum SectorCondition : unsigned {
  kConditionStatus = 1 << 0,   // a status other than normal and deleted data
  kConditionShort = 1 << 1,    // data shorter than 128 << N, or cut by the file's end
  kConditionSameId = 1 << 2,   // the C/H/R/N of an earlier sector of the track
  kConditionDeleted = 1 << 3,  // a deleted-data mark, or the status deleted data
  kConditionOutside = 1 << 4,  // a C, H or N other than the track's
  kConditionOther = 1 << 5,    // data longer than 128 << N, a sector count unlike
                               // the first header's, or data past the disk's end
};
constexpr int kConditionKinds = 6;

class SvgWriter : public ReportWriter {
 public:
  // |options| are those the scan runs with; with absentTracks, absent
  // tracks are drawn as such.
  SvgWriter(std::FILE* out, const ReportOptions& options) : out_(out), options_(options) {}

  void File(const FileFacts& file) override;
  void NotD88(const FileFacts& file, const NotD88Facts& why) override;
  void Disk(const DiskFacts& disk) override;
  void TracksPresent(int disk, int count) override;
  void Track(const TrackFacts& track) override;
  void SectorData(const TrackFacts&, int, const uint8_t*, int32_t) override {}
  void SectorNotListed(const TrackFacts&, int) override {}
  void Warn(const Warning& warning) override;
  void MoreLikeIt(const Warning& place, int64_t more) override;
  void Layout(const LayoutFacts& layout) override;
  void EndDisk(int disk) override;
  void End() override;
  bool Failed() const override { return out_.error() != 0; }

  int error() const { return out_.error(); }
  // The bytes of the document so far.
  int64_t written() const { return written_; }

 private:
  // One drawn cell of the track at hand.
  struct Cell {
    d88::SectorHeader header;
    unsigned conditions;
    int firstSame;  // kConditionSameId: the earlier sector's position from 1
    bool earlier;   // its header was listed before: drawn in the span of its run
  };

  void Write(const std::string& text);
  // The XML declaration, the root, the styles, patterns and legend, once.
  void Head(int disks);
  // The head of a picture of the disks the scan shows, where it is not
  // written yet.
  void HeadOnce();
  // The y of the block of |disk|, and of the row of |track| of the disk at
  // hand.
  int64_t BlockTop(int disk) const;
  int64_t RowTop(int track) const;
  // Sorts out the conditions of the |n| headers at |s| into cells_ and
  // counts_, those that own_ marks as listed elsewhere as listed before.
  void Classify(const d88::SectorHeader* s, int n);
  // The legend of headers listed before, with its style and pattern, once
  // in a document that has such headers, so that every other stays as it
  // was.
  void ListedLegend();
  // Writes the row of the track at hand, in cells or in words.
  void DrawTrack();
  void FlushAbsent();
  // The parts of its row: its label, its cells, its words.
  std::string Label(int track) const;
  std::string CellsRow() const;
  std::string WordsRow() const;
  // The track from whose listing on the headers of |run| were listed:
  // "track T", or "disk D, track T" of another disk.
  std::string ListedAt(const EarlierRun& run) const;
  // Writes a row |drawn| while the cell budget lasts, otherwise |words|.
  void Row(const std::string& drawn, const std::string& words);

  CheckedOutput out_;
  const ReportOptions options_;
  int64_t written_ = 0;
  FileFacts file_ = {};
  bool headWritten_ = false;
  bool words_ = false;         // the cell budget is spent: tracks are drawn in words
  bool listedLegend_ = false;  // the legend of headers listed before is written
  int disk_ = -1;              // the disk at hand
  int64_t diskEnd_ = 0;
  int64_t diskWarnings_ = 0;
  std::string layout_;
  // The track at hand: its facts, its drawn cells and the counts of each
  // condition over all its sectors (then the sound ones, then those listed
  // before), and its runs of headers listed before.
  TrackFacts track_ = {};
  d88::SectorHeader first_ = {};  // the first header of the track
  int layoutC_ = 0, layoutH_ = 0, layoutN_ = 0;
  std::vector<Cell> cells_;
  int counts_[kConditionKinds + 2] = {};
  int restCounts_[kConditionKinds + 2] = {};
  std::vector<EarlierRun> runs_;
  std::string stop_;  // why the walk of the track stopped early, or ""
  // A run of absent tracks of the disk at hand, not yet drawn.
  int absentFirst_ = -1, absentLast_ = -1;
  bool absentEntries_ = false;  // some entry of the run is not 0
  // Scratch for Classify: keys with positions.
  std::vector<std::pair<uint32_t, int>> keys_;
  std::vector<int> firstOf_;
  std::vector<uint8_t> own_;  // per position: 1 where the track lists its header
                              // (MarkListed)
};

}  // namespace inspector

#endif  // INSPECTOR_SVG_WRITER_H_
