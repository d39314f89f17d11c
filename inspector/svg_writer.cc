#include "inspector/svg_writer.h"

#include <algorithm>

#include "inspector/disk_report.h"

namespace inspector {

using d88::SectorHeader;

namespace {

// The geometry, in whole pixels: a legend on top, then one block per disk
// of a fixed height, with a row for every track index.
constexpr int kWidth = 1320;
constexpr int kTop = 200;       // the title and the legend
constexpr int kLabelX = 8;      // a row's track index, C and H
constexpr int kCellsX = 108;    // the first cell
constexpr int kCellPitch = 14;  // from one cell to the next
constexpr int kCellSize = 12;   // a cell's width and height
constexpr int kMoreX = kCellsX + kMaxDrawnSectors * kCellPitch;
constexpr int kMoreWidth = 60;  // the cell that counts the rest
constexpr int kBaseline = 10;   // from a row's top to its text's baseline
constexpr int kRowPitch = 14;
constexpr int kRowsTop = 58;  // from a block's top to its first row
constexpr int kDiskHeight = kRowsTop + d88::kMaxTracks * kRowPitch + 18;

static_assert(kSvgCellBytes +
                      d88::kMaxDisks * (kMaxDiskLineBytes + d88::kMaxTracks * kMaxWordsRowBytes) +
                      kMaxListedLegendBytes + 64 <=
                  kMaxSvgBytes,
              "the rows in words of 64 disks fit below the bound");

// The slots of a track's counts after those of the conditions.
constexpr int kSound = kConditionKinds;
constexpr int kListedBefore = kConditionKinds + 1;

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

// The last part of |path|, after its last / or \, as UTF-8: the picture
// names the file alone, the same wherever it was run.
std::string FileName(const char* path) {
  const char* name = path;
  for (const char* p = path; *p != '\0'; ++p) {
    if (*p == '/' || *p == '\\') name = p + 1;
  }
  return ShowPath(name);
}

// The class of each condition, in the order of their precedence: a cell
// of several conditions is drawn as the first of them.
struct ConditionStyle {
  unsigned bit;
  const char* name;    // class d88-NAME, pattern d88-p-NAME
  const char* colour;  // the pattern's ground
  const char* mark;    // the pattern's mark, 6 by 6
  const char* legend;  // the condition in words
};

const ConditionStyle kConditions[kConditionKinds] = {
    {kConditionStatus, "status", "#e45756",
     "<path d=\"M0 0L6 6M6 0L0 6\" stroke=\"#000\" stroke-width=\"1\"/>",
     "status error: ID CRC error, data CRC error, no address mark, no data mark, or another "
     "byte"},
    {kConditionShort, "short", "#f58518", "<path d=\"M0 3H6\" stroke=\"#000\" stroke-width=\"1\"/>",
     "data shorter than its size code (128 << N), or cut off by the end of the file"},
    {kConditionSameId, "dup", "#eeca3b", "<path d=\"M3 0V6\" stroke=\"#000\" stroke-width=\"1\"/>",
     "duplicate ID: the C/H/R/N of an earlier sector of the track, which reads find first"},
    {kConditionDeleted, "deleted", "#4c78a8",
     "<path d=\"M0 6L6 0\" stroke=\"#fff\" stroke-width=\"1.5\"/>",
     "deleted-data mark, or the status deleted data"},
    {kConditionOutside, "outside", "#b279a2", "<circle cx=\"3\" cy=\"3\" r=\"1.5\" fill=\"#000\"/>",
     "ID outside the track's layout: a C, H or N other than most of its sectors have"},
    {kConditionOther, "other", "#bab0ac",
     "<path d=\"M0 0L6 6\" stroke=\"#000\" stroke-width=\"1\"/>",
     "other warning: data longer than 128 << N, a sector count unlike the first header's, or "
     "data past the end of the disk"},
};

const char kStyle[] =
    "<style>\n"
    ".d88map text{font-family:sans-serif;font-size:10px;fill:#222}\n"
    ".d88map .d88-h1{font-size:15px;font-weight:bold}\n"
    ".d88map .d88-h2{font-size:13px;font-weight:bold}\n"
    ".d88map .d88-id{font-family:monospace}\n"
    ".d88map .d88-mt{font-size:9px;text-anchor:middle}\n"
    ".d88map .d88-words{font-style:italic}\n"
    ".d88map .d88-dim{fill:#555}\n"
    ".d88map rect{stroke:#333;stroke-width:0.5}\n"
    ".d88map .d88-bg{stroke:none}\n"
    ".d88map .d88-ok{fill:#8fd18f}\n"
    // Later rules win: the conditions from the last in precedence to the
    // first.
    ".d88map .d88-other{fill:url(#d88-p-other)}\n"
    ".d88map .d88-outside{fill:url(#d88-p-outside)}\n"
    ".d88map .d88-deleted{fill:url(#d88-p-deleted)}\n"
    ".d88map .d88-dup{fill:url(#d88-p-dup)}\n"
    ".d88map .d88-short{fill:url(#d88-p-short)}\n"
    ".d88map .d88-status{fill:url(#d88-p-status)}\n"
    ".d88map .d88-more{fill:#fff}\n"
    ".d88map .d88-empty{fill:#fff;stroke-dasharray:2 2}\n"
    ".d88map .d88-sameas{fill:#fff;stroke-dasharray:4 2}\n"
    ".d88map .d88-absent{fill:#eee;stroke:none}\n"
    ".d88map .d88-cut{fill:none;stroke:#c00;stroke-width:2}\n"
    "</style>\n";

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
    "<rect x=\"700\" y=\"146\" width=\"40\" height=\"12\" class=\"d88-listed\"/><text x=\"748\" "
    "y=\"156\">headers already listed at an earlier track or disk, whose cells show them</text>\n";
static_assert(sizeof(kListedLegend) <= kMaxListedLegendBytes, "the legend fits its share");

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
  return "<path d=\"M" + Number(x) + " " + Number(y) + "l3 3-3 3 3 3-3 3\" class=\"d88-cut\"/>";
}

// The classes of a sector of |conditions|.
std::string Classes(unsigned conditions) {
  if (conditions == 0) return "d88-ok";
  std::string classes;
  for (const ConditionStyle& c : kConditions) {
    if ((conditions & c.bit) == 0) continue;
    if (!classes.empty()) classes += ' ';
    classes += std::string("d88-") + c.name;
  }
  return classes;
}

std::string Status(int status) {
  if (status == d88::kStatusNormal) return "status normal";
  const std::string words = StatusWords(status);
  char code[8];
  std::snprintf(code, sizeof(code), "0x%02x", status);
  return words == code ? "status " + words : "status " + words + " (" + code + ")";
}

// Counts of each condition, the sound ones and those listed before, in
// words: "3 sound, 1 status error, 2 listed before".
std::string CountWords(const int* counts) {
  static const char* const kWords[kConditionKinds] = {
      "status error", "short", "duplicate ID", "deleted", "outside the layout", "other warning"};
  std::string text = Number(counts[kSound]) + " sound";
  for (int k = 0; k < kConditionKinds; ++k) {
    if (counts[k] > 0) text += ", " + Number(counts[k]) + " " + kWords[k];
  }
  if (counts[kListedBefore] > 0) text += ", " + Number(counts[kListedBefore]) + " listed before";
  return text;
}

// Positions |first| to |first| + |count| - 1 in words: "sector 3",
// "sectors 3-9".
std::string Positions(int first, int count) {
  return count == 1 ? "sector " + Number(first)
                    : "sectors " + Number(first) + "-" + Number(first + count - 1);
}

// The width of one bar that stands for a track's |count| cells: as wide
// as the cells drawn, and wide enough for a few words.
int64_t BarWidth(int count) {
  return int64_t{std::max(10, std::min(count, kMaxDrawnSectors))} * kCellPitch -
         (kCellPitch - kCellSize);
}

// "1 sector, ", "18 sectors, ".
std::string SectorsWord(int count) {
  return Number(count) + (count == 1 ? " sector, " : " sectors, ");
}

}  // namespace

