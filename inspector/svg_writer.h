// d88info's picture: one SVG document that draws each disk the scan finds
// as a map of the tracks its table has, one cell per sector in stored
// order, coloured and patterned by what the scan found of the sector. A
// two-sided disk has a row per cylinder, head 0's track on the left and
// head 1's on the right; a one-sided disk a row per track. A run of tracks
// the table does not have is one thin row, and none follows the last track
// it has. A header listed at an earlier track, as the scan names it, is
// drawn there alone, and a run of them here is one span that points there.
// Each disk is a group with the id "dD", each track one with the id "dD-tT"
// and its index in data-disk and data-track, and each sector's cell has its
// disk, track, position (data-index, from 1) and C/H/R/N in data-
// attributes, so that a page finds them without reading words. It is
// written as the scan goes, a row as soon as its track is found, with a
// geometry fixed from the disks' track tables, read first, so that the
// root's size is known first. The document stays within kMaxSvgBytes on
// every image.

#ifndef INSPECTOR_SVG_WRITER_H_
#define INSPECTOR_SVG_WRITER_H_

#include <cstdint>
#include <cstdio>
#include <string>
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
// kMaxSvgBytes: 2 MiB + 64 x (1.5 KiB + 164 x 190) bytes is below 4 MiB,
// with kMaxListedLegendBytes once for the legend of headers listed before.
constexpr int64_t kSvgCellBytes = int64_t{2} << 20;
constexpr int64_t kMaxWordsRowBytes = 190;
constexpr int64_t kMaxDiskLineBytes = 1536;
constexpr int64_t kMaxListedLegendBytes = 1024;
constexpr int64_t kMaxSvgBytes = int64_t{4} << 20;

// The styles a cell is drawn in, one or more for each condition the scan
// finds of a sector.
constexpr int kPictureStyles = 7;

class SvgWriter : public ReportWriter {
 public:
  // |options| are those the scan runs with, absentTracks and tablesFirst
  // set: the tables give the geometry, and absent tracks are drawn as such.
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
    SectorFacts facts;
  };

  void Write(const std::string& text);
  // The XML declaration, the root, the styles, patterns and legend, once.
  void Head();
  // The head of a picture of the disks the scan shows, where it is not
  // written yet.
  void HeadOnce();
  // The y of the block of |disk|; the y of the row, the x of the side and
  // the x of the first cell of |track| of the disk at hand.
  int64_t BlockTop(int disk) const;
  int64_t RowTop(int track) const;
  int64_t SideX(int track) const;
  int64_t CellsX(int track) const { return SideX(track) + kLabelWidth; }
  // Lays out the rows of |disk| from its table into rowTop_.
  void PlaceRows(int disk);
  // The drawn cells of the track at hand and the counts of each style over
  // all its sectors (then the sound ones, then those listed before).
  void Classify(const d88::SectorHeader* s, int n);
  // The legend of headers listed before, with its style and pattern, once
  // in a document that has such headers, so that every other stays as it
  // was.
  void ListedLegend();
  // Writes the row of the track at hand, in cells or in words.
  void DrawTrack();
  // Writes the run of absent tracks, as the sides of rows with a track and
  // as one thin row for the rest, none after the last track of the table.
  void FlushAbsent();
  void AbsentGroup(int first, int last, bool side);
  // The parts of its row: its label, its cells, its words.
  std::string Label(int track) const;
  std::string CellsRow() const;
  std::string WordsRow() const;
  std::string CellTitle(size_t k) const;
  // The track from whose listing on the headers of |run| were listed:
  // "track T", or "disk D, track T" of another disk.
  std::string ListedAt(const EarlierRun& run) const;
  // Writes the row of the group that opens with |group|: |drawn| while the
  // cell budget lasts, otherwise |words|.
  void Row(const std::string& group, const std::string& drawn, const std::string& words);

  static constexpr int kLabelWidth = 92;

  CheckedOutput out_;
  const ReportOptions options_;
  int64_t written_ = 0;
  FileFacts file_ = {};
  std::vector<TableFacts> tables_;  // per disk index
  std::vector<int64_t> blockTops_;  // per disk index: the y of its block
  bool headWritten_ = false;
  bool words_ = false;                    // the cell budget is spent: tracks are drawn in words
  bool listedLegend_ = false;             // the legend of headers listed before is written
  int disk_ = -1;                         // the disk at hand
  int sides_ = 1;                         // of the disk at hand: 2 for a row per cylinder
  int64_t rowTop_[d88::kMaxTracks] = {};  // per row (a cylinder or a track): its y
  int64_t diskWarnings_ = 0;
  std::string layout_;
  // The track at hand: its facts, its drawn cells, the counts of each style
  // over all its sectors (then the sound ones, then those listed before),
  // its runs of headers listed before, and the pitch of its cells.
  TrackFacts track_ = {};
  d88::SectorHeader first_ = {};  // the first header of the track
  std::vector<Cell> cells_;
  int counts_[kPictureStyles + 2] = {};
  int restCounts_[kPictureStyles + 2] = {};
  int pitch_ = 0;
  std::vector<EarlierRun> runs_;
  std::string stop_;  // why the walk of the track stopped early, or ""
  // A run of absent tracks of the disk at hand, not yet drawn, and which
  // entries of the disk's absent tracks are not 0.
  int absentFirst_ = -1, absentLast_ = -1;
  std::bitset<d88::kMaxTracks> absentEntries_;
};

}  // namespace inspector

#endif  // INSPECTOR_SVG_WRITER_H_
