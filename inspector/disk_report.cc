#include "inspector/disk_report.h"

#include "fs/file_words.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

#include "os/os.h"

namespace inspector {

using d88::SectorHeader;

namespace {

// |format| filled in, at any length.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));

std::string Format(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list again;
  va_copy(again, args);
  char line[256];
  const int n = std::vsnprintf(line, sizeof(line), format, args);
  va_end(args);
  std::string text;
  if (n > 0 && n < static_cast<int>(sizeof(line))) {
    text.assign(line, n);
  } else if (n > 0) {
    text.resize(n + 1);
    std::vsnprintf(&text[0], n + 1, format, again);
    text.resize(n);
  }
  va_end(again);
  return text;
}

// The nominal data length of size code N, as a number where it is small.
std::string NominalSize(int sizeCode) {
  if (sizeCode > d88::kMaxSizeCode) return "128 << " + std::to_string(sizeCode);
  return std::to_string(d88::NominalDataSize(sizeCode)) + " (128 << N)";
}

std::string Plural(int64_t count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

std::string LayoutNotMediaText(const Warning& w) {
  const char* media = MediaLabel(w.media.media);
  std::string head = Format("the layout cannot be of media %s (0x%02x): ", media, w.media.media);
  switch (w.media.rule) {
    case MediaRule::kTrackBytes:
      return head + Format(
                        "track %d holds %lld bytes of sector data, more than the %lld a 2D or "
                        "2DD track can hold; it fits %s",
                        w.otherTrack, static_cast<long long>(w.found),
                        static_cast<long long>(w.expected), w.media.fits);
    case MediaRule::kHeads:
      return head + Format("track %d holds head-1 sectors, and %s disks have one side; it fits %s",
                           w.otherTrack, media, w.media.fits);
    case MediaRule::kCylinders:
      return head + Format(
                        "its sectors name %lld cylinders, more than the %lld that %s disks are "
                        "read with (40, and a few more); it fits %s",
                        static_cast<long long>(w.found), static_cast<long long>(w.expected), media,
                        w.media.fits);
  }
  return head;
}

}  // namespace

const char* MediaLabel(int mediaType) {
  switch (mediaType) {
    case d88::kMedia2D:
      return "2D";
    case d88::kMedia2DD:
      return "2DD";
    case d88::kMedia2HD:
      return "2HD";
    case d88::kMedia1D:
      return "1D";
    case d88::kMedia1DD:
      return "1DD";
    default:
      return "unknown";
  }
}

std::string StatusWords(int status) {
  switch (status) {
    case d88::kStatusNormal:
      return "normal";
    case d88::kStatusDeletedData:
      return "deleted data";
    case d88::kStatusIdCrcError:
      return "ID CRC error";
    case d88::kStatusDataCrcError:
      return "data CRC error";
    case d88::kStatusNoAddressMark:
      return "no address mark";
    case d88::kStatusNoDataMark:
      return "no data mark";
    default:
      return Format("0x%02x", status);
  }
}

const char* KindName(Anomaly kind) {
  switch (kind) {
    case Anomaly::kHeaderUnreadable:
      return "header_unreadable";
    case Anomaly::kNameWithoutNul:
      return "name_without_nul";
    case Anomaly::kSizeBelowHeader:
      return "size_below_header";
    case Anomaly::kSizePastFile:
      return "size_past_file";
    case Anomaly::kBytesAfterLastDisk:
      return "bytes_after_last_disk";
    case Anomaly::kMoreThanMaxDisks:
      return "more_than_64_disks";
    case Anomaly::kNextDiskPastLimit:
      return "next_disk_past_offset_limit";
    case Anomaly::kDiskRepeated:
      return "disk_repeated";
    case Anomaly::kOlderHeader:
      return "older_header";
    case Anomaly::kLayoutNotMedia:
      return "layout_not_media";
    case Anomaly::kEntryBeyondSize:
      return "entry_beyond_size";
    case Anomaly::kEntryNegative:
      return "entry_negative";
    case Anomaly::kTrackBeforeFile:
      return "track_before_file";
    case Anomaly::kNoFirstHeader:
      return "no_first_header";
    case Anomaly::kTrackCut:
      return "track_cut";
    case Anomaly::kTooManyHeaders:
      return "too_many_headers";
    case Anomaly::kTrackEmpty:
      return "track_empty";
    case Anomaly::kTracksOverlap:
      return "tracks_overlap";
    case Anomaly::kCountDiffers:
      return "count_differs";
    case Anomaly::kDataSizeNotNominal:
      return "data_size_not_nominal";
    case Anomaly::kSameIdTwice:
      return "same_id_twice";
    case Anomaly::kStatus:
      return "sector_status";
    case Anomaly::kDeletedMark:
      return "deleted_mark";
    case Anomaly::kDataPastFile:
      return "data_past_file";
    case Anomaly::kPastDiskEnd:
      return "past_disk_end";
  }
  return "";
}

std::string ShowName(const uint8_t* bytes, size_t length) {
  return d88fs::ShowDiskText(bytes, length);
}

std::string ShowPath(const char* path) { return os::EscapeName(path); }

std::string Hex(int64_t value) {
  return Format(value < 0 ? "-0x%08llx" : "0x%08llx",
                static_cast<unsigned long long>(value < 0 ? -value : value));
}

std::string StoredField(uint32_t value) {
  std::string text = std::to_string(value);
  if (value >= d88::kNegativeFieldStart) {
    text += Format(" (2^31 or more: reads take it as %d)", static_cast<int32_t>(value));
  }
  return text;
}

std::string NegativeSizeNote(const DiskFacts& disk) {
  if (disk.sizeField < d88::kNegativeFieldStart) return "";
  const int64_t next = disk.offset + static_cast<int32_t>(disk.sizeField);
  return next < 0 ? "indexing stops at this disk" : "the next disk is looked for at " + Hex(next);
}

std::string DescribeIds(const SectorHeader* s, int n) {
  if (n == 0) return "no sectors";
  bool sameChn = true;
  bool consecutive = true;
  for (int k = 1; k < n; ++k) {
    sameChn = sameChn && s[k].cylinder == s[0].cylinder && s[k].head == s[0].head &&
              s[k].sizeCode == s[0].sizeCode;
    consecutive = consecutive && s[k].record == s[0].record + k;
  }
  std::string text;
  if (!sameChn) {
    text = "C/H/R/N";
    for (int k = 0; k < n; ++k) {
      text += Format(" %d/%d/%d/%d", s[k].cylinder, s[k].head, s[k].record, s[k].sizeCode);
    }
    return text;
  }
  text = Format("C%d H%d R%d", s[0].cylinder, s[0].head, s[0].record);
  if (consecutive && n > 1) {
    text += Format("-%d", s[n - 1].record);
  } else if (!consecutive) {
    for (int k = 1; k < n; ++k) text += Format(",%d", s[k].record);
  }
  return text + Format(" N%d", s[0].sizeCode);
}

std::string SectorId(const SectorHeader& sector) {
  return Format("C%d H%d R%d N%d", sector.cylinder, sector.head, sector.record, sector.sizeCode);
}

std::string HexDump(int64_t offset, const uint8_t* bytes, int32_t length, bool squeeze) {
  static const char kDigits[] = "0123456789abcdef";
  std::string text;
  bool starred = false;
  for (int32_t at = 0; at < length; at += 16) {
    const int32_t n = std::min<int32_t>(16, length - at);
    // A whole line that repeats the one before is shown once, then "*".
    if (squeeze && at > 0 && n == 16 && std::memcmp(bytes + at, bytes + at - 16, 16) == 0) {
      if (!starred) text += "*\n";
      starred = true;
      continue;
    }
    starred = false;
    char line[80];
    int used =
        std::snprintf(line, sizeof(line), "%08llx ", static_cast<unsigned long long>(offset) + at);
    for (int k = 0; k < 16; ++k) {
      if (k == 8) line[used++] = ' ';
      line[used++] = ' ';
      line[used++] = k < n ? kDigits[bytes[at + k] >> 4] : ' ';
      line[used++] = k < n ? kDigits[bytes[at + k] & 0x0F] : ' ';
    }
    line[used++] = ' ';
    line[used++] = ' ';
    line[used++] = '|';
    for (int k = 0; k < n; ++k) {
      const uint8_t byte = bytes[at + k];
      line[used++] = byte >= 0x20 && byte < 0x7F ? static_cast<char>(byte) : '.';
    }
    line[used++] = '|';
    line[used++] = '\n';
    text.append(line, static_cast<size_t>(used));
  }
  // The end offset alone closes the dump.
  if (length > 0) text += Format("%08llx\n", static_cast<unsigned long long>(offset) + length);
  return text;
}

std::string DescribeLayout(const LayoutFacts& layout) {
  if (layout.tracks == 0) return "no sectors";
  std::string text = Plural(layout.cylinders, "cylinder", "cylinders") + " x " +
                     Plural(layout.heads, "head", "heads") + ", " +
                     Format("%d x %d-byte sectors", layout.sectorsPerTrack, layout.sectorSize);
  if (layout.commonTracks < layout.tracks) {
    text += Format(" on %d of %d tracks", layout.commonTracks, layout.tracks);
  }
  const int64_t single = layout.singleDensity;
  const int64_t dual = layout.doubleDensity;
  const int64_t other = layout.otherDensity;
  if (single == 0 && other == 0) return text + ", double density";
  if (dual == 0 && other == 0) return text + ", single density";
  text += Format(", mixed density (%lld single, %lld double", static_cast<long long>(single),
                 static_cast<long long>(dual));
  if (other > 0) text += Format(", %lld other", static_cast<long long>(other));
  return text + " sectors)";
}

std::string WarningPlace(const Warning& w) {
  std::string place = Format("disk %d", w.disk);
  if (w.track >= 0) place += Format(", track %d", w.track);
  if (w.sector > 0) place += Format(", sector %d", w.sector);
  if (w.header != nullptr) place += " (" + SectorId(*w.header) + ")";
  return place;
}

std::string WarningText(const Warning& w) {
  const long long found = static_cast<long long>(w.found);
  const long long expected = static_cast<long long>(w.expected);
  const long long length = static_cast<long long>(w.span.end - w.span.start);
  switch (w.kind) {
    case Anomaly::kHeaderUnreadable:
      return "its header cannot be read";
    case Anomaly::kNameWithoutNul:
      return Format(
          "the name field has no NUL: its 17th byte is 0x%02llx, and the name is cut to %d bytes",
          found, d88::kDiskNameLength);
    case Anomaly::kSizeBelowHeader:
      return Format("size field %lld is below the header length %lld%s", found, expected,
                    found == 0 ? ": the next disk starts at the same offset" : "");
    case Anomaly::kSizePastFile:
      return Format("size field %lld runs past the end of the file by %lld bytes", found, length);
    case Anomaly::kBytesAfterLastDisk:
      return Format("the last disk ends at %s, %lld bytes before the end of the file",
                    Hex(w.span.start).c_str(), length);
    case Anomaly::kMoreThanMaxDisks:
      return Format("the file goes on after it, but only %lld disks are read", expected);
    case Anomaly::kNextDiskPastLimit:
      return Format(
          "the file goes on for %lld bytes after it, but the next disk would start at %s, past "
          "2^31 - 1, beyond which disks are not indexed: indexing stops here",
          length, Hex(w.span.start).c_str());
    case Anomaly::kDiskRepeated:
      return Format(
          "it starts where disk %lld does, whose header it is: its warnings and tracks are "
          "told there",
          found);
    case Anomaly::kOlderHeader:
      return Format(
          "the first track entry is %lld: the header has the older %d-entry track table, and "
          "entries %d-%d are read from the first track",
          found, d88::kOldTrackCount, d88::kOldTrackCount, d88::kMaxTracks - 1);
    case Anomaly::kLayoutNotMedia:
      return LayoutNotMediaText(w);
    case Anomaly::kEntryBeyondSize:
      return Format("table entry %lld is beyond the disk size %lld: the track is not read", found,
                    expected);
    case Anomaly::kEntryNegative:
      return Format("table entry %lld is 2^31 or more: reads take it as %d", found,
                    static_cast<int32_t>(static_cast<uint32_t>(w.found)));
    case Anomaly::kTrackBeforeFile:
      return "the track starts before the start of the file";
    case Anomaly::kNoFirstHeader:
      return "the file ends before the first sector header";
    case Anomaly::kTrackCut:
      return Format("the file ends inside the track: %lld of %lld sectors are there", found,
                    expected);
    case Anomaly::kTooManyHeaders:
      return Format("more than %lld sector headers: the listing stops", expected);
    case Anomaly::kTrackEmpty:
      return "sector count 0: the track reads as empty";
    case Anomaly::kTracksOverlap:
      return Format("the track (%s-%s) overlaps track %d (%s-%s) in the file",
                    Hex(w.span.start).c_str(), Hex(w.span.end).c_str(), w.otherTrack,
                    Hex(w.otherSpan.start).c_str(), Hex(w.otherSpan.end).c_str());
    case Anomaly::kCountDiffers:
      return Format("sector count %lld differs from %lld in the first header", found, expected);
    case Anomaly::kDataSizeNotNominal:
      return Format("data size %lld, not %s", found,
                    NominalSize(w.header != nullptr ? w.header->sizeCode : 0).c_str());
    case Anomaly::kSameIdTwice:
      return Format("the same C/H/R/N as sector %d, which reads find first", w.otherSector);
    case Anomaly::kStatus:
      return Format("status 0x%02llx (%s)", found, StatusWords(static_cast<int>(found)).c_str());
    case Anomaly::kDeletedMark:
      return Format("deleted-data mark 0x%02llx", found);
    case Anomaly::kDataPastFile:
      return Format("the file ends inside its data: %lld of %lld bytes are there", found, expected);
    case Anomaly::kPastDiskEnd:
      return Format("the track runs past the end of disk %d at %s", w.disk,
                    Hex(w.span.start).c_str());
  }
  return "";
}

std::string MoreLikeItText(const Warning& place, int64_t more) {
  return Format("... and %lld more like it on this %s", static_cast<long long>(more),
                place.track < 0 ? "disk" : "track");
}

std::string NotD88Text(const NotD88Facts& why) {
  switch (why.reason) {
    case NotD88Reason::kSmallestEntry:
      return Format(
          "the smallest track entry of its first disk header is %u, where a D88 header has its "
          "length, %d (or %d in the older form)",
          why.value, d88::kDiskHeaderSize, d88::kOldDiskHeaderSize);
    case NotD88Reason::kNoEntrySize:
      return Format(
          "its first disk header has no track entry, and its size field %u is below the header "
          "length %d",
          why.value, d88::kDiskHeaderSize);
    case NotD88Reason::kNoEntryMedia:
      return Format(
          "its first disk header has no track entry, and its media byte 0x%02x is none that D88 "
          "files use",
          why.value);
    case NotD88Reason::kNoEntryReserved:
      return Format("its first disk header has no track entry, and its reserved byte %u is not 0",
                    why.value);
  }
  return "";
}

std::string NoTrackText(int track) { return Format("no track %d", track); }

std::string NoSectorText(int track, int position, int listed) {
  return Format("track %d has no sector at position %d (it lists %d)", track, position, listed);
}

}  // namespace inspector
