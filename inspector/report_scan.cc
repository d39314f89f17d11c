#include "inspector/report_scan.h"

#include <algorithm>
#include <bitset>
#include <memory>
#include <utility>
#include <vector>

using d88::D88Image;
using d88::SectorHeader;

namespace {

constexpr uint32_t kReadsNegative = uint32_t{1} << 31;

uint32_t Stored(int32_t field) { return static_cast<uint32_t>(field); }

uint32_t IdKey(const SectorHeader& s) {
  return uint32_t{s.cylinder} << 24 | uint32_t{s.head} << 16 | uint32_t{s.record} << 8 | s.sizeCode;
}

// A sector header as a D88 file writes one: a size code a disk can hold and
// a data size equal to its nominal length.
bool PlausibleSectorHeader(const uint8_t* header) {
  const int sizeCode = header[d88::kSizeCodeOffset];
  return sizeCode <= 7 &&
         d88::ReadLe16(header + d88::kDataSizeOffset) == d88::NominalDataSize(sizeCode);
}

// The first disk's header can be a D88 header when its size field fits the
// file and the header, or else when a track entry leads to a plausible
// sector header: a file cut short, or a size field some tool got wrong.
bool LooksLikeD88(D88Image& image, int64_t fileSize, const uint8_t* header) {
  const uint32_t size = Stored(d88::ReadLe32(header + d88::kDiskSizeOffset));
  if (size >= d88::kDiskHeaderSize && size <= fileSize) return true;
  for (int t = 0; t < d88::kMaxTracks; ++t) {
    const uint32_t entry = Stored(d88::ReadLe32(header + d88::kTrackTableOffset + 4 * t));
    if (entry < d88::kOldDiskHeaderSize || entry + int64_t{d88::kSectorHeaderSize} > fileSize) {
      continue;
    }
    uint8_t sector[d88::kSectorHeaderSize];
    if (image.ReadFileBytes(entry, sector, sizeof(sector)) == d88::kSectorHeaderSize &&
        PlausibleSectorHeader(sector)) {
      return true;
    }
  }
  return false;
}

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
      if (s[k].density == 0x00) {
        ++layout_.doubleDensity;
      } else if (s[k].density == 0x40) {
        ++layout_.singleDensity;
      } else {
        ++layout_.otherDensity;
      }
      bytes += s[k].dataSize;
    }
    if (bytes > maxBytes_) {
      maxBytes_ = bytes;
      maxTrack_ = {track, n, s[0].dataSize};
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

  // The rule by which the layout cannot be of |mediaType|, if one applies:
  // fills |w| with it and the type the layout fits.
  bool NotMedia(int mediaType, Warning* w) const {
    const bool doubleDensityMedia =
        mediaType == 0x00 || mediaType == 0x10 || mediaType == 0x30 || mediaType == 0x40;
    w->b = mediaType;
    if (doubleDensityMedia && maxBytes_ > kDoubleDensityTrackBytes) {
      w->a = kFitsByTrackBytes;
      w->c = maxTrack_.track;
      w->d = maxTrack_.sectors;
      w->e = maxTrack_.size;
      w->label = "2HD";
      return true;
    }
    if ((mediaType == 0x30 || mediaType == 0x40) && headOneTrack_ >= 0) {
      w->a = kFitsByHeads;
      w->c = headOneTrack_;
      w->label = mediaType == 0x30 ? "2D" : "2DD";
      return true;
    }
    if ((mediaType == 0x00 || mediaType == 0x30) &&
        static_cast<int>(cylinders_.count()) > kMaxCylinders40) {
      w->a = kFitsByCylinders;
      w->c = static_cast<int64_t>(cylinders_.count());
      w->label = mediaType == 0x00 ? "2DD" : "1DD";
      return true;
    }
    return false;
  }

 private:
  struct Shape {
    std::pair<int, int> shape;  // sectors, data size of the first
    int tracks;
  };
  struct TrackShape {
    int track, sectors, size;
  };

  std::bitset<256> cylinders_;
  std::bitset<256> heads_;
  int headOneTrack_ = -1;
  int64_t maxBytes_ = 0;
  TrackShape maxTrack_ = {-1, 0, 0};
  std::vector<Shape> shapes_;
  LayoutFacts layout_ = {};
};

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

  int warnings() const { return warnings_; }

  void Disk(int index);

 private:
  // A warning of kind |kind|, with no numbers yet.
  Warning At(Anomaly kind, int disk, int track = -1, int sector = 0,
             const SectorHeader* header = nullptr) const {
    return {kind, disk, track, sector, header, 0, 0, 0, 0, 0, nullptr};
  }
  void Warn(const Warning& w) {
    ++warnings_;
    writer_->Warn(w);
  }
  // Tells the first kWarningsPerKind of |w|'s kind on a track one by one
  // and counts the rest in |*seen|.
  void WarnCapped(const Warning& w, int* seen) {
    ++warnings_;
    if (++*seen <= kWarningsPerKind) writer_->Warn(w);
  }
  // After a track's warnings of one kind: the line that counts the rest.
  void EndCapped(Anomaly kind, int disk, int track, int seen) {
    if (seen > kWarningsPerKind) {
      writer_->MoreLikeIt(At(kind, disk, track), seen - kWarningsPerKind);
    }
  }

  void DiskWarnings(int index, const uint8_t* header);
  void Track(int disk, int track, bool detail);
  void SectorWarnings(int disk, int track, int n);
  void OverlapWarnings(int disk, int track, int64_t start, int64_t end);
  void DumpData(const TrackFacts& facts);

  D88Image& image_;
  const int64_t fileSize_;
  const ReportOptions options_;
  ReportWriter* writer_;
  // The listed headers of the track at hand; the listing fills them.
  std::unique_ptr<SectorHeader[]> sectors_;
  std::vector<std::pair<uint32_t, int>> ids_;  // C/H/R/N, position
  std::vector<int> firstOf_;                   // per position: the first with its C/H/R/N
  struct Extent {
    int track;
    int64_t start, end;
  };
  std::vector<Extent> extents_;
  LayoutTally layout_;
  int64_t diskEnd_ = 0;
  int warnings_ = 0;
};

