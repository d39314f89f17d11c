#include "inspector/report_scan.h"

#include <algorithm>
#include <bitset>
#include <iterator>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace inspector {

using d88::D88Image;
using d88::SectorHeader;

namespace {

uint32_t Stored(int32_t field) { return static_cast<uint32_t>(field); }

uint32_t IdKey(const SectorHeader& s) {
  return uint32_t{s.cylinder} << 24 | uint32_t{s.head} << 16 | uint32_t{s.record} << 8 | s.sizeCode;
}

bool DoubleDensityMedia(int media) {
  return media == d88::kMedia2D || media == d88::kMedia2DD || media == d88::kMedia1D ||
         media == d88::kMedia1DD;
}

bool KnownMedia(int media) { return DoubleDensityMedia(media) || media == d88::kMedia2HD; }

// What the tracks of one disk have in common, gathered track by track.
class LayoutTally {
 public:
  void Add(int track, const SectorHeader* s, int n) {
    ++layout_.tracks;
    int64_t bytes = 0;
    for (int k = 0; k < n; ++k) {
      cylinders_.set(s[k].cylinder);
      heads_.set(s[k].head);
      if (s[k].head == 1 && headOneTrack_ < 0) headOneTrack_ = track;
      if (s[k].density == d88::kDensityDouble) {
        ++layout_.doubleDensity;
      } else if (s[k].density == d88::kDensitySingle) {
        ++layout_.singleDensity;
      } else {
        ++layout_.otherDensity;
      }
      bytes += s[k].dataSize;
    }
    if (bytes > maxBytes_) {
      maxBytes_ = bytes;
      maxTrack_ = track;
    }
    const std::pair<int, int> shape = {n, s[0].dataSize};
    auto at = std::find_if(shapes_.begin(), shapes_.end(),
                           [&](const Shape& c) { return c.shape == shape; });
    if (at == shapes_.end()) {
      shapes_.push_back({shape, 1});
    } else {
      ++at->tracks;
    }
  }

  LayoutFacts Facts(int disk) {
    layout_.disk = disk;
    layout_.cylinders = static_cast<int>(cylinders_.count());
    layout_.heads = static_cast<int>(heads_.count());
    if (!shapes_.empty()) {
      const Shape& common =
          *std::max_element(shapes_.begin(), shapes_.end(),
                            [](const Shape& a, const Shape& b) { return a.tracks < b.tracks; });
      layout_.sectorsPerTrack = common.shape.first;
      layout_.sectorSize = common.shape.second;
      layout_.commonTracks = common.tracks;
    }
    return layout_;
  }

  // The first rule by which the layout cannot be of |media|, if one
  // applies: fills |w| with it, what shows it and the type the layout fits.
  bool NotMedia(int media, Warning* w) const {
    w->media.media = media;
    const int cylinders = static_cast<int>(cylinders_.count());
    if (DoubleDensityMedia(media) && maxBytes_ > kDoubleDensityTrackBytes) {
      w->media.rule = MediaRule::kTrackBytes;
      w->media.fits = "2HD";
      w->found = maxBytes_;
      w->expected = kDoubleDensityTrackBytes;
      w->otherTrack = maxTrack_;
      return true;
    }
    if ((media == d88::kMedia1D || media == d88::kMedia1DD) && headOneTrack_ >= 0) {
      w->media.rule = MediaRule::kHeads;
      w->media.fits = media == d88::kMedia1D ? "2D" : "2DD";
      w->otherTrack = headOneTrack_;
      return true;
    }
    if ((media == d88::kMedia2D || media == d88::kMedia1D) && cylinders > kMaxCylinders40) {
      w->media.rule = MediaRule::kCylinders;
      w->media.fits = media == d88::kMedia2D ? "2DD" : "1DD";
      w->found = cylinders;
      w->expected = kMaxCylinders40;
      return true;
    }
    return false;
  }

 private:
  struct Shape {
    std::pair<int, int> shape;  // sectors, data size of the first
    int tracks;
  };

