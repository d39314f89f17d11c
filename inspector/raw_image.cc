#include "inspector/raw_image.h"

#include <algorithm>
#include <bitset>
#include <cstring>

#include "inspector/disk_report.h"
#include "inspector/report_scan.h"
#include "os/os.h"

namespace inspector {

using d88::SectorHeader;
using i18n::TrNoop;

namespace {

// Receives the scan of a disk and keeps its layout line alone.
class LayoutOnly : public ReportWriter {
 public:
  void File(const FileFacts&) override {}
  void NotD88(const FileFacts&, const NotD88Facts&) override {}
  void Disk(const DiskFacts&) override {}
  void TracksPresent(int, int) override {}
  void Track(const TrackFacts&) override {}
  void SectorData(const TrackFacts&, int, const uint8_t*, int32_t) override {}
  void SectorNotListed(const TrackFacts&, int) override {}
  void Warn(const Warning&) override {}
  void MoreLikeIt(const Warning&, int64_t) override {}
  void Layout(const LayoutFacts& layout) override {
    facts = layout;
    seen = true;
  }
  void EndDisk(int) override {}
  void End() override {}
  bool Failed() const override { return false; }

  LayoutFacts facts = {};
  bool seen = false;
};

std::string Number(int64_t value) { return std::to_string(value); }

// What one kind of fill says for the fills past the first few.
const char* MoreOfKind(int kind) {
  switch (kind) {
    case 0:
      return TrNoop("... and {1} more sectors that are not there, filled the same way");
    case 1:
      return TrNoop("... and {1} more sectors that are short, filled the same way");
    case 2:
      return TrNoop("... and {1} more tracks that are absent, filled the same way");
    default:
      return TrNoop("... and {1} more tracks with no sector, filled the same way");
  }
}

}  // namespace

int RawWriter::List(int track) {
  more_ = false;
  if (!image_.HasTrack(track)) return 0;
  const int listed = image_.GetSectorHeaders(track, sectors_, kMaxListedSectors + 1);
  more_ = listed > kMaxListedSectors;
  const int n = std::min(listed, kMaxListedSectors);
  // An empty track lists its first header, as --dump shows it.
  return n > 0 && sectors_[0].sectorCount == 0 ? 1 : n;
}

bool RawWriter::Empty(int n) const { return n == 0 || sectors_[0].sectorCount == 0; }

int32_t RawWriter::Copy(int64_t offset, int32_t length) {
  const int32_t got = length > 0 ? image_.ReadFileBytes(offset, data_, length) : 0;
  out_.Write(std::string(reinterpret_cast<const char*>(data_), static_cast<size_t>(got)));
  return got;
}

void RawWriter::WriteFill(int64_t length) {
  static const std::string kFill(16384, static_cast<char>(kFillByte));
  for (; length > 0 && error() == 0; length -= static_cast<int64_t>(kFill.size())) {
    out_.Write(length >= static_cast<int64_t>(kFill.size())
                   ? kFill
                   : kFill.substr(0, static_cast<size_t>(length)));
  }
}

void RawWriter::Tell(Fill kind, const std::string& place, const std::string& what) {
  if (++told_[kind] <= kFillsTold) Warn(place, what);
}

void RawWriter::Warn(const std::string& place, const std::string& what) {
  const std::string line = "d88info: " + Say(TrNoop("warning: {1}: {2}"), {place, what}) + "\n";
  if (warnings_ == stderr) {
    os::Message("%s", line.c_str());
  } else {
    std::fputs(line.c_str(), warnings_);
  }
}

std::string RawWriter::Say(const char* english, const std::vector<std::string>& args) const {
  return i18n::Format(i18n::Lookup(language_, english), args);
}

int RawWriter::Sector(int track, int position, std::string* refusal) {
  const int n = List(track);
  if (!image_.HasTrack(track)) {
    *refusal = NoTrackText(track, language_);
    return 1;
  }
  if (position > n) {
    *refusal = NoSectorText(track, position, n, language_);
    return 1;
  }
  Copy(sectors_[position - 1].dataOffset, sectors_[position - 1].dataSize);
  out_.Flush();
  return error() != 0 ? 1 : 0;
}

int RawWriter::Track(int disk, int track, std::string* refusal) {
  const int n = List(track);
  if (!image_.HasTrack(track)) {
    *refusal = NoTrackText(track, language_);
    return 1;
  }
  // No sector header to read: nothing of the track is there to write. The
  // reason is the report's.
  if (n == 0) {
    const Warning why = {
        image_.GetTrackOffset(track) < 0 ? Anomaly::kTrackBeforeFile : Anomaly::kNoFirstHeader,
        disk, track};
    *refusal =
        Say(TrNoop("track {1} cannot be read: {2}"), {Number(track), WarningText(why, language_)});
    return 1;
  }
  int64_t wanted = 0;
  int64_t got = 0;
  for (int k = 0; k < n && error() == 0; ++k) {
    wanted += sectors_[k].dataSize;
    got += Copy(sectors_[k].dataOffset, sectors_[k].dataSize);
  }
  out_.Flush();
  if (error() != 0) return 1;
  // The file ends inside the track: before the sector count of the header
  // read last (the listing ends there otherwise), or inside the data of
  // the last sector listed. The bytes that are there are written.
  const SectorHeader& last = sectors_[n - 1];
  const bool headersCut = !more_ && n < last.sectorCount;
  if (!headersCut && got == wanted) return 0;
  const std::string place = Say(TrNoop("disk {1}, track {2}"), {Number(disk), Number(track)});
  std::string what;
  if (headersCut) {
    // The missing sectors' sizes are not in the file: each is counted at
    // the data size of the last header there.
    Warning cut = {Anomaly::kTrackCut, disk, track, n + 1};
    cut.found = n;
    cut.expected = last.sectorCount;
    const int missing = last.sectorCount - n;
    what = Say(missing == 1
                   ? TrNoop("{1}, {2} of {3} bytes, the missing one counted at {4} bytes")
                   : TrNoop("{1}, {2} of {3} bytes, the missing ones counted at {4} bytes each"),
               {WarningText(cut, language_), Number(got),
                Number(wanted + int64_t{missing} * last.dataSize), Number(last.dataSize)});
  } else {
    what = Say(TrNoop("the file ends inside the track: {1} of its {2} bytes are there"),
               {Number(got), Number(wanted)});
  }
  Warn(place, what);
  return 2;
}

int RawWriter::Disk(const char* path, int64_t fileSize, int disk, std::string* refusal) {
  ReportOptions options;
  options.disk = disk;
  LayoutOnly layout;
  ScanImage(image_, path, fileSize, options, &layout);
  const std::string why = Say(TrNoop("disk {1} has no uniform layout: "), {Number(disk)});
  if (!layout.seen || layout.facts.tracks == 0) {
    *refusal = why + Say(TrNoop("no track holds a sector"), {});
    return 1;
  }
  // The layout's records: from the lowest R of the disk, as many as its
  // most common number of sectors in a track, all of one size code. Every
  // sector stored must have its place in the image: none of another size
  // code, none twice, none longer than its size, no record past the range
  // (which needs the lowest R of the whole disk, so each track's highest is
  // kept for the end).
  const int perTrack = layout.facts.sectorsPerTrack;
  int lowest = 256;
  int sizeCode = -1;
  int sizeCodeTrack = -1;
  int last = -1;
  bool oddPresent = false;
  int highestOf[d88::kMaxTracks];
  for (int t = 0; t < d88::kMaxTracks; ++t) {
    highestOf[t] = -1;
    if (!image_.HasTrack(t)) continue;
    last = t;
    oddPresent = oddPresent || t % 2 == 1;
    const int n = List(t);
    if (Empty(n)) continue;
    std::bitset<256> seen;
    for (int k = 0; k < n; ++k) {
      const SectorHeader& s = sectors_[k];
      if (sizeCode < 0) {
        sizeCode = s.sizeCode;
        sizeCodeTrack = t;
      } else if (s.sizeCode != sizeCode) {
        *refusal =
            why + Say(TrNoop("track {1} has sectors of N {2}, track {3} of N {4}"),
                      {Number(sizeCodeTrack), Number(sizeCode), Number(t), Number(s.sizeCode)});
        return 1;
      }
      if (seen.test(s.record)) {
        *refusal = why + Say(TrNoop("track {1} holds R{2} twice"), {Number(t), Number(s.record)});
        return 1;
      }
      seen.set(s.record);
      if (s.dataSize > d88::NominalDataSize(s.sizeCode)) {
        *refusal = why + Say(TrNoop("track {1} R{2} holds {3} bytes, more than its {4}"),
                             {Number(t), Number(s.record), Number(s.dataSize),
                              Number(d88::NominalDataSize(s.sizeCode))});
        return 1;
      }
      lowest = std::min<int>(lowest, s.record);
      highestOf[t] = std::max<int>(highestOf[t], s.record);
    }
  }
  if (sizeCode > d88::kMaxRealSizeCode) {
    *refusal = why + Say(TrNoop("its sectors have size code {1}"), {Number(sizeCode)});
    return 1;
  }
  const int64_t sectorSize = d88::NominalDataSize(sizeCode);
  const int highest = lowest + perTrack - 1;
  for (int t = 0; t <= last; ++t) {
    if (highestOf[t] > highest) {
      *refusal = why + Say(TrNoop("track {1} holds R{2}, outside the layout's R{3}-{4}"),
                           {Number(t), Number(highestOf[t]), Number(lowest), Number(highest)});
      return 1;
    }
  }

  // One head: every header has H 0 and only even indices are present, so
  // there is one track per cylinder.
  const int step = layout.facts.heads == 1 && !oddPresent ? 2 : 1;
  const int64_t trackSize = perTrack * sectorSize;
  // A raw image holds what a floppy can: a layout that no track of any
  // media can store is not a disk's, however few bytes claim it. With
  // tracks that fit, the image is at most kMaxTracks of them, 2,050,000
  // bytes: the most a disk of the format holds.
  if (trackSize > kMaxTrackBytes) {
    *refusal = Say(TrNoop("disk {1}: a track of its layout would hold {2} x {3} = {4} bytes, more "
                          "than the {5} any floppy track holds"),
                   {Number(disk), Number(perTrack), Number(sectorSize), Number(trackSize),
                    Number(kMaxTrackBytes)});
    return 1;
  }
  const std::vector<std::string> trackFill = {Number(perTrack), Number(sectorSize)};
  for (int t = 0; t <= last && error() == 0; t += step) {
    const std::string place = Say(TrNoop("disk {1}, track {2}"), {Number(disk), Number(t)});
    if (!image_.HasTrack(t)) {
      Tell(kTrackAbsent, place,
           Say(TrNoop("absent: {1} x {2} bytes of 0xE5 stand in for it"), trackFill));
      WriteFill(trackSize);
      continue;
    }
    const int n = List(t);
    if (Empty(n)) {
      Tell(kTrackEmpty, place,
           Say(TrNoop("no sector to read: {1} x {2} bytes of 0xE5 stand in for it"), trackFill));
      WriteFill(trackSize);
      continue;
    }
    for (int r = lowest; r <= highest && error() == 0; ++r) {
      const SectorHeader* s = std::find_if(sectors_, sectors_ + n,
                                           [&](const SectorHeader& h) { return h.record == r; });
      if (s == sectors_ + n) {
        Tell(kSectorMissing, place,
             Say(TrNoop("no sector R{1}: {2} bytes of 0xE5 stand in for it"),
                 {Number(r), Number(sectorSize)}));
        WriteFill(sectorSize);
        continue;
      }
      const int32_t got = image_.ReadFileBytes(s->dataOffset, data_, s->dataSize);
      if (got < sectorSize) {
        Tell(kSectorShort, place,
             Say(TrNoop("sector R{1} holds {2} of {3} bytes: 0xE5 fills the rest"),
                 {Number(r), Number(got), Number(sectorSize)}));
      }
      out_.Write(std::string(reinterpret_cast<const char*>(data_), static_cast<size_t>(got)));
      WriteFill(sectorSize - got);
    }
  }
  out_.Flush();
  if (error() != 0) return 1;
  bool filled = false;
  for (int kind = 0; kind < kFillKinds; ++kind) {
    filled = filled || told_[kind] > 0;
    if (told_[kind] > kFillsTold) {
      Warn(Say(TrNoop("disk {1}"), {Number(disk)}),
           Say(MoreOfKind(kind), {Number(told_[kind] - kFillsTold)}));
    }
  }
  return filled ? 2 : 0;
}

}  // namespace inspector