void Scanner::Disk(int index) {
  uint8_t header[d88::kDiskHeaderSize];
  if (!image_.ReadDiskHeader(index, header) || !image_.SelectDisk(index)) {
    Warn(At(Anomaly::kHeaderUnreadable, index));
    return;
  }
  const char* name = image_.GetDiskName();
  size_t nameLength = 0;
  while (name[nameLength] != '\0') ++nameLength;
  const DiskFacts facts = {index,
                           image_.GetDiskOffset(index),
                           Stored(image_.GetDiskSize()),
                           image_.GetMediaType(),
                           header[d88::kWriteProtectOffset],
                           reinterpret_cast<const uint8_t*>(name),
                           nameLength};
  writer_->Disk(facts);
  DiskWarnings(index, header);
  if (writer_->Failed()) return;

  if (options_.track >= 0) {
    Track(index, options_.track, true);
    writer_->EndDisk(index);
    return;
  }
  int present = 0;
  for (int t = 0; t < d88::kMaxTracks; ++t) present += image_.HasTrack(t) ? 1 : 0;
  writer_->TracksPresent(index, present);
  extents_.clear();
  layout_ = LayoutTally();
  for (int t = 0; t < d88::kMaxTracks && !writer_->Failed(); ++t) Track(index, t, false);
  writer_->Layout(layout_.Facts(index));
  Warning note = At(Anomaly::kLayoutNotMedia, index);
  if (layout_.NotMedia(facts.mediaType, &note)) Warn(note);
  writer_->EndDisk(index);
}