  std::bitset<256> cylinders_;
  std::bitset<256> heads_;
  int headOneTrack_ = -1;
  int64_t maxBytes_ = 0;
  int maxTrack_ = -1;
  std::vector<Shape> shapes_;
  LayoutFacts layout_ = {};
};

// Per position of |track|'s |count| headers, into |*listed|: 1 where the
// track lists the header itself, 0 where it is listed elsewhere (every
// header of a track with sameAs, those of its runs of |earlier|).
void MarkListed(const TrackFacts& track, std::vector<uint8_t>* listed) {
  listed->assign(static_cast<size_t>(track.count), track.sameAs < 0 ? 1 : 0);
  for (int i = 0; i < track.earlierRuns; ++i) {
    const EarlierRun& run = track.earlier[i];
    std::fill(listed->begin() + (run.first - 1), listed->begin() + (run.first - 1 + run.count), 0);
  }
}

// Per position of the |n| headers at |s|, into |*firstOf|: the position
// (from 0) of the first header with its C/H/R/N, which reads find, or -1
// for that first one itself. |*ids| is room for the work.
void FindFirstOfEachId(const SectorHeader* s, int n, std::vector<std::pair<uint32_t, int>>* ids,
                       std::vector<int>* firstOf) {
  // Sorted by ID and then position, each run of one ID starts at the
  // first.
  ids->clear();
  for (int k = 0; k < n; ++k) ids->push_back({IdKey(s[k]), k});
  std::sort(ids->begin(), ids->end());
  firstOf->assign(static_cast<size_t>(std::max(n, 0)), -1);
  int runStart = ids->empty() ? 0 : (*ids)[0].second;
  for (size_t i = 1; i < ids->size(); ++i) {
    if ((*ids)[i].first == (*ids)[i - 1].first) {
      (*firstOf)[(*ids)[i].second] = runStart;
    } else {
      runStart = (*ids)[i].second;
    }
  }
}

// The listed headers of one track and what a check of one of them needs.
struct TrackView {
  const SectorHeader* s;
  int n;
  const std::vector<int>& firstOf;  // per position: the first with its C/H/R/N, or -1
  int64_t fileSize;
  int64_t diskEnd;
};

// One kind of anomaly of a sector: whether sector |k| (from 0) shows it,
// with the warning's fields filled in.
struct SectorCheck {
  Anomaly kind;
  bool once;           // a fact of the track, told at its first sector only
  unsigned condition;  // the SectorCondition bits of the sectors that show it
  bool (*shows)(const TrackView& t, int k, Warning* w);
};

int64_t DataEnd(const SectorHeader& s) { return s.dataOffset + s.dataSize; }

const SectorCheck kSectorChecks[] = {
    {Anomaly::kCountDiffers, false, kConditionCountDiffers,
     [](const TrackView& t, int k, Warning* w) {
       w->found = t.s[k].sectorCount;
       w->expected = t.s[0].sectorCount;
       return k > 0 && w->found != w->expected;
     }},
    {Anomaly::kDataSizeNotNominal, false, kConditionShort | kConditionLong,
     [](const TrackView& t, int k, Warning* w) {
       w->found = t.s[k].dataSize;
       return w->found != d88::NominalDataSize(t.s[k].sizeCode);
     }},
    {Anomaly::kSameIdTwice, false, kConditionSameId,
     [](const TrackView& t, int k, Warning* w) {
       w->otherSector = t.firstOf[k] + 1;
       return t.firstOf[k] >= 0;
     }},
    {Anomaly::kStatus, false, kConditionStatus,
     [](const TrackView& t, int k, Warning* w) {
       w->found = t.s[k].status;
       return w->found != d88::kStatusNormal;
     }},
    {Anomaly::kDeletedMark, false, kConditionDeleted,
     [](const TrackView& t, int k, Warning* w) {
       w->found = t.s[k].deleted;
       return w->found != 0;
     }},
    {Anomaly::kDataPastFile, false, kConditionPastFile,
     [](const TrackView& t, int k, Warning* w) {
       w->found = std::max<int64_t>(t.fileSize - t.s[k].dataOffset, 0);
       w->expected = t.s[k].dataSize;
       return DataEnd(t.s[k]) > t.fileSize;
     }},
    {Anomaly::kPastDiskEnd, true, kConditionPastDisk,
     [](const TrackView& t, int k, Warning* w) {
       w->span = {t.diskEnd, DataEnd(t.s[t.n - 1])};
       return DataEnd(t.s[k]) > t.diskEnd && DataEnd(t.s[k]) <= t.fileSize;
     }},
};

// Of each kind of warning on a track, how many are told one by one.
int PerKind(const TrackFacts& facts) {
  return facts.sameAs >= 0 || facts.earlierRuns > 0 ? kWarningsPerKindElsewhere : kWarningsPerKind;
}

class Scanner {
 public:
  Scanner(D88Image& image, int64_t fileSize, const ReportOptions& options, ReportWriter* writer)
      : image_(image),
        fileSize_(fileSize),
        options_(options),
        writer_(writer),
        sectors_(new SectorHeader[kMaxListedSectors + 1]) {
    ids_.reserve(kMaxListedSectors);
  }