void SvgWriter::Write(const std::string& text) {
  written_ += static_cast<int64_t>(text.size());
  out_.Write(text);
}

int64_t SvgWriter::BlockTop(int disk) const {
  const int slot = options_.disk >= 0 ? 0 : disk;
  return kTop + slot * int64_t{kDiskHeight};
}

int64_t SvgWriter::RowTop(int track) const {
  return BlockTop(disk_) + kRowsTop + track * int64_t{kRowPitch};
}

void SvgWriter::File(const FileFacts& file) { file_ = file; }

void SvgWriter::Head(int disks) {
  headWritten_ = true;
  const int64_t height = disks > 0 ? kTop + disks * int64_t{kDiskHeight} : 64;
  const std::string name = FileName(file_.path);
  std::string head =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<svg xmlns=\"http://www.w3.org/2000/svg\" class=\"d88map\" width=\"" +
      Number(kWidth) + "\" height=\"" + Number(height) + "\" viewBox=\"0 0 " + Number(kWidth) +
      " " + Number(height) + "\" role=\"img\" aria-labelledby=\"d88-title\">\n";
  const std::string title = name + ": " + Number(file_.size) + " bytes, " +
                            Number(file_.diskCount) + (file_.diskCount == 1 ? " disk" : " disks");
  head += "<title id=\"d88-title\">" + Escape(title) + "</title>\n";
  head += kStyle;
  head += Rect(0, 0, kWidth, height, "d88-bg") + " fill=\"#fff\"/>\n";
  head += Text(8, 22, "d88-h1", title) + "\n";
  if (disks == 0) {
    Write(head);
    return;
  }
  head += "<defs>\n";
  for (const ConditionStyle& c : kConditions) {
    head += std::string("<pattern id=\"d88-p-") + c.name +
            "\" width=\"6\" height=\"6\" patternUnits=\"userSpaceOnUse\"><rect width=\"6\" "
            "height=\"6\" class=\"d88-bg\" fill=\"" +
            c.colour + "\"/>" + c.mark + "</pattern>\n";
  }
  head += "</defs>\n";
  // The legend: the conditions in their precedence on the left, what a
  // row can show besides on the right.
  int y = 38;
  head += Rect(8, y, kCellSize, kCellSize, "d88-ok") + "/>" +
          Text(26, y + kBaseline, "", "sound: read whole, none of the conditions below") + "\n";
  for (const ConditionStyle& c : kConditions) {
    y += 18;
    head += Rect(8, y, kCellSize, kCellSize, std::string("d88-") + c.name) + "/>" +
            Text(26, y + kBaseline, "", c.legend) + "\n";
  }
  const int x = 700;
  y = 38;
  head += Rect(x, y, 44, kCellSize, "d88-more") + "/>" + Text(x + 22, y + 9, "d88-mt", "+N more") +
          Text(x + 48, y + kBaseline, "", "the sectors of a track past its 64th") + "\n";
  y += 18;
  head += Rect(x, y, kCellSize, kCellSize, "d88-empty") + "/>" +
          Text(x + 18, y + kBaseline, "", "empty track: sector count 0 in its first header") + "\n";
  y += 18;
  head += Rect(x, y, 40, kCellSize, "d88-absent") + "/>" +
          Text(x + 48, y + kBaseline, "", "absent tracks: table entry 0 or beyond the disk size") +
          "\n";
  y += 18;
  head += Rect(x, y, 40, kCellSize, "d88-sameas") + "/>" +
          Text(x + 48, y + kBaseline, "", "a track that starts where an earlier one does") + "\n";
  y += 18;
  head += CutMark(x + 4, y) +
          Text(x + 18, y + kBaseline, "", "the walk of the track stopped early, and why") + "\n";
  y += 18;
  head +=
      Text(x, y + kBaseline, "d88-words", "N sectors, K sound") +
      Text(x + 100, y + kBaseline, "", "a track in words: the picture has reached its size limit") +
      "\n";
  y = 38 + 7 * 18;
  head += Text(8, y + kBaseline, "d88-dim",
               "Each row is a track in index order, with its index and the C and H of most of its "
               "sectors; each cell is a sector in stored order. A sector of several conditions is "
               "drawn as the first of them above;") +
          "\n" +
          Text(8, y + kBaseline + 14, "d88-dim",
               "each cell's title gives its position, C/H/R/N, data size and file offset, status "
               "and every condition.") +
          "\n";
  Write(head);
}