void Scanner::DiskWarnings(int index, const uint8_t* header) {
  const int64_t offset = image_.GetDiskOffset(index);
  const uint32_t size = Stored(image_.GetDiskSize());
  Warning w = At(Anomaly::kNameWithoutNul, index);
  if (header[d88::kDiskNameFieldSize - 1] != 0) {
    w.a = header[d88::kDiskNameFieldSize - 1];
    Warn(w);
  }
  diskEnd_ = offset + size;
  if (size < d88::kDiskHeaderSize) {
    w = At(Anomaly::kSizeBelowHeader, index);
    w.a = size;
    Warn(w);
  }
  if (diskEnd_ > fileSize_) {
    w = At(Anomaly::kSizePastFile, index);
    w.a = size;
    w.b = diskEnd_ - fileSize_;
    Warn(w);
  }
  const bool last = index == image_.GetDiskCount() - 1;
  if (last && diskEnd_ < fileSize_ && size >= d88::kDiskHeaderSize) {
    if (image_.GetDiskCount() == d88::kMaxDisks) {
      Warn(At(Anomaly::kMoreThanMaxDisks, index));
    } else {
      w = At(Anomaly::kBytesAfterLastDisk, index);
      w.a = diskEnd_;
      w.b = fileSize_ - diskEnd_;
      Warn(w);
    }
  }
  for (int t = 0; t < d88::kMaxTracks; ++t) {
    const int32_t entry = image_.GetTrackEntry(t);
    if (entry == 0) continue;
    if (entry == d88::kOldDiskHeaderSize) Warn(At(Anomaly::kOlderHeader, index));
    break;
  }
}

void Scanner::Track(int disk, int track, bool detail) {
  const uint32_t entry = Stored(image_.GetTrackEntry(track));
  const uint32_t diskSize = Stored(image_.GetDiskSize());
  TrackFacts facts = {
      disk,           track, entry, diskSize, image_.GetTrackOffset(track), TrackState::kAbsent,
      sectors_.get(), 0,     detail};
  if (!image_.HasTrack(track)) {
    if (detail) writer_->Track(facts);
    // Below the header length, or read as negative, the size puts every
    // entry beyond it; the disk's own line says so once.
    if (entry != 0 && diskSize >= d88::kDiskHeaderSize && diskSize < kReadsNegative) {
      Warning w = At(Anomaly::kEntryBeyondSize, disk, track);
      w.a = entry;
      w.b = diskSize;
      Warn(w);
    }
    return;
  }
  int n = image_.GetSectorHeaders(track, sectors_.get(), kMaxListedSectors + 1);
  const bool tooMany = n > kMaxListedSectors;
  if (tooMany) n = kMaxListedSectors;
  const SectorHeader* s = sectors_.get();
  const bool empty = n > 0 && s[0].sectorCount == 0;
  facts.state = empty ? TrackState::kEmpty : TrackState::kListed;
  facts.count = empty ? 1 : n;
  writer_->Track(facts);
  if (detail && options_.dump) DumpData(facts);

  if (entry >= kReadsNegative) {
    Warning w = At(Anomaly::kEntryNegative, disk, track);
    w.a = entry;
    w.b = image_.GetTrackEntry(track);
    Warn(w);
  }
  if (n == 0) {
    Warn(At(facts.offset < 0 ? Anomaly::kTrackBeforeFile : Anomaly::kNoFirstHeader, disk, track));
    return;
  }
  if (empty) {
    // Reads see an empty track; the headers after the first are not part
    // of it.
    Warn(At(Anomaly::kTrackEmpty, disk, track, 1, &s[0]));
    if (!detail) OverlapWarnings(disk, track, facts.offset, s[0].dataOffset + s[0].dataSize);
    return;
  }
  SectorWarnings(disk, track, n);
  const SectorHeader& lastHeader = s[n - 1];
  const int64_t end = lastHeader.dataOffset + lastHeader.dataSize;
  if (tooMany) {
    Warning w = At(Anomaly::kTooManyHeaders, disk, track);
    w.a = kMaxListedSectors;
    Warn(w);
  } else if (n < lastHeader.sectorCount && end <= fileSize_) {
    Warning w = At(Anomaly::kTrackCut, disk, track, n + 1);
    w.a = n;
    w.b = lastHeader.sectorCount;
    Warn(w);
  }
  if (!detail) {
    OverlapWarnings(disk, track, facts.offset, end);
    layout_.Add(track, s, n);
  }
}

void Scanner::DumpData(const TrackFacts& facts) {
  std::vector<uint8_t> data;
  for (int k = 1; k <= facts.count; ++k) {
    if (options_.sector != 0 && options_.sector != k) continue;
    const SectorHeader& s = facts.sectors[k - 1];
    data.resize(s.dataSize);
    const int32_t got = image_.ReadFileBytes(s.dataOffset, data.data(), s.dataSize);
    writer_->Data(facts, k, data.data(), got);
  }
  if (options_.sector > facts.count) writer_->Data(facts, options_.sector, nullptr, 0);
}