  int64_t warnings() const { return warnings_; }
  // What was found of the track and sector asked for.
  void Request(ScanResult* result) const {
    result->trackAbsent = requested_.state == TrackState::kAbsent;
    result->listed = requested_.count;
    result->sectorMissing = requested_.requested > requested_.count;
  }

  void Disk(int index);

 private:
  void Warn(const Warning& w) {
    ++warnings_;
    writer_->Warn(w);
  }
  // A warning of a table entry of the disk at hand: kWarningsPerKind of a
  // kind are told, the rest counted in |*seen| and told by EndDiskCapped.
  // The entries lie side by side in one header: a header of many bad
  // entries tells a few and a count.
  void WarnEntry(const Warning& w, int* seen) {
    ++warnings_;
    if (++*seen <= kWarningsPerKind) writer_->Warn(w);
  }
  void EndDiskCapped(int disk, Anomaly kind, int seen) {
    if (seen > kWarningsPerKind) writer_->MoreLikeIt({kind, disk}, seen - kWarningsPerKind);
  }
  // Tells the first PerKind(facts) of |w|'s kind on the track of |facts|
  // one by one and counts the rest in |*seen|.
  void WarnCapped(const TrackFacts& facts, const Warning& w, int* seen) {
    ++warnings_;
    if (++*seen <= PerKind(facts)) writer_->Warn(w);
  }
  // After a track's warnings of one kind: the line that counts the rest.
  void EndCapped(const TrackFacts& facts, Anomaly kind, int seen) {
    const int perKind = PerKind(facts);
    if (seen > perKind) writer_->MoreLikeIt({kind, facts.disk, facts.track}, seen - perKind);
  }

  void DiskWarnings(int index, const uint8_t* header);
  // The file system of disk |index| and the entries of its tree.
  void Files(int index);
  void TrackList(int index);
  void Track(int disk, int track, bool detail);
  // Lists the headers of a present track into sectors_ and fills |facts|.
  void ListTrack(TrackFacts* facts);
  void AbsentTrack(const TrackFacts& facts);
  // The tracks of the report that started at one offset before the track
  // at hand: the disks with one track there, and those with two or more.
  // The walk from an offset finds the same headers whichever track makes
  // it.
  struct Starts {
    std::bitset<d88::kMaxDisks> once;
    std::bitset<d88::kMaxDisks> twice;
  };
  Starts StartsAt(int disk, int64_t offset) const;
  void TrackWarnings(const TrackFacts& facts);
  // The warnings of the headers listed with the track: those listed
  // before had theirs told there.
  void SectorWarnings(const TrackFacts& facts);
  // What the scan finds of each sector of a listed track, into facts_, and
  // the track's layout, handed on with |*facts|.
  void SectorConditions(TrackFacts* facts);
  // Tells the overlaps of |track|, whose walk starts at span.start, with
  // the earlier tracks of its disk, but for those of two walks told to
  // overlap before in the report (|before|: the tracks that started there
  // before this one).
  void OverlapWarnings(const TrackFacts& facts, Span span, const Starts& before);
  // Remembers that |disk|'s track at hand starts at |offset|.
  void NoteStart(int disk, int64_t offset) { starts_[disk].push_back(offset); }
  void DumpData(const TrackFacts& facts);
  // An earlier track of the disk whose first header is at |offset|, or -1.
  int TrackAt(int64_t offset) const;
  // Lists no header twice in the file's report: names the runs of a
  // track's headers that lie in stretches listed before, and remembers the
  // stretches of the headers it lists itself.
  void ListOnce(TrackFacts* facts);
  // The listing whose stretch holds file offset |offset|, or null.
  struct Listing {
    int64_t end;
    int disk;
    int track;
  };
  const Listing* ListingAt(int64_t offset) const;
  // Adds the parts of |span| that no listing holds yet, for |disk|'s
  // |track|.
  void AddListing(Span span, int disk, int track);