void SvgWriter::HeadOnce() {
  if (!headWritten_) Head(options_.disk >= 0 ? 1 : file_.diskCount);
}

void SvgWriter::NotD88(const FileFacts& file, const NotD88Facts& why) {
  file_ = file;
  Head(0);
  Write(Text(8, 44, "", "does not look like a D88 image: " + NotD88Text(why)) + "\n");
}

void SvgWriter::Disk(const DiskFacts& disk) {
  HeadOnce();
  disk_ = disk.index;
  diskEnd_ = disk.offset + disk.sizeField;
  diskWarnings_ = 0;
  layout_.clear();
  const int64_t top = BlockTop(disk.index);
  char media[32];
  std::snprintf(media, sizeof(media), "%s (0x%02x)", MediaLabel(disk.mediaType), disk.mediaType);
  char protect[32] = "no";
  if (disk.writeProtect != 0) {
    std::snprintf(protect, sizeof(protect), "protected (0x%02x)", disk.writeProtect);
  }
  std::string block = Rect(4, top + 2, kWidth - 8, 2, "d88-bg") + " fill=\"#888\"/>\n";
  block +=
      Text(8, top + 20, "d88-h2",
           "disk " + Number(disk.index) + ": \"" + ShowName(disk.name, disk.nameLength) + "\"") +
      "\n";
  block += Text(8, top + 36, "",
                std::string("media ") + media + ", protect " + protect + ", size field " +
                    Number(disk.sizeField) + ", at offset " + Hex(disk.offset) + ", " +
                    Number(disk.tracksPresent) + " tracks present") +
           "\n";
  Write(block);
}

