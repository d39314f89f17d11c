#include "inspector/svg_writer.h"

#include <algorithm>

#include "i18n/i18n.h"
#include "inspector/disk_report.h"
#include "os/os.h"

namespace inspector {

using d88::SectorHeader;
using i18n::Tr;
using i18n::TrNoop;

namespace {

// The geometry, in whole pixels: a legend on top, then one block per disk
// with a row for each track, or each cylinder, that its table has.
constexpr int kSideWidth = 736;  // a side of a two-sided disk's rows
constexpr int kSideGap = 16;
constexpr int kWidth = 8 + 2 * kSideWidth + kSideGap;
constexpr int kTop = 186;  // the title and the legend
constexpr int kLegendPitch = 15;
constexpr int kRowPitch = 13;   // from one row to the next; a folded run is one row
constexpr int kCellPitch = 13;  // from one cell to the next, where a track's cells fit
constexpr int kCellGap = 2;     // between two cells
constexpr int kCellHeight = kRowPitch - kCellGap;
constexpr int kBaseline = 10;  // from a row's top to its text's baseline
constexpr int kRowsTop = 70;   // from a block's top to its first row
constexpr int kBlockBottom = 8;
constexpr int kUnreadableHeight = 32;  // the block of a disk whose header cannot be read
constexpr int kMoreWidth = 64;         // the cell that counts the rest
constexpr int kAbsentSideWidth = 60;
// A monospace character of the labels, 0.6 em of 11 pixels, near enough.
constexpr int kLabelChar = 7;

static_assert(kSvgCellBytes +
                      d88::kMaxDisks * (kMaxDiskLineBytes + d88::kMaxTracks * kMaxWordsRowBytes) +
                      kMaxListedLegendBytes + 64 <=
                  kMaxSvgBytes,
              "the rows in words of 64 disks fit below the bound");

// The slots of a track's counts after those of the styles.
constexpr int kSound = kPictureStyles;
constexpr int kListedBefore = kPictureStyles + 1;

// Rows per cylinder of a disk of media byte |media|: one-sided media have
// a row per track.
int Sides(const TableFacts& table) {
  return table.mediaType == d88::kMedia1D || table.mediaType == d88::kMedia1DD ? 1 : 2;
}

// The cells of a track fit this wide.
int CellArea(int sides) { return (sides == 2 ? 32 : kMaxDrawnSectors) * kCellPitch; }

// The y of each row of a disk of |table| from the first, into |tops|: a
// row per cylinder (per track on one side), present where its table has a
// track of it, a run of absent ones between them one row, whose y each of
// them gets; no row after the last. Returns the height of the rows.
int64_t LayRows(const TableFacts& table, int64_t* tops) {
  const int sides = Sides(table);
  const int rows = (d88::kMaxTracks + sides - 1) / sides;
  const auto present = [&](int row) {
    for (int t = row * sides; t < row * sides + sides && t < d88::kMaxTracks; ++t) {
      if (table.present[t]) return true;
    }
    return false;
  };
  int last = -1;
  for (int row = 0; row < rows; ++row) {
    if (present(row)) last = row;
  }
  int64_t y = 0;
  int64_t gap = -1;  // the y of the run of absent rows at hand
  for (int row = 0; row < rows; ++row) {
    if (row > last) {
      tops[row] = y;
    } else if (present(row)) {
      tops[row] = y;
      y += kRowPitch;
      gap = -1;
    } else {
      if (gap < 0) {
        gap = y;
        y += kRowPitch;
      }
      tops[row] = gap;
    }
  }
  return y;
}

int64_t BlockHeight(const TableFacts& table) {
  if (!table.readable) return kUnreadableHeight;
  int64_t tops[d88::kMaxTracks];
  return kRowsTop + LayRows(table, tops) + kBlockBottom;
}

std::string Number(int64_t value) { return std::to_string(value); }

// |text| as XML character data.
std::string Escape(const std::string& text) {
  std::string escaped;
  escaped.reserve(text.size());
  for (const char c : text) {
    switch (c) {
      case '&':
        escaped += "&amp;";
        break;
      case '<':
        escaped += "&lt;";
        break;
      case '>':
        escaped += "&gt;";
        break;
      default:
        escaped += c;
    }
  }
  return escaped;
}

// The last part of |path|, after its folders, as UTF-8: the picture names
// the file alone, the same wherever it was run.
std::string FileName(const char* path) { return ShowPath(os::LastPathPart(path)); }

// The styles of a cell, in the order of their precedence: a cell of
// several is drawn as the first of them.
struct Style {
  unsigned conditions;  // the SectorCondition bits drawn in it
  const char* name;     // class d88-NAME, pattern d88-p-NAME
  const char* colour;   // the pattern's ground
  const char* mark;     // the pattern's mark, 6 by 6
  const char* legend;   // the style in words, marked
  const char* counted;  // a count of it, "{1} short", marked
};

const Style kStyles[kPictureStyles] = {
    {kConditionStatus, "status", "#e45756",
     "<path d=\"M0 0L6 6M6 0L0 6\" stroke=\"#000\" stroke-width=\"1\"/>",
     TrNoop("status other than normal: deleted data, ID CRC error, data CRC error, no address "
            "mark, no data mark, or another byte"),
     TrNoop("{1} status error")},
    {kConditionShort, "short", "#f58518", "<path d=\"M0 3H6\" stroke=\"#000\" stroke-width=\"1\"/>",
     TrNoop("data shorter than its size code (128 << N)"), TrNoop("{1} short")},
    {kConditionPastFile, "cutoff", "#ff9da6",
     "<path d=\"M0 1H6M0 4H6\" stroke=\"#000\" stroke-width=\"1\"/>",
     TrNoop("cut off: the file ends inside its data"), TrNoop("{1} cut off")},
    {kConditionSameId, "dup", "#eeca3b", "<path d=\"M3 0V6\" stroke=\"#000\" stroke-width=\"1\"/>",
     TrNoop("duplicate ID: the C/H/R/N of an earlier sector of the track, which reads find first"),
     TrNoop("{1} duplicate ID")},
    {kConditionDeleted, "deleted", "#4c78a8",
     "<path d=\"M0 6L6 0\" stroke=\"#fff\" stroke-width=\"1.5\"/>", TrNoop("deleted-data mark"),
     TrNoop("{1} deleted")},
    {kConditionOutside, "outside", "#b279a2", "<circle cx=\"3\" cy=\"3\" r=\"1.5\" fill=\"#000\"/>",
     TrNoop("ID outside the track's layout: a C, H or N other than most of its sectors have"),
     TrNoop("{1} outside the layout")},
    {kConditionLong | kConditionCountDiffers | kConditionPastDisk, "other", "#bab0ac",
     "<path d=\"M0 0L6 6\" stroke=\"#000\" stroke-width=\"1\"/>",
     TrNoop("other warning: data longer than 128 << N, a sector count unlike the first header's, "
            "or data past the end of the disk"),
     TrNoop("{1} other warning")},
};

// The styles, with the later rules winning: the styles from the last in
// precedence to the first.
std::string StyleSheet() {
  std::string sheet =
      "<style>\n"
      ".d88map text{font-family:sans-serif;font-size:11px;fill:#222}\n"
      ".d88map .d88-h1{font-size:15px;font-weight:bold}\n"
      ".d88map .d88-h2{font-size:13px;font-weight:bold}\n"
      ".d88map .d88-id{font-family:monospace}\n"
      ".d88map .d88-mt{text-anchor:middle}\n"
      ".d88map .d88-words{font-style:italic}\n"
      ".d88map .d88-dim{fill:#555}\n"
      ".d88map rect{stroke:#333;stroke-width:0.5}\n"
      ".d88map .d88-bg{stroke:none}\n"
      ".d88map .d88-ok{fill:#8fd18f}\n";
  for (int k = kPictureStyles - 1; k >= 0; --k) {
    sheet += std::string(".d88map .d88-") + kStyles[k].name + "{fill:url(#d88-p-" +
             kStyles[k].name + ")}\n";
  }
  return sheet +
         ".d88map .d88-more{fill:#fff}\n"
         ".d88map .d88-empty{fill:#fff;stroke-dasharray:2 2}\n"
         ".d88map .d88-sameas{fill:#fff;stroke-dasharray:4 2}\n"
         ".d88map .d88-absent{fill:#eee;stroke:none}\n"
         ".d88map .d88-cut{fill:none;stroke:#c00;stroke-width:2}\n"
         "</style>\n";
}

// Headers listed before, at an earlier track: a style and pattern of their
// own and a line of the legend, all at the legend's place on the right,
// written only into a document that has such headers.
const char kListedLegend[] =
    "<defs>\n"
    "<style>\n"
    ".d88map .d88-listed{fill:url(#d88-p-listed);stroke-dasharray:2 1}\n"
    "</style>\n"
    "<pattern id=\"d88-p-listed\" width=\"6\" height=\"6\" patternUnits=\"userSpaceOnUse\"><rect "
    "width=\"6\" height=\"6\" class=\"d88-bg\" fill=\"#fff\"/><path d=\"M0 6L6 0\" stroke=\"#aaa\" "
    "stroke-width=\"1\"/></pattern>\n"
    "</defs>\n"
    "<rect x=\"760\" y=\"124\" width=\"40\" height=\"11\" class=\"d88-listed\"/><text x=\"808\" "
    "y=\"133\">";
constexpr const char* kListedWords =
    TrNoop("headers already listed at an earlier track or disk, whose cells show them");
const char kListedLegendEnd[] = "</text>\n";
// The words of that line may take what the rest leaves of its share.
constexpr size_t kMaxListedWordsBytes =
    kMaxListedLegendBytes - sizeof(kListedLegend) - sizeof(kListedLegendEnd);
static_assert(sizeof(kListedLegend) + sizeof(kListedLegendEnd) + 256 <= kMaxListedLegendBytes,
              "the legend fits its share");

std::string Rect(int64_t x, int64_t y, int64_t width, int64_t height, const std::string& cls) {
  return "<rect x=\"" + Number(x) + "\" y=\"" + Number(y) + "\" width=\"" + Number(width) +
         "\" height=\"" + Number(height) + "\" class=\"" + cls + "\"";
}

std::string Text(int64_t x, int64_t y, const std::string& cls, const std::string& text) {
  std::string element = "<text x=\"" + Number(x) + "\" y=\"" + Number(y) + "\"";
  if (!cls.empty()) element += " class=\"" + cls + "\"";
  return element + ">" + Escape(text) + "</text>";
}

// The zigzag that marks where a track's walk stopped, at |x|, |y|.
std::string CutMark(int64_t x, int64_t y) {
  return "<path d=\"M" + Number(x) + " " + Number(y) + "l3 2-3 3 3 3-3 3\" class=\"d88-cut\"/>";
}

// The classes of a sector of |conditions|: each style it shows.
std::string Classes(unsigned conditions) {
  if (conditions == 0) return "d88-ok";
  std::string classes;
  for (const Style& style : kStyles) {
    if ((conditions & style.conditions) == 0) continue;
    if (!classes.empty()) classes += ' ';
    classes += std::string("d88-") + style.name;
  }
  return classes;
}

// The data- attributes of the cell of sector |index| (from 1) of |disk|'s
// |track|, whose header is |h|.
std::string CellData(int disk, int track, int index, const SectorHeader& h) {
  return " data-disk=\"" + Number(disk) + "\" data-track=\"" + Number(track) + "\" data-index=\"" +
         Number(index) + "\" data-c=\"" + Number(h.cylinder) + "\" data-h=\"" + Number(h.head) +
         "\" data-r=\"" + Number(h.record) + "\" data-n=\"" + Number(h.sizeCode) + "\"";
}

std::string Status(int status) {
  if (status == d88::kStatusNormal) return Tr("status normal");
  const std::string words = StatusWords(status);
  char code[8];
  std::snprintf(code, sizeof(code), "0x%02x", status);
  // The report's words for the byte, in this run's language where the
  // report marks them.
  // Translators: {1} is what the status byte means, {2} the byte, 0xNN.
  return words == code ? Tr("status {1}", {words})
                       : Tr("status {1} ({2})", {Tr(words.c_str()), code});
}

// Between the parts of a list of words, and between the clauses of a
// title.
std::string Comma() {
  // Translators: between the parts of a list, as in "3 sound, 1 short".
  return Tr(", ");
}
std::string Semicolon() {
  // Translators: between the clauses of a sector's title, as in "status
  // normal; data shorter than 128 << N".
  return Tr("; ");
}

// Counts of each style, the sound ones and those listed before, in
// words: "3 sound, 1 status error, 2 listed before".
std::string CountWords(const int* counts) {
  std::string text = Tr("{1} sound", {Number(counts[kSound])});
  for (int k = 0; k < kPictureStyles; ++k) {
    if (counts[k] > 0) text += Comma() + Tr(kStyles[k].counted, {Number(counts[k])});
  }
  if (counts[kListedBefore] > 0) {
    text += Comma() + Tr("{1} listed before", {Number(counts[kListedBefore])});
  }
  return text;
}

// Positions |first| to |first| + |count| - 1 in words: "sector 3",
// "sectors 3-9".
std::string Positions(int first, int count) {
  return count == 1 ? Tr("sector {1}", {Number(first)})
                    : Tr("sectors {1}-{2}", {Number(first), Number(first + count - 1)});
}

// "1 sector", "18 sectors".
std::string SectorsWord(int count) {
  return count == 1 ? std::string(Tr("1 sector")) : Tr("{1} sectors", {Number(count)});
}

}  // namespace

void SvgWriter::Write(const std::string& text) {
  written_ += static_cast<int64_t>(text.size());
  out_.Write(text);
}

int64_t SvgWriter::BlockTop(int disk) const {
  return disk >= 0 && static_cast<size_t>(disk) < blockTops_.size() ? blockTops_[disk] : kTop;
}

int64_t SvgWriter::RowTop(int track) const { return rowTop_[track / sides_]; }

int64_t SvgWriter::SideX(int track) const {
  return sides_ == 2 && track % 2 == 1 ? 8 + kSideWidth + kSideGap : 8;
}

void SvgWriter::File(const FileFacts& file) {
  file_ = file;
  file_.tables = nullptr;
  tables_.assign(static_cast<size_t>(std::max(file.diskCount, 0)), TableFacts{});
  for (size_t d = 0; d < tables_.size(); ++d) {
    if (file.tables != nullptr) {
      tables_[d] = file.tables[d];
    } else {
      // Without the tables, room for every track.
      tables_[d].readable = true;
      tables_[d].present.set();
    }
  }
}

void SvgWriter::Head() {
  headWritten_ = true;
  // The blocks of the disks shown, one after the other.
  blockTops_.assign(tables_.size(), kTop);
  int64_t height = kTop;
  for (size_t d = 0; d < tables_.size(); ++d) {
    if (options_.disk >= 0 && options_.disk != static_cast<int>(d)) continue;
    blockTops_[d] = height;
    height += BlockHeight(tables_[d]);
  }
  const bool disks = height > kTop;
  if (!disks) height = 64;
  const std::string name = FileName(file_.path);
  std::string head =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<svg xmlns=\"http://www.w3.org/2000/svg\" class=\"d88map\" width=\"" +
      Number(kWidth) + "\" height=\"" + Number(height) + "\" viewBox=\"0 0 " + Number(kWidth) +
      " " + Number(height) + "\" role=\"img\" aria-labelledby=\"d88-title\">\n";
  // A picture of no disk is the verdict that the file is no D88 image,
  // which a count of disks would contradict.
  // Translators: {1} is the file's name, {2} its size, {3} its count of disks.
  const std::string title =
      !disks ? Tr("{1}: {2} bytes", {name, Number(file_.size)})
      : file_.diskCount == 1
          ? Tr("{1}: {2} bytes, 1 disk", {name, Number(file_.size)})
          : Tr("{1}: {2} bytes, {3} disks", {name, Number(file_.size), Number(file_.diskCount)});
  head += "<title id=\"d88-title\">" + Escape(title) + "</title>\n";
  head += StyleSheet();
  head += Rect(0, 0, kWidth, height, "d88-bg") + " fill=\"#fff\"/>\n";
  head += Text(8, 22, "d88-h1", title) + "\n";
  if (!disks) {
    Write(head);
    return;
  }
  head += "<defs>\n";
  for (const Style& c : kStyles) {
    head += std::string("<pattern id=\"d88-p-") + c.name +
            "\" width=\"6\" height=\"6\" patternUnits=\"userSpaceOnUse\"><rect width=\"6\" "
            "height=\"6\" class=\"d88-bg\" fill=\"" +
            c.colour + "\"/>" + c.mark + "</pattern>\n";
  }
  head += "</defs>\n";
  // The legend: the styles in their precedence on the left, what a row
  // can show besides on the right.
  int y = 34;
  head += Rect(8, y, 11, 11, "d88-ok") + "/>" +
          Text(26, y + 9, "", Tr("sound: read whole, none of the conditions below")) + "\n";
  for (const Style& c : kStyles) {
    y += kLegendPitch;
    head += Rect(8, y, 11, 11, std::string("d88-") + c.name) + "/>" +
            Text(26, y + 9, "", Tr(c.legend)) + "\n";
  }
  const int x = 8 + kSideWidth + kSideGap;
  y = 34;
  head += Rect(x, y, 56, 11, "d88-more") + "/>" + Text(x + 28, y + 9, "d88-mt", Tr("+N more")) +
          Text(x + 64, y + 9, "", Tr("the sectors of a track past its 64th")) + "\n";
  y += kLegendPitch;
  head += Rect(x, y, 11, 11, "d88-empty") + "/>" +
          Text(x + 18, y + 9, "", Tr("empty track: sector count 0 in its first header")) + "\n";
  y += kLegendPitch;
  head += Rect(x, y, 40, 11, "d88-absent") + "/>" +
          Text(x + 48, y + 9, "",
               Tr("tracks the table does not have: entry 0 or beyond the disk size")) +
          "\n";
  y += kLegendPitch;
  head += Rect(x, y, 40, 11, "d88-sameas") + "/>" +
          Text(x + 48, y + 9, "", Tr("a track that starts where an earlier one does")) + "\n";
  y += kLegendPitch;
  head += CutMark(x + 4, y) +
          Text(x + 18, y + 9, "", Tr("the walk of the track stopped early, and why")) + "\n";
  y += kLegendPitch;
  head += Text(x, y + 9, "d88-words", Tr("N sectors, K sound")) +
          Text(x + 112, y + 9, "", Tr("a track in words: the picture has reached its size limit")) +
          "\n";
  y = 34 + 8 * kLegendPitch + 9;
  head += Text(8, y, "d88-dim",
               Tr("Each row is a cylinder, head 0's track on the left and head 1's on the right (a "
                  "track, on a one-sided disk), with the index, C and H of most of its sectors; "
                  "each cell is a sector in stored order, drawn as the first of its conditions "
                  "above.")) +
          "\n" +
          Text(8, y + 14, "d88-dim",
               Tr("Each cell's title gives its position, C/H/R/N, data size and file offset, "
                  "status and every condition; a run of tracks the table does not have is one "
                  "thin row.")) +
          "\n";
  Write(head);
}

void SvgWriter::HeadOnce() {
  if (!headWritten_) Head();
}

void SvgWriter::NotD88(const FileFacts& file, const NotD88Facts& why) {
  File(file);
  tables_.clear();
  Head();
  Write(Text(8, 44, "", Tr("does not look like a D88 image: {1}", {NotD88Text(why)})) + "\n");
}

void SvgWriter::PlaceRows(int disk) {
  sides_ = Sides(tables_[disk]);
  LayRows(tables_[disk], rowTop_);
  const int64_t top = BlockTop(disk) + kRowsTop;
  for (int64_t& y : rowTop_) y += top;
}

void SvgWriter::Disk(const DiskFacts& disk) {
  HeadOnce();
  disk_ = disk.index;
  PlaceRows(disk.index);
  absentEntries_.reset();
  diskWarnings_ = 0;
  layout_.clear();
  const int64_t top = BlockTop(disk.index);
  char code[8];
  std::snprintf(code, sizeof(code), "0x%02x", disk.mediaType);
  // The report's label, "2DD" or "unknown", in this run's language where
  // the report marks it.
  const std::string media = std::string(Tr(MediaLabel(disk.mediaType))) + " (" + code + ")";
  std::snprintf(code, sizeof(code), "0x%02x", disk.writeProtect);
  // Translators: the write protection of a disk: "protect no" or "protect
  // protected (0x10)".
  const std::string protect =
      disk.writeProtect != 0 ? Tr("protected ({1})", {code}) : std::string(Tr("no"));
  std::string block = "<g id=\"d" + Number(disk.index) + "\">\n";
  block += Rect(4, top + 2, kWidth - 8, 2, "d88-bg") + " fill=\"#888\"/>\n";
  block +=
      Text(8, top + 18, "d88-h2",
           Tr("disk {1}: \"{2}\"", {Number(disk.index), ShowName(disk.name, disk.nameLength)})) +
      "\n";
  const std::string present = disk.tracksPresent == 1
                                  ? std::string(Tr("1 track present"))
                                  : Tr("{1} tracks present", {Number(disk.tracksPresent)});
  // Translators: {1} is the media type, {2} the write protection, {3} the
  // size field, {4} the disk's offset in the file, {5} its count of tracks.
  block += Text(8, top + 33, "",
                Tr("media {1}, protect {2}, size field {3}, at offset {4}, {5}",
                   {media, protect, Number(disk.sizeField), Hex(disk.offset), present})) +
           "\n";
  if (sides_ == 2) {
    block += Text(8, top + 63, "d88-dim", Tr("head 0: even tracks")) +
             Text(8 + kSideWidth + kSideGap, top + 63, "d88-dim", Tr("head 1: odd tracks")) + "\n";
  } else {
    block += Text(8, top + 63, "d88-dim", Tr("one side: a row per track")) + "\n";
  }
  Write(block);
}

void SvgWriter::TracksPresent(int, int) {}

void SvgWriter::Classify(const SectorHeader* s, int n) {
  cells_.clear();
  std::fill(std::begin(counts_), std::end(counts_), 0);
  std::fill(std::begin(restCounts_), std::end(restCounts_), 0);
  for (int k = 0; k < n; ++k) {
    const SectorFacts f = track_.facts != nullptr ? track_.facts[k] : SectorFacts{0, 0, false};
    int* counts = k < kMaxDrawnSectors ? counts_ : restCounts_;
    if (f.elsewhere) {
      ++counts[kListedBefore];
    } else {
      if (f.conditions == 0) ++counts[kSound];
      for (int b = 0; b < kPictureStyles; ++b) {
        if ((f.conditions & kStyles[b].conditions) != 0) ++counts[b];
      }
    }
    if (k < kMaxDrawnSectors) cells_.push_back({s[k], f});
  }
  // counts_ holds every sector of the track.
  for (int b = 0; b <= kListedBefore; ++b) counts_[b] += restCounts_[b];
  // The cells of a track fit their side: narrower where there are many.
  const int drawn = std::max(1, static_cast<int>(cells_.size()));
  pitch_ = std::min(kCellPitch, std::max(kCellGap + 1, CellArea(sides_) / drawn));
}

void SvgWriter::Track(const TrackFacts& track) {
  if (track.state == TrackState::kAbsent) {
    if (absentLast_ >= 0 && absentLast_ + 1 != track.track) FlushAbsent();
    if (absentFirst_ < 0) absentFirst_ = track.track;
    absentLast_ = track.track;
    absentEntries_[track.track] = track.entry != 0;
    return;
  }
  FlushAbsent();
  track_ = track;
  runs_.assign(track.earlier, track.earlier + track.earlierRuns);
  if (!runs_.empty()) ListedLegend();
  first_ = track.count > 0 ? track.sectors[0] : SectorHeader{};
  // Where the walk stopped before the track's end: the listing's bound,
  // the end of the file ahead of the count the last header gives, or no
  // header at all.
  stop_.clear();
  const int n = track.count;
  if (track.moreSectors) {
    stop_ = Tr("stops: more than {1} headers", {Number(kMaxListedSectors)});
  } else if (n == 0) {
    stop_ = track.offset < 0 ? Tr("no sector: the track starts before the file")
                             : Tr("no sector: the file ends before its first header");
  } else if (track.state == TrackState::kListed && n < track.sectors[n - 1].sectorCount) {
    // Translators: {1} sectors of the {2} that the last header counts.
    stop_ = Tr("file ends: {1} of {2} sectors there",
               {Number(n), Number(track.sectors[n - 1].sectorCount)});
  }
  Classify(track.sectors, track.state == TrackState::kListed ? track.count : 0);
  // The scan's, valid during this call only.
  track_.sectors = nullptr;
  track_.earlier = nullptr;
  track_.facts = nullptr;
  DrawTrack();
}

void SvgWriter::ListedLegend() {
  if (listedLegend_) return;
  listedLegend_ = true;
  // Within the legend's share of the bound whatever the catalogue says.
  std::string words = Escape(Tr(kListedWords));
  if (words.size() > kMaxListedWordsBytes) words = kListedWords;
  Write(kListedLegend + words + kListedLegendEnd);
}

std::string SvgWriter::ListedAt(const EarlierRun& run) const {
  return run.disk != track_.disk ? Tr("disk {1}, track {2}", {Number(run.disk), Number(run.track)})
                                 : Tr("track {1}", {Number(run.track)});
}

void SvgWriter::Warn(const Warning& w) {
  if (w.kind == Anomaly::kHeaderUnreadable) {
    HeadOnce();
    const int64_t top = BlockTop(w.disk);
    Write("<g id=\"d" + Number(w.disk) + "\">" +
          Text(8, top + 20, "d88-h2", Tr("disk {1}: its header cannot be read", {Number(w.disk)})) +
          "</g>\n");
    return;
  }
  if (w.disk == disk_) ++diskWarnings_;
}

void SvgWriter::MoreLikeIt(const Warning& place, int64_t more) {
  if (place.disk == disk_) diskWarnings_ += more;
}

std::string SvgWriter::Label(int track) const {
  // The index right-aligned in three places of a monospace font.
  std::string label = Number(track);
  const int64_t x =
      SideX(track) + 4 + kLabelChar * std::max<int64_t>(0, 3 - static_cast<int64_t>(label.size()));
  if (track_.count > 0) label += " C" + Number(track_.layoutC) + " H" + Number(track_.layoutH);
  return Text(x, RowTop(track) + kBaseline, "d88-id", label);
}

std::string SvgWriter::CellTitle(size_t k) const {
  const Cell& cell = cells_[k];
  const SectorHeader& h = cell.header;
  const unsigned c = cell.facts.conditions;
  // Translators: {1} is the track, {2} the sector's position in it, {3} its
  // C/H/R/N, {4} its size of data, {5} the data's offset in the file and {6}
  // its status.
  std::string title = Tr("track {1}, sector {2}: {3}, {4} bytes at {5}, {6}",
                         {Number(track_.track), Number(static_cast<int64_t>(k) + 1), SectorId(h),
                          Number(h.dataSize), Hex(h.dataOffset), Status(h.status)});
  const std::string semicolon = Semicolon();
  if ((c & kConditionDeleted) != 0) {
    char mark[8];
    std::snprintf(mark, sizeof(mark), "0x%02x", h.deleted);
    title += semicolon + Tr("deleted-data mark {1}", {mark});
  }
  if ((c & kConditionShort) != 0) title += semicolon + Tr("data shorter than 128 << N");
  if ((c & kConditionPastFile) != 0) {
    // Translators: {1} bytes of the {2} of its data are in the file.
    title += semicolon +
             Tr("the file ends inside its data: {1} of {2} bytes there",
                {Number(std::max<int64_t>(file_.size - h.dataOffset, 0)), Number(h.dataSize)});
  }
  if ((c & kConditionSameId) != 0) {
    title += semicolon + Tr("the same C/H/R/N as sector {1}, which reads find first",
                            {Number(cell.facts.firstSame)});
  }
  if ((c & kConditionOutside) != 0) {
    title +=
        semicolon + Tr("outside the track's C{1} H{2} N{3}",
                       {Number(track_.layoutC), Number(track_.layoutH), Number(track_.layoutN)});
  }
  if ((c & kConditionLong) != 0) title += semicolon + Tr("data longer than 128 << N");
  if ((c & kConditionCountDiffers) != 0) {
    title += semicolon + Tr("sector count {1}, not {2} as in the first header",
                            {Number(h.sectorCount), Number(first_.sectorCount)});
  }
  if ((c & kConditionPastDisk) != 0) title += semicolon + Tr("data past the end of the disk");
  return title;
}

std::string SvgWriter::CellsRow() const {
  const int64_t top = RowTop(track_.track);
  const int64_t x0 = CellsX(track_.track);
  std::string row;
  size_t run = 0;  // the first of runs_ not yet drawn
  for (size_t k = 0; k < cells_.size(); ++k) {
    const Cell& cell = cells_[k];
    const int64_t x = x0 + static_cast<int64_t>(k) * pitch_;
    if (cell.facts.elsewhere) {
      // One span for the drawn cells of the run, which begins here: their
      // headers and conditions are drawn where they were listed.
      while (runs_[run].first + runs_[run].count - 1 <= static_cast<int>(k)) ++run;
      const EarlierRun& r = runs_[run++];
      const int64_t cells =
          std::min<int64_t>(r.first - 1 + r.count, static_cast<int64_t>(cells_.size())) -
          static_cast<int64_t>(k);
      row += Rect(x, top + 1, cells * pitch_ - kCellGap, kCellHeight, "d88-listed") + "><title>" +
             Escape(Tr("track {1}, {2}: already listed from {3}",
                       {Number(track_.track), Positions(r.first, r.count), ListedAt(r)})) +
             "</title></rect>";
      k += static_cast<size_t>(cells) - 1;
      continue;
    }
    row += Rect(x, top + 1, pitch_ - kCellGap, kCellHeight, Classes(cell.facts.conditions)) +
           CellData(track_.disk, track_.track, static_cast<int>(k) + 1, cell.header) + "><title>" +
           Escape(CellTitle(k)) + "</title></rect>";
  }
  int64_t end = x0 + static_cast<int64_t>(cells_.size()) * pitch_;
  const int rest = track_.count - static_cast<int>(cells_.size());
  if (rest > 0) {
    // Translators: {1} sectors at positions {2} to {3}, {4} their counts.
    std::string title = Tr("{1} more sectors, positions {2} to {3}: {4}",
                           {Number(rest), Number(kMaxDrawnSectors + 1), Number(track_.count),
                            CountWords(restCounts_)});
    // The runs listed before that begin among them, the first few by name.
    int told = 0, untold = 0;
    for (const EarlierRun& r : runs_) {
      if (r.first <= kMaxDrawnSectors) continue;
      if (told == kWarningsPerKind) {
        ++untold;
        continue;
      }
      title += Semicolon() +
               Tr("{1} already listed from {2}", {Positions(r.first, r.count), ListedAt(r)});
      ++told;
    }
    if (untold > 0) title += Semicolon() + Tr("{1} more runs listed before", {Number(untold)});
    row += Rect(end, top + 1, kMoreWidth, kCellHeight, "d88-more") + " data-disk=\"" +
           Number(track_.disk) + "\" data-track=\"" + Number(track_.track) + "\" data-more=\"" +
           Number(rest) + "\"><title>" + Escape(title) + "</title></rect>" +
           Text(end + kMoreWidth / 2, top + kBaseline, "d88-mt", Tr("+{1} more", {Number(rest)}));
    end += kMoreWidth + kCellGap;
  }
  if (!stop_.empty()) row += CutMark(end + 2, top + 1) + Text(end + 12, top + kBaseline, "", stop_);
  return row;
}

std::string SvgWriter::WordsRow() const {
  const std::string comma = Comma();
  std::string words =
      SectorsWord(track_.count) + comma + Tr("{1} sound", {Number(counts_[kSound])});
  if (counts_[kListedBefore] > 0) {
    words += comma + Tr("{1} listed before", {Number(counts_[kListedBefore])});
  }
  if (!stop_.empty()) words += comma + Tr("stops early");
  return words;
}

void SvgWriter::Row(const std::string& group, const std::string& drawn, const std::string& words) {
  const std::string end = "</g>\n";
  if (!words_ &&
      written_ + static_cast<int64_t>(group.size() + drawn.size() + end.size()) <= kSvgCellBytes) {
    Write(group + drawn + end);
    return;
  }
  words_ = true;
  // Every part of a row in words is a number or a fixed word, so that it
  // stays within its share of the bound in each language; this holds it
  // there whatever the scan hands on or the catalogue says, with the
  // group, which the page finds the row by, kept.
  const std::string row = group + words + end;
  Write(static_cast<int64_t>(row.size()) <= kMaxWordsRowBytes ? row : group + end);
}

void SvgWriter::DrawTrack() {
  const int t = track_.track;
  const int64_t top = RowTop(t);
  const int64_t x = CellsX(t);
  // A bar that stands for a track's cells: as wide as the cells drawn, and
  // wide enough for a few words.
  const int64_t bar =
      std::min<int64_t>(
          CellArea(sides_),
          int64_t{std::max(10, std::min(track_.count, kMaxDrawnSectors))} * kCellPitch) -
      kCellGap;
  std::string drawn;
  std::string words;
  if (track_.sameAs >= 0) {
    drawn = Rect(x, top + 1, bar, kCellHeight, "d88-sameas") + "/>" +
            Text(x + 4, top + kBaseline, "",
                 Tr("same headers as track {1}, which starts there too", {Number(track_.sameAs)}));
    words = Tr("same headers as track {1}", {Number(track_.sameAs)});
  } else if (track_.state == TrackState::kEmpty) {
    // Reads find the track empty, whether or not its header was listed
    // before: that is told here, and the header where it was listed.
    const std::string at = runs_.empty() ? "" : ListedAt(runs_[0]);
    // Translators: {1} is the track, {2} its first header's C/H/R/N, {3} its
    // size of data, {4} the data's offset in the file and {5} its status.
    const std::string title =
        runs_.empty()
            ? Tr("track {1}, sector 1: {2}, sector count 0, {3} bytes at {4}, {5}",
                 {Number(t), SectorId(first_), Number(first_.dataSize), Hex(first_.dataOffset),
                  Status(first_.status)})
            : Tr("track {1}, sector 1: sector count 0, already listed from {2}", {Number(t), at});
    drawn =
        Rect(x, top + 1, kCellPitch - kCellGap, kCellHeight, "d88-empty") +
        CellData(track_.disk, t, 1, first_) + "><title>" + Escape(title) + "</title></rect>" +
        Text(x + kCellPitch + 4, top + kBaseline, "",
             runs_.empty()
                 ? std::string(Tr("empty: sector count 0 in its first header"))
                 : Tr("empty: sector count 0 in its first header, already listed from {1}", {at}));
    words = runs_.empty() ? std::string(Tr("empty: sector count 0"))
                          : Tr("empty: sector count 0, already listed from {1}", {at});
  } else if (!runs_.empty() && track_.listed == 0) {
    // Every header was listed before, in one run: the row points there.
    const std::string count = SectorsWord(track_.count);
    // Translators: {1} is the count of sectors, "5 sectors", {2} the track
    // where they were listed.
    const std::string all = Tr("{1}, all already listed from {2}", {count, ListedAt(runs_[0])});
    drawn = Rect(x, top + 1, bar, kCellHeight, "d88-listed") + "><title>" +
            Escape(Tr("track {1}: {2}", {Number(t), all})) + "</title></rect>" +
            Text(x + 4, top + kBaseline, "", all);
    if (!stop_.empty()) {
      drawn += CutMark(x + bar + 4, top + 1) + Text(x + bar + 14, top + kBaseline, "", stop_);
    }
    // Without "already", so that 1,024 sectors of disk 63's track 163 stay
    // within a row's share of the bound.
    words = Tr("{1}, all listed from {2}", {count, ListedAt(runs_[0])});
    if (!stop_.empty()) words += Comma() + Tr("stops early");
  } else if (track_.count == 0) {
    drawn = CutMark(x, top + 1) + Text(x + 10, top + kBaseline, "", stop_);
    words = stop_;
  } else {
    drawn = CellsRow();
    words = WordsRow();
  }
  const std::string group = "<g id=\"d" + Number(track_.disk) + "-t" + Number(t) +
                            "\" data-disk=\"" + Number(track_.disk) + "\" data-track=\"" +
                            Number(t) + "\">";
  Row(group, Label(t) + drawn, Text(x, top + kBaseline, "d88-words", words));
}

void SvgWriter::AbsentGroup(int first, int last, bool side) {
  const int64_t top = RowTop(first);
  bool entries = false;
  for (int t = first; t <= last; ++t) entries = entries || absentEntries_[t];
  // In words, without the cylinders and entries, within a row's share of
  // the bound.
  const std::string brief = first == last ? Tr("track {1}", {Number(first)})
                                          : Tr("tracks {1} to {2}", {Number(first), Number(last)});
  std::string tracks = brief;
  if (!side && sides_ == 2) {
    // Translators: {1} is "tracks 4 to 9", {2} and {3} their cylinders.
    tracks = Tr("{1} (cylinders {2} to {3})", {brief, Number(first / 2), Number(last / 2)});
  }
  const std::string words =
      entries ? Tr("{1}: absent (table entry 0 or beyond the disk size)", {tracks})
              : Tr("{1}: absent (table entry 0)", {tracks});
  // The row's words are its title too, so that a list of the picture's
  // words has them once.
  const std::string group =
      "<g id=\"d" + Number(disk_) + "-absent" + Number(first) + "\" class=\"d88-absent\">";
  const int64_t x = side ? CellsX(first) : 4;
  const int64_t width = side ? kAbsentSideWidth : kWidth - 8;
  const int64_t textX = side ? x + kAbsentSideWidth + 6 : CellsX(0);
  const std::string text = Text(textX, top + kBaseline, "d88-dim", words);
  Row(group,
      Rect(x, top + 1, width, kCellHeight, "d88-absent") + "><title>" + Escape(words) +
          "</title></rect>" + text,
      Text(textX, top + kBaseline, "d88-dim", Tr("{1}: absent", {brief})));
}

void SvgWriter::FlushAbsent() {
  if (absentFirst_ < 0) return;
  int first = absentFirst_;
  int last = absentLast_;
  absentFirst_ = absentLast_ = -1;
  const std::bitset<d88::kMaxTracks>& present = tables_[disk_].present;
  int lastPresent = -1;
  for (int t = 0; t < d88::kMaxTracks; ++t) {
    if (present[t]) lastPresent = t;
  }
  // Head 1 of a cylinder whose head 0 the table has.
  if (sides_ == 2 && first % 2 == 1) AbsentGroup(first, first, true), ++first;
  // None after the last track of the table.
  if (first > last || first > lastPresent) return;
  // Head 0 of a cylinder whose head 1 the table has.
  if (sides_ == 2 && last % 2 == 0) AbsentGroup(last, last, true), --last;
  if (first <= last) AbsentGroup(first, last, false);
}

void SvgWriter::Layout(const LayoutFacts& layout) {
  FlushAbsent();
  layout_ = DescribeLayout(layout);
}

void SvgWriter::EndDisk(int disk) {
  FlushAbsent();
  const std::string layout = layout_.empty() ? std::string(Tr("no sectors")) : layout_;
  // Translators: {1} is the disk's layout, "40 cylinders x 2 heads, ...",
  // {2} its count of warnings.
  const std::string line = diskWarnings_ == 1
                               ? Tr("layout: {1}; 1 warning", {layout})
                               : Tr("layout: {1}; {2} warnings", {layout, Number(diskWarnings_)});
  Write(Text(8, BlockTop(disk) + 48, "", line) + "\n</g>\n");
  disk_ = -1;
}

void SvgWriter::End() {
  HeadOnce();
  Write("</svg>\n");
  out_.Flush();
}

}  // namespace inspector