  D88Image& image_;
  const int64_t fileSize_;
  const ReportOptions options_;
  ReportWriter* writer_;
  // The listed headers of the track at hand; the listing fills them.
  std::unique_ptr<SectorHeader[]> sectors_;
  std::vector<std::pair<uint32_t, int>> ids_;  // C/H/R/N, position
  std::vector<int> firstOf_;                   // per position: the first with its C/H/R/N
  std::vector<uint8_t> here_;                  // per position: listed with the track
  std::vector<SectorFacts> facts_;             // per position: what was found of it
  std::vector<uint8_t> data_;                  // the data of the sector dumped
  struct Extent {
    int track;
    Span span;
    std::bitset<d88::kMaxDisks> once;  // the disks with a track at its start
  };
  std::vector<Extent> extents_;
  // Per disk, the offsets its listed tracks start at: sorted once its
  // track list is done. At most 164 each.
  std::vector<int64_t> starts_[d88::kMaxDisks];
  // The stretches of the file whose headers the report has listed, from
  // a header to the end of the data of the last of its run, by start, none
  // overlapping another: at most three for each run listed.
  std::map<int64_t, Listing> listings_;
  std::vector<EarlierRun> earlier_;       // of the track at hand
  std::vector<std::pair<int, int>> own_;  // its own runs: first and last from 0
  LayoutTally layout_;
  int64_t diskEnd_ = 0;
  int entriesBeyond_ = 0;    // of the disk at hand: kEntryBeyondSize seen
  int entriesNegative_ = 0;  // and kEntryNegative
  int64_t warnings_ = 0;
  TrackFacts requested_ = {};  // the track asked for, once scanned
};

void Scanner::Disk(int index) {
  uint8_t header[d88::kDiskHeaderSize];
  if (!image_.ReadDiskHeader(index, header) || !image_.SelectDisk(index)) {
    Warn({Anomaly::kHeaderUnreadable, index});
    return;
  }
  const char* name = image_.GetDiskName();
  size_t nameLength = 0;
  while (name[nameLength] != '\0') ++nameLength;
  int present = 0;
  for (int t = 0; t < d88::kMaxTracks; ++t) present += image_.HasTrack(t) ? 1 : 0;
  const DiskFacts facts = {index,
                           image_.GetDiskOffset(index),
                           Stored(image_.GetDiskSize()),
                           image_.GetMediaType(),
                           header[d88::kWriteProtectOffset],
                           reinterpret_cast<const uint8_t*>(name),
                           nameLength,
                           present};
  writer_->Disk(facts);
  // A size field of 0 puts the next disk at the same offset: the same
  // header, whose warnings and tracks the report gave at the first disk
  // there, when it shows that one.
  int first = index;
  while (first > 0 && image_.GetDiskOffset(first - 1) == facts.offset) --first;
  if (first < index && options_.disk < 0) {
    Warning w = {Anomaly::kDiskRepeated, index};
    w.found = first;
    Warn(w);
    writer_->EndDisk(index);
    return;
  }
  DiskWarnings(index, header);
  if (writer_->Failed()) return;
  entriesBeyond_ = 0;
  entriesNegative_ = 0;

  if (options_.track >= 0) {
    Track(index, options_.track, true);
  } else {
    writer_->TracksPresent(index, present);
    TrackList(index);
  }
  if (options_.files && !writer_->Failed()) Files(index);
  writer_->EndDisk(index);
}

void Scanner::Files(int index) {
  const d88fs::Detection found = d88fs::DetectFileSystem(image_);
  writer_->FileSystem(index, found);
  d88fs::ListFiles(image_, found, [&](const d88fs::FileEntry& entry, const d88fs::Pieces&) {
    writer_->DiskFile(index, entry);
    if (!entry.complete) ++warnings_;
    return !writer_->Failed();
  });
}

void Scanner::TrackList(int index) {
  extents_.clear();
  layout_ = LayoutTally();
  for (int t = 0; t < d88::kMaxTracks && !writer_->Failed(); ++t) Track(index, t, false);
  EndDiskCapped(index, Anomaly::kEntryBeyondSize, entriesBeyond_);
  EndDiskCapped(index, Anomaly::kEntryNegative, entriesNegative_);
  std::sort(starts_[index].begin(), starts_[index].end());
  writer_->Layout(layout_.Facts(index));
  Warning note = {Anomaly::kLayoutNotMedia, index};
  if (layout_.NotMedia(image_.GetMediaType(), &note)) Warn(note);
}

void Scanner::DiskWarnings(int index, const uint8_t* header) {
  const int64_t offset = image_.GetDiskOffset(index);
  const uint32_t size = Stored(image_.GetDiskSize());
  if (header[d88::kDiskNameFieldSize - 1] != 0) {
    Warning w = {Anomaly::kNameWithoutNul, index};
    w.found = header[d88::kDiskNameFieldSize - 1];
    Warn(w);
  }
  diskEnd_ = offset + size;
  if (size < d88::kDiskHeaderSize) {
    Warning w = {Anomaly::kSizeBelowHeader, index};
    w.found = size;
    w.expected = d88::kDiskHeaderSize;
    Warn(w);
  }
  if (diskEnd_ > fileSize_) {
    Warning w = {Anomaly::kSizePastFile, index};
    w.found = size;
    w.span = {fileSize_, diskEnd_};
    Warn(w);
  }
  const bool last = index == image_.GetDiskCount() - 1;
  if (last && diskEnd_ < fileSize_ && size >= d88::kDiskHeaderSize) {
    Warning w = {Anomaly::kBytesAfterLastDisk, index};
    if (image_.GetDiskCount() == d88::kMaxDisks) {
      w.kind = Anomaly::kMoreThanMaxDisks;
      w.expected = d88::kMaxDisks;
    } else {
      // Past 2^31 - 1 the index holds no offset: what follows may be disks.
      if (image_.IndexStoppedAtOffsetLimit()) w.kind = Anomaly::kNextDiskPastLimit;
      w.span = {diskEnd_, fileSize_};
    }
    Warn(w);
  }
  for (int t = 0; t < d88::kMaxTracks; ++t) {
    const int32_t entry = image_.GetTrackEntry(t);
    if (entry == 0) continue;
    if (entry == d88::kOldDiskHeaderSize) {
      Warning w = {Anomaly::kOlderHeader, index};
      w.found = entry;
      Warn(w);
    }
    break;
  }
}

void Scanner::Track(int disk, int track, bool detail) {
  TrackFacts facts = {disk,
                      track,
                      Stored(image_.GetTrackEntry(track)),
                      Stored(image_.GetDiskSize()),
                      image_.GetTrackOffset(track),
                      TrackState::kAbsent,
                      sectors_.get(),
                      0,
                      false,
                      -1,
                      detail,
                      detail && options_.dump,
                      detail ? options_.sector : 0};
  if (detail) requested_ = facts;
  if (!image_.HasTrack(track)) {
    AbsentTrack(facts);
    return;
  }
  ListTrack(&facts);
  SectorConditions(&facts);
  if (detail) requested_ = facts;
  writer_->Track(facts);
  if (facts.dumped) DumpData(facts);
  TrackWarnings(facts);
  if (!detail) NoteStart(disk, facts.offset);
}

Scanner::Starts Scanner::StartsAt(int disk, int64_t offset) const {
  Starts at;
  for (int d = 0; d <= disk; ++d) {
    const std::vector<int64_t>& starts = starts_[d];
    // The disk at hand is not sorted yet.
    const auto tracks = d < disk ? std::upper_bound(starts.begin(), starts.end(), offset) -
                                       std::lower_bound(starts.begin(), starts.end(), offset)
                                 : std::count(starts.begin(), starts.end(), offset);
    at.once[d] = tracks > 0;
    at.twice[d] = tracks > 1;
  }
  return at;
}

void Scanner::AbsentTrack(const TrackFacts& facts) {
  if (facts.detail || options_.absentTracks) writer_->Track(facts);
  // Below the header length, or read as negative, the size puts every
  // entry beyond it; the disk's own line says so once.
  if (facts.entry != 0 && facts.diskSize >= d88::kDiskHeaderSize &&
      facts.diskSize < d88::kNegativeFieldStart) {
    Warning w = {Anomaly::kEntryBeyondSize, facts.disk, facts.track};
    w.found = facts.entry;
    w.expected = facts.diskSize;
    WarnEntry(w, &entriesBeyond_);
  }
}

void Scanner::ListTrack(TrackFacts* facts) {
  const int listed = image_.GetSectorHeaders(facts->track, sectors_.get(), kMaxListedSectors + 1);
  facts->moreSectors = listed > kMaxListedSectors;
  const int n = std::min(listed, kMaxListedSectors);
  const bool empty = n > 0 && sectors_[0].sectorCount == 0;
  facts->state = empty ? TrackState::kEmpty : TrackState::kListed;
  facts->count = empty ? 1 : n;
  facts->listed = facts->count;
  if (facts->detail) return;
  facts->sameAs = TrackAt(facts->offset);
  if (facts->sameAs >= 0) {
    facts->listed = 0;
  } else {
    ListOnce(facts);
  }
}

void Scanner::ListOnce(TrackFacts* facts) {
  // The runs of headers listed before, then this track's own runs, which
  // are remembered once the track is done: its headers lie in ascending
  // order and never in a stretch of its own.
  earlier_.clear();
  own_.clear();
  bool ownBefore = false;  // the header before is the track's own
  for (int k = 0; k < facts->count; ++k) {
    const Listing* before = ListingAt(sectors_[k].dataOffset - d88::kSectorHeaderSize);
    if (before == nullptr) {
      if (k == 0 || !ownBefore) own_.push_back({k, k});
      own_.back().second = k;
    } else {
      if (k == 0 || ownBefore) earlier_.push_back({k + 1, 0, before->disk, before->track});
      ++earlier_.back().count;
    }
    ownBefore = before == nullptr;
  }
  for (const auto& [first, last] : own_) {
    AddListing({sectors_[first].dataOffset - d88::kSectorHeaderSize, DataEnd(sectors_[last])},
               facts->disk, facts->track);
  }
  facts->earlier = earlier_.data();
  facts->earlierRuns = static_cast<int>(earlier_.size());
  facts->listed = facts->count;
  for (const EarlierRun& run : earlier_) facts->listed -= run.count;
}

const Scanner::Listing* Scanner::ListingAt(int64_t offset) const {
  auto after = listings_.upper_bound(offset);
  if (after == listings_.begin()) return nullptr;
  const auto at = std::prev(after);
  return offset < at->second.end ? &at->second : nullptr;
}

void Scanner::AddListing(Span span, int disk, int track) {
  int64_t from = span.start;
  const Listing* holder = ListingAt(from);
  if (holder != nullptr) from = holder->end;
  while (from < span.end) {
    const auto next = listings_.lower_bound(from);
    const int64_t to = next == listings_.end() ? span.end : std::min(span.end, next->first);
    if (from < to) listings_[from] = {to, disk, track};
    if (next == listings_.end()) break;
    from = next->second.end;
  }
}

int Scanner::TrackAt(int64_t offset) const {
  for (const Extent& e : extents_) {
    if (e.span.start == offset) return e.track;
  }
  return -1;
}

void Scanner::TrackWarnings(const TrackFacts& facts) {
  const int disk = facts.disk;
  const int track = facts.track;
  const SectorHeader* s = sectors_.get();
  if (facts.entry >= d88::kNegativeFieldStart) {
    Warning w = {Anomaly::kEntryNegative, disk, track};
    w.found = facts.entry;
    WarnEntry(w, &entriesNegative_);
  }
  // The other warnings are facts of the walk from the track's offset,
  // told once in the report: at the first track that makes the walk,
  // which lists its headers. The table entry's are the track's own.
  const Starts before = facts.detail ? Starts() : StartsAt(disk, facts.offset);
  const bool walkTold = before.once.any();
  if (facts.count == 0) {
    if (!walkTold) {
      Warn({facts.offset < 0 ? Anomaly::kTrackBeforeFile : Anomaly::kNoFirstHeader, disk, track});
    }
    return;
  }
  if (facts.state == TrackState::kEmpty) {
    // Reads see an empty track; the headers after the first are not part
    // of it.
    if (!walkTold) Warn({Anomaly::kTrackEmpty, disk, track, 1, &s[0]});
    if (!facts.detail) OverlapWarnings(facts, {facts.offset, DataEnd(s[0])}, before);
    return;
  }
  const int n = facts.count;
  SectorWarnings(facts);
  const SectorHeader& lastHeader = s[n - 1];
  if (walkTold) {
    // Where the listing stops was told with it.
  } else if (facts.moreSectors) {
    Warning w = {Anomaly::kTooManyHeaders, disk, track};
    w.expected = kMaxListedSectors;
    Warn(w);
  } else if (n < lastHeader.sectorCount && DataEnd(lastHeader) <= fileSize_) {
    Warning w = {Anomaly::kTrackCut, disk, track, n + 1};
    w.found = n;
    w.expected = lastHeader.sectorCount;
    Warn(w);
  }
  if (!facts.detail) {
    OverlapWarnings(facts, {facts.offset, DataEnd(lastHeader)}, before);
    layout_.Add(track, s, n);
  }
}

void Scanner::DumpData(const TrackFacts& facts) {
  data_.resize(65536);  // room for any data-size field; never null
  for (int k = 1; k <= facts.count; ++k) {
    if (options_.sector != 0 && options_.sector != k) continue;
    const SectorHeader& s = facts.sectors[k - 1];
    const int32_t got = image_.ReadFileBytes(s.dataOffset, data_.data(), s.dataSize);
    writer_->SectorData(facts, k, data_.data(), got);
  }
  if (options_.sector > facts.count) writer_->SectorNotListed(facts, options_.sector);
}

void Scanner::SectorConditions(TrackFacts* facts) {
  if (facts->state == TrackState::kEmpty) {
    facts->layoutC = sectors_[0].cylinder;
    facts->layoutH = sectors_[0].head;
    facts->layoutN = sectors_[0].sizeCode;
  }
  if (facts->state != TrackState::kListed || facts->count == 0) return;
  const int n = facts->count;
  const SectorHeader* s = sectors_.get();
  // The first position of each C/H/R/N: reads find that one.
  FindFirstOfEachId(s, n, &ids_, &firstOf_);
  MarkListed(*facts, &here_);
  // The layout: the C, H and N that most of the track's own headers have
  // (of all when it lists none of its own), the first of them on a tie.
  const bool anyOwn = std::find(here_.begin(), here_.end(), 1) != here_.end();
  ids_.clear();
  for (int k = 0; k < n; ++k) {
    if (anyOwn && here_[k] == 0) continue;
    ids_.push_back({uint32_t{s[k].cylinder} << 16 | uint32_t{s[k].head} << 8 | s[k].sizeCode, k});
  }
  std::sort(ids_.begin(), ids_.end());
  int bestCount = 0, bestFirst = 0;
  for (size_t i = 0; i < ids_.size();) {
    size_t j = i;
    while (j < ids_.size() && ids_[j].first == ids_[i].first) ++j;
    const int count = static_cast<int>(j - i);
    if (count > bestCount || (count == bestCount && ids_[i].second < bestFirst)) {
      bestCount = count;
      bestFirst = ids_[i].second;
    }
    i = j;
  }
  facts->layoutC = s[bestFirst].cylinder;
  facts->layoutH = s[bestFirst].head;
  facts->layoutN = s[bestFirst].sizeCode;

  facts_.assign(static_cast<size_t>(n), SectorFacts{0, 0, false});
  const TrackView view = {s, n, firstOf_, fileSize_, diskEnd_};
  for (int k = 0; k < n; ++k) {
    SectorFacts& f = facts_[k];
    f.elsewhere = here_[k] == 0;
    f.firstSame = firstOf_[k] + 1;
    for (const SectorCheck& check : kSectorChecks) {
      Warning w = {check.kind, facts->disk, facts->track, k + 1, &s[k]};
      if (!check.shows(view, k, &w)) continue;
      unsigned bit = check.condition;
      if (check.kind == Anomaly::kDataSizeNotNominal) {
        bit =
            s[k].dataSize < d88::NominalDataSize(s[k].sizeCode) ? kConditionShort : kConditionLong;
      }
      f.conditions |= bit;
    }
    if (s[k].cylinder != facts->layoutC || s[k].head != facts->layoutH ||
        s[k].sizeCode != facts->layoutN) {
      f.conditions |= kConditionOutside;
    }
  }
  facts->facts = facts_.data();
}

void Scanner::SectorWarnings(const TrackFacts& facts) {
  const int disk = facts.disk;
  const int track = facts.track;
  const int n = facts.count;
  const SectorHeader* s = sectors_.get();
  const TrackView view = {s, n, firstOf_, fileSize_, diskEnd_};
  // The warnings of what SectorConditions found in the headers the track
  // lists itself.
  for (const SectorCheck& check : kSectorChecks) {
    int seen = 0;
    for (int k = 0; k < n; ++k) {
      if (facts_[k].elsewhere || (facts_[k].conditions & check.condition) == 0) continue;
      Warning w = {check.kind, disk, track, k + 1, &s[k]};
      check.shows(view, k, &w);
      if (check.once) {
        Warn(w);
        break;
      }
      WarnCapped(facts, w, &seen);
    }
    EndCapped(facts, check.kind, seen);
  }
}

void Scanner::OverlapWarnings(const TrackFacts& facts, Span span, const Starts& before) {
  const int disk = facts.disk;
  const int track = facts.track;
  int seen = 0;
  for (const Extent& other : extents_) {
    if (span.start < other.span.end && other.span.start < span.end) {
      // Two tracks that made these two walks before overlapped the same
      // way: tracks of an earlier disk, or of this one before this track.
      const bool told =
          other.span.start == span.start ? before.twice.any() : (before.once & other.once).any();
      if (told) continue;
      Warning w = {Anomaly::kTracksOverlap, disk, track};
      w.otherTrack = other.track;
      w.span = span;
      w.otherSpan = other.span;
      WarnCapped(facts, w, &seen);
    }
  }
  EndCapped(facts, Anomaly::kTracksOverlap, seen);
  std::bitset<d88::kMaxDisks> once = before.once;
  once.set(disk);
  extents_.push_back({track, span, once});
}

}  // namespace