void SvgWriter::TracksPresent(int, int) {}

void SvgWriter::Classify(const SectorHeader* s, int n) {
  cells_.clear();
  std::fill(std::begin(counts_), std::end(counts_), 0);
  std::fill(std::begin(restCounts_), std::end(restCounts_), 0);
  layoutC_ = layoutH_ = layoutN_ = 0;
  if (n <= 0) return;
  // own_ holds the headers the track lists itself; the others were listed
  // before, with their conditions, and are drawn as such.
  const bool anyOwn = std::find(own_.begin(), own_.end(), 1) != own_.end();
  // The track's layout: the C, H and N that most of its own sectors have
  // (of all when it lists none), the first of them to occur on a tie.
  keys_.clear();
  for (int k = 0; k < n; ++k) {
    if (anyOwn && own_[k] == 0) continue;
    keys_.push_back({uint32_t{s[k].cylinder} << 16 | uint32_t{s[k].head} << 8 | s[k].sizeCode, k});
  }
  std::sort(keys_.begin(), keys_.end());
  int bestCount = 0, bestFirst = n;
  for (size_t i = 0; i < keys_.size();) {
    size_t j = i;
    while (j < keys_.size() && keys_[j].first == keys_[i].first) ++j;
    const int count = static_cast<int>(j - i);
    if (count > bestCount || (count == bestCount && keys_[i].second < bestFirst)) {
      bestCount = count;
      bestFirst = keys_[i].second;
    }
    i = j;
  }
  layoutC_ = s[bestFirst].cylinder;
  layoutH_ = s[bestFirst].head;
  layoutN_ = s[bestFirst].sizeCode;
  // The first position of each C/H/R/N, which reads find: a later sector
  // of the same ID is a duplicate, whether or not that one was listed
  // before.
  FindFirstOfEachId(s, n, &keys_, &firstOf_);
  for (int k = 0; k < n; ++k) {
    const SectorHeader& h = s[k];
    const int64_t nominal = d88::NominalDataSize(h.sizeCode);
    const int64_t dataEnd = h.dataOffset + h.dataSize;
    unsigned c = 0;
    if (h.status != d88::kStatusNormal && h.status != d88::kStatusDeletedData) {
      c |= kConditionStatus;
    }
    if (h.dataSize < nominal || dataEnd > file_.size) c |= kConditionShort;
    if (firstOf_[k] >= 0) c |= kConditionSameId;
    if (h.deleted != 0 || h.status == d88::kStatusDeletedData) c |= kConditionDeleted;
    if (h.cylinder != layoutC_ || h.head != layoutH_ || h.sizeCode != layoutN_) {
      c |= kConditionOutside;
    }
    if (h.dataSize > nominal || (k > 0 && h.sectorCount != s[0].sectorCount) ||
        (dataEnd > diskEnd_ && dataEnd <= file_.size)) {
      c |= kConditionOther;
    }
    int* counts = k < kMaxDrawnSectors ? counts_ : restCounts_;
    if (own_[k] == 0) {
      ++counts[kListedBefore];
    } else {
      if (c == 0) ++counts[kSound];
      for (int b = 0; b < kConditionKinds; ++b) {
        if ((c & kConditions[b].bit) != 0) ++counts[b];
      }
    }
    if (k < kMaxDrawnSectors) cells_.push_back({h, c, firstOf_[k] + 1, own_[k] == 0});
  }
  // counts_ holds every sector of the track.
  for (int b = 0; b <= kListedBefore; ++b) counts_[b] += restCounts_[b];
}