void Scanner::SectorWarnings(int disk, int track, int n) {
  const SectorHeader* s = sectors_.get();
  // The first position of each C/H/R/N: reads find that one.
  ids_.clear();
  for (int k = 0; k < n; ++k) ids_.push_back({IdKey(s[k]), k});
  std::sort(ids_.begin(), ids_.end());
  // Sorted by ID and then position, each run of one ID starts at the first.
  std::vector<int>& firstOf = firstOf_;
  firstOf.assign(n, -1);  // -1: the first of its C/H/R/N
  int runStart = ids_.empty() ? 0 : ids_[0].second;
  for (size_t i = 1; i < ids_.size(); ++i) {
    if (ids_[i].first == ids_[i - 1].first) {
      firstOf[ids_[i].second] = runStart;
    } else {
      runStart = ids_[i].second;
    }
  }

  const Anomaly kinds[] = {
      Anomaly::kCountDiffers, Anomaly::kDataSizeNotNominal, Anomaly::kSameIdTwice, Anomaly::kStatus,
      Anomaly::kDeletedMark,  Anomaly::kDataPastFile,       Anomaly::kPastDiskEnd};
  for (const Anomaly kind : kinds) {
    int seen = 0;
    for (int k = 0; k < n; ++k) {
      Warning w = At(kind, disk, track, k + 1, &s[k]);
      const int64_t dataEnd = s[k].dataOffset + s[k].dataSize;
      bool found = false;
      switch (kind) {
        case Anomaly::kCountDiffers:
          found = k > 0 && s[k].sectorCount != s[0].sectorCount;
          w.a = s[k].sectorCount;
          w.b = s[0].sectorCount;
          break;
        case Anomaly::kDataSizeNotNominal:
          found = s[k].dataSize != d88::NominalDataSize(s[k].sizeCode);
          w.a = s[k].dataSize;
          break;
        case Anomaly::kSameIdTwice:
          found = firstOf[k] >= 0;
          w.a = firstOf[k] + 1;
          break;
        case Anomaly::kStatus:
          found = s[k].status != 0;
          w.a = s[k].status;
          break;
        case Anomaly::kDeletedMark:
          found = s[k].deleted != 0;
          w.a = s[k].deleted;
          break;
        case Anomaly::kDataPastFile:
          found = dataEnd > fileSize_;
          w.a = fileSize_ > s[k].dataOffset ? fileSize_ - s[k].dataOffset : 0;
          w.b = s[k].dataSize;
          break;
        case Anomaly::kPastDiskEnd:
          found = dataEnd > diskEnd_ && dataEnd <= fileSize_;
          w.a = diskEnd_;
          break;
        default:
          break;
      }
      if (!found) continue;
      // A differing count and a track past its disk's end are told once.
      if (kind == Anomaly::kCountDiffers || kind == Anomaly::kPastDiskEnd) {
        Warn(w);
        break;
      }
      WarnCapped(w, &seen);
    }
    EndCapped(kind, disk, track, seen);
  }
}

void Scanner::OverlapWarnings(int disk, int track, int64_t start, int64_t end) {
  int seen = 0;
  for (const Extent& other : extents_) {
    if (start < other.end && other.start < end) {
      Warning w = At(Anomaly::kTracksOverlap, disk, track);
      w.a = other.track;
      w.b = start;
      w.c = end;
      w.d = other.start;
      w.e = other.end;
      WarnCapped(w, &seen);
    }
  }
  EndCapped(Anomaly::kTracksOverlap, disk, track, seen);
  extents_.push_back({track, start, end});
}

}  // namespace

ScanResult ScanImage(D88Image& image, const char* path, int64_t fileSize,
                     const ReportOptions& options, ReportWriter* writer) {
  ScanResult result;
  const FileFacts file = {path, fileSize, image.GetDiskCount()};
  writer->File(file);
  uint8_t header[d88::kDiskHeaderSize];
  if (file.diskCount > 0 && image.ReadDiskHeader(0, header) &&
      !LooksLikeD88(image, fileSize, header)) {
    writer->NotD88(file, Stored(d88::ReadLe32(header + d88::kDiskSizeOffset)));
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
  return result;
}