bool CheckNotD88(const uint8_t* header, NotD88Facts* why) {
  // The older header's first track starts at entry 160, so its last four
  // entries hold the first sector header and are not offsets.
  uint32_t smallest = 0;
  for (int t = 0; t < d88::kMaxTracks; ++t) {
    const uint32_t entry = Stored(d88::ReadLe32(header + d88::TrackEntryOffset(t)));
    if (t == d88::kOldTrackCount && smallest == d88::kOldDiskHeaderSize) return false;
    if (entry != 0 && (smallest == 0 || entry < smallest)) smallest = entry;
  }
  if (smallest == d88::kDiskHeaderSize) return false;
  if (smallest != 0) {
    *why = {NotD88Reason::kSmallestEntry, smallest};
    return true;
  }
  const uint32_t size = Stored(d88::ReadLe32(header + d88::kDiskSizeOffset));
  if (size < d88::kDiskHeaderSize) {
    *why = {NotD88Reason::kNoEntrySize, size};
    return true;
  }
  if (!KnownMedia(header[d88::kMediaTypeOffset])) {
    *why = {NotD88Reason::kNoEntryMedia, header[d88::kMediaTypeOffset]};
    return true;
  }
  for (int i = d88::kReservedOffset; i < d88::kReservedOffset + d88::kReservedSize; ++i) {
    if (header[i] != 0) {
      *why = {NotD88Reason::kNoEntryReserved, static_cast<uint32_t>(i)};
      return true;
    }
  }
  return false;
}