void SvgWriter::Track(const TrackFacts& track) {
  if (track.state == TrackState::kAbsent) {
    if (absentLast_ >= 0 && absentLast_ + 1 != track.track) FlushAbsent();
    if (absentFirst_ < 0) absentFirst_ = track.track;
    absentLast_ = track.track;
    absentEntries_ = absentEntries_ || track.entry != 0;
    return;
  }
  FlushAbsent();
  track_ = track;
  // The scan's, valid during this call only.
  track_.sectors = nullptr;
  runs_.assign(track.earlier, track.earlier + track.earlierRuns);
  track_.earlier = nullptr;
  if (!runs_.empty()) ListedLegend();
  first_ = track.count > 0 ? track.sectors[0] : SectorHeader{};
  // Where the walk stopped before the track's end: the listing's bound,
  // the end of the file ahead of the count the last header gives, or no
  // header at all.
  stop_.clear();
  const int n = track.count;
  if (track.moreSectors) {
    stop_ = "stops: more than " + Number(kMaxListedSectors) + " headers";
  } else if (n == 0) {
    stop_ = track.offset < 0 ? "no sector: the track starts before the file"
                             : "no sector: the file ends before its first header";
  } else if (track.state == TrackState::kListed && n < track.sectors[n - 1].sectorCount) {
    stop_ = "stops: the file ends, " + Number(n) + " of " +
            Number(track.sectors[n - 1].sectorCount) + " sectors there";
  }
  MarkListed(track, &own_);
  Classify(track.sectors, track.state == TrackState::kListed ? track.count : 0);
  if (track.state == TrackState::kEmpty) {
    layoutC_ = first_.cylinder;
    layoutH_ = first_.head;
  }
  DrawTrack();
}

void SvgWriter::ListedLegend() {
  if (listedLegend_) return;
  listedLegend_ = true;
  Write(kListedLegend);
}

std::string SvgWriter::ListedAt(const EarlierRun& run) const {
  const std::string track = "track " + Number(run.track);
  return run.disk != track_.disk ? "disk " + Number(run.disk) + ", " + track : track;
}

void SvgWriter::Warn(const Warning& w) {
  if (w.kind == Anomaly::kHeaderUnreadable) {
    HeadOnce();
    const int64_t top = BlockTop(w.disk);
    Write(Text(8, top + 20, "d88-h2", "disk " + Number(w.disk) + ": its header cannot be read") +
          "\n");
    return;
  }
  if (w.disk == disk_) ++diskWarnings_;
}

void SvgWriter::MoreLikeIt(const Warning& place, int64_t more) {
  if (place.disk == disk_) diskWarnings_ += more;
}

std::string SvgWriter::Label(int track) const {
  // The index right-aligned in three places of a monospace font, whose
  // characters are 0.6 em wide: 6 pixels at 10.
  std::string label = Number(track);
  const int64_t x = kLabelX + 6 * std::max<int64_t>(0, 3 - static_cast<int64_t>(label.size()));
  if (track_.count > 0) label += " C" + Number(layoutC_) + " H" + Number(layoutH_);
  return Text(x, RowTop(track) + kBaseline, "d88-id", label);
}