ScanResult ScanImage(D88Image& image, const char* path, int64_t fileSize,
                     const ReportOptions& options, ReportWriter* writer) {
  ScanResult result;
  FileFacts file = {path, fileSize, image.GetDiskCount()};
  std::vector<TableFacts> tables;
  if (options.tablesFirst) {
    tables.resize(static_cast<size_t>(file.diskCount));
    for (int i = 0; i < file.diskCount; ++i) {
      if (options.disk >= 0 && options.disk != i) continue;
      TableFacts& t = tables[static_cast<size_t>(i)];
      t.readable = image.SelectDisk(i);
      t.mediaType = t.readable ? image.GetMediaType() : 0;
      for (int k = 0; t.readable && k < d88::kMaxTracks; ++k) t.present[k] = image.HasTrack(k);
    }
    file.tables = tables.data();
  }
  writer->File(file);
  uint8_t header[d88::kDiskHeaderSize];
  NotD88Facts why = {};
  if (file.diskCount > 0 && image.ReadDiskHeader(0, header) && CheckNotD88(header, &why)) {
    writer->NotD88(file, why);
    writer->End();
    result.notD88 = true;
    return result;
  }
  Scanner scanner(image, fileSize, options, writer);
  for (int i = 0; i < file.diskCount && !writer->Failed(); ++i) {
    if (options.disk < 0 || options.disk == i) scanner.Disk(i);
  }
  writer->End();
  result.warnings = scanner.warnings();
  if (options.track >= 0) scanner.Request(&result);
  return result;
}

}  // namespace inspector