std::string SvgWriter::CellsRow() const {
  const int64_t top = RowTop(track_.track);
  std::string row;
  size_t run = 0;  // the first of runs_ not yet drawn
  for (size_t k = 0; k < cells_.size(); ++k) {
    const Cell& cell = cells_[k];
    const SectorHeader& h = cell.header;
    if (cell.earlier) {
      // One span for the drawn cells of the run, which begins here: their
      // headers and conditions are drawn where they were listed.
      while (runs_[run].first + runs_[run].count - 1 <= static_cast<int>(k)) ++run;
      const EarlierRun& r = runs_[run++];
      const int64_t cells =
          std::min<int64_t>(r.first - 1 + r.count, static_cast<int64_t>(cells_.size())) -
          static_cast<int64_t>(k);
      row += Rect(kCellsX + static_cast<int64_t>(k) * kCellPitch, top + 1,
                  cells * kCellPitch - (kCellPitch - kCellSize), kCellSize, "d88-listed") +
             "><title>" +
             Escape("track " + Number(track_.track) + ", " + Positions(r.first, r.count) +
                    ": already listed from " + ListedAt(r)) +
             "</title></rect>";
      k += static_cast<size_t>(cells) - 1;
      continue;
    }
    std::string title = "track " + Number(track_.track) + ", sector " +
                        Number(static_cast<int64_t>(k) + 1) + ": " + SectorId(h) + ", " +
                        Number(h.dataSize) + " bytes at " + Hex(h.dataOffset) + ", " +
                        Status(h.status);
    const unsigned c = cell.conditions;
    const int64_t nominal = d88::NominalDataSize(h.sizeCode);
    const int64_t dataEnd = h.dataOffset + h.dataSize;
    if (h.deleted != 0) {
      char mark[40];
      std::snprintf(mark, sizeof(mark), "; deleted-data mark 0x%02x", h.deleted);
      title += mark;
    }
    if (h.dataSize < nominal) title += "; data shorter than 128 << N";
    if (dataEnd > file_.size) {
      title += "; the file ends inside its data: " +
               Number(std::max<int64_t>(file_.size - h.dataOffset, 0)) + " of " +
               Number(h.dataSize) + " bytes there";
    }
    if ((c & kConditionSameId) != 0) {
      title +=
          "; the same C/H/R/N as sector " + Number(cell.firstSame) + ", which reads find first";
    }
    if ((c & kConditionOutside) != 0) {
      title += "; outside the track's C" + Number(layoutC_) + " H" + Number(layoutH_) + " N" +
               Number(layoutN_);
    }
    if (h.dataSize > nominal) title += "; data longer than 128 << N";
    if (k > 0 && h.sectorCount != first_.sectorCount) {
      title += "; sector count " + Number(h.sectorCount) + ", not " + Number(first_.sectorCount) +
               " as in the first header";
    }
    if (dataEnd > diskEnd_ && dataEnd <= file_.size) title += "; data past the end of the disk";
    row += Rect(kCellsX + static_cast<int64_t>(k) * kCellPitch, top + 1, kCellSize, kCellSize,
                Classes(c)) +
           "><title>" + Escape(title) + "</title></rect>";
  }
  int64_t end = kCellsX + static_cast<int64_t>(cells_.size()) * kCellPitch;
  const int rest = track_.count - static_cast<int>(cells_.size());
  if (rest > 0) {
    std::string title = Number(rest) + " more sectors, positions " + Number(kMaxDrawnSectors + 1) +
                        " to " + Number(track_.count) + ": " + CountWords(restCounts_);
    // The runs listed before that begin among them, the first few by name.
    int told = 0, untold = 0;
    for (const EarlierRun& r : runs_) {
      if (r.first <= kMaxDrawnSectors) continue;
      if (told == kWarningsPerKind) {
        ++untold;
        continue;
      }
      title += "; " + Positions(r.first, r.count) + " already listed from " + ListedAt(r);
      ++told;
    }
    if (untold > 0) title += "; " + Number(untold) + " more runs listed before";
    row += Rect(kMoreX, top + 1, kMoreWidth, kCellSize, "d88-more") + "><title>" + Escape(title) +
           "</title></rect>" +
           Text(kMoreX + kMoreWidth / 2, top + 10, "d88-mt", "+" + Number(rest) + " more");
    end = kMoreX + kMoreWidth + kCellPitch - kCellSize;
  }
  if (!stop_.empty()) row += CutMark(end + 2, top + 1) + Text(end + 12, top + kBaseline, "", stop_);
  return row;
}

std::string SvgWriter::WordsRow() const {
  std::string words = SectorsWord(track_.count) + Number(counts_[kSound]) + " sound";
  if (counts_[kListedBefore] > 0) words += ", " + Number(counts_[kListedBefore]) + " listed before";
  if (!stop_.empty()) words += ", stops early";
  return words;
}

void SvgWriter::Row(const std::string& drawn, const std::string& words) {
  if (!words_ && written_ + static_cast<int64_t>(drawn.size()) <= kSvgCellBytes) {
    Write(drawn);
    return;
  }
  words_ = true;
  // Every part of a row in words is a number or a fixed word, so that it
  // stays within its share of the bound; this holds it there whatever the
  // scan hands on.
  Write(static_cast<int64_t>(words.size()) <= kMaxWordsRowBytes ? words : "\n");
}

void SvgWriter::DrawTrack() {
  const int64_t top = RowTop(track_.track);
  const std::string label = Label(track_.track);
  std::string drawn;
  std::string words;
  if (track_.sameAs >= 0) {
    const int64_t width = BarWidth(track_.count);
    drawn = Rect(kCellsX, top + 1, width, kCellSize, "d88-sameas") + "/>" +
            Text(kCellsX + 4, top + kBaseline, "",
                 "same headers as track " + Number(track_.sameAs) + ", which starts there too");
    words = "same headers as track " + Number(track_.sameAs);
  } else if (track_.state == TrackState::kEmpty) {
    // Reads find the track empty, whether or not its header was listed
    // before: that is told here, and the header where it was listed.
    const std::string listed = runs_.empty() ? "" : ", already listed from " + ListedAt(runs_[0]);
    const std::string header =
        runs_.empty() ? SectorId(first_) + ", sector count 0, " + Number(first_.dataSize) +
                            " bytes at " + Hex(first_.dataOffset) + ", " + Status(first_.status)
                      : "sector count 0" + listed;
    drawn = Rect(kCellsX, top + 1, kCellSize, kCellSize, "d88-empty") + "><title>" +
            Escape("track " + Number(track_.track) + ", sector 1: " + header) + "</title></rect>" +
            Text(kCellsX + kCellPitch + 4, top + kBaseline, "",
                 "empty: sector count 0 in its first header" + listed);
    words = "empty: sector count 0" + listed;
  } else if (!runs_.empty() && track_.listed == 0) {
    // Every header was listed before, in one run: the row points there.
    const int64_t width = BarWidth(track_.count);
    const std::string count = SectorsWord(track_.count);
    const std::string all = count + "all already listed from " + ListedAt(runs_[0]);
    drawn = Rect(kCellsX, top + 1, width, kCellSize, "d88-listed") + "><title>" +
            Escape("track " + Number(track_.track) + ": " + all) + "</title></rect>" +
            Text(kCellsX + 4, top + kBaseline, "", all);
    if (!stop_.empty()) {
      drawn += CutMark(kCellsX + width + 4, top + 1) +
               Text(kCellsX + width + 14, top + kBaseline, "", stop_);
    }
    // Without "already", so that 1,024 sectors of disk 63's track 163 stay
    // within a row's share of the bound.
    words = count + "all listed from " + ListedAt(runs_[0]);
    if (!stop_.empty()) words += ", stops early";
  } else if (track_.count == 0) {
    drawn = CutMark(kCellsX, top + 1) + Text(kCellsX + 10, top + kBaseline, "", stop_);
    words = stop_;
  } else {
    drawn = CellsRow();
    words = WordsRow();
  }
  Row(label + drawn + "\n", label + Text(kCellsX, top + kBaseline, "d88-words", words) + "\n");
}

void SvgWriter::FlushAbsent() {
  if (absentFirst_ < 0) return;
  const int64_t top = RowTop(absentFirst_);
  const int rows = absentLast_ - absentFirst_ + 1;
  const std::string tracks = rows == 1
                                 ? "track " + Number(absentFirst_)
                                 : "tracks " + Number(absentFirst_) + " to " + Number(absentLast_);
  const std::string text = Text(kCellsX, top + kBaseline, "d88-dim", tracks + ": absent") + "\n";
  Row(Rect(4, top + 1, kWidth - 8 - 4, int64_t{rows} * kRowPitch - (kRowPitch - kCellSize),
           "d88-absent") +
          "><title>" + tracks +
          (absentEntries_ ? ": absent (table entry 0 or beyond the disk size)"
                          : ": absent (table entry 0)") +
          "</title></rect>" + text,
      text);
  absentFirst_ = absentLast_ = -1;
  absentEntries_ = false;
}

void SvgWriter::Layout(const LayoutFacts& layout) {
  FlushAbsent();
  layout_ = DescribeLayout(layout);
}

void SvgWriter::EndDisk(int disk) {
  FlushAbsent();
  std::string line = "layout: " + (layout_.empty() ? std::string("no sectors") : layout_) + "; " +
                     Number(diskWarnings_) + (diskWarnings_ == 1 ? " warning" : " warnings");
  if (diskWarnings_ > 0) line += " (d88info without --svg tells them)";
  Write(Text(8, BlockTop(disk) + 52, "", line) + "\n");
  disk_ = -1;
}

void SvgWriter::End() {
  HeadOnce();
  Write("</svg>\n");
  out_.Flush();
}

}  // namespace inspector
