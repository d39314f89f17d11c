#include "inspector/disk_report.h"

#include "fs/file_words.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

#include "i18n/i18n.h"
#include "os/os.h"

namespace inspector {

using d88::SectorHeader;
using i18n::Language;
using i18n::TrNoop;

namespace {

// The words of |english| in |language|, their placeholders filled in.
std::string Say(Language language, const char* english, const std::vector<std::string>& args) {
  return i18n::Format(i18n::Lookup(language, english), args);
}

std::string Number(int64_t value) { return std::to_string(value); }

std::string HexByte(int64_t value) {
  char text[24];
  std::snprintf(text, sizeof(text), "0x%02llx", static_cast<unsigned long long>(value));
  return text;
}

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

std::string LayoutNotMediaText(const Warning& w, Language l) {
  const std::string media = MediaLabel(w.media.media);
  const std::string track = Number(w.otherTrack);
  const std::string found = Number(w.found);
  const std::string expected = Number(w.expected);
  const std::string fits = w.media.fits;
  std::string head =
      Say(l, TrNoop("the layout cannot be of media {1} ({2}): "), {media, HexByte(w.media.media)});
  switch (w.media.rule) {
    case MediaRule::kTrackBytes:
      return head + Say(l,
                        TrNoop("track {1} holds {2} bytes of sector data, more than the {3} a 2D "
                               "or 2DD track can hold; it fits {4}"),
                        {track, found, expected, fits});
    case MediaRule::kHeads:
      return head + Say(l,
                        TrNoop("track {1} holds head-1 sectors, and {2} disks have one side; it "
                               "fits {3}"),
                        {track, media, fits});
    case MediaRule::kCylinders:
      return head + Say(l,
                        TrNoop("its sectors name {1} cylinders, more than the {2} that {3} disks "
                               "are read with (40, and a few more); it fits {4}"),
                        {found, expected, media, fits});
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
      return TrNoop("unknown");
  }
}

std::string StatusWords(int status, Language language) {
  const char* words = nullptr;
  switch (status) {
    case d88::kStatusNormal:
      words = TrNoop("normal");
      break;
    case d88::kStatusDeletedData:
      words = TrNoop("deleted data");
      break;
    case d88::kStatusIdCrcError:
      words = TrNoop("ID CRC error");
      break;
    case d88::kStatusDataCrcError:
      words = TrNoop("data CRC error");
      break;
    case d88::kStatusNoAddressMark:
      words = TrNoop("no address mark");
      break;
    case d88::kStatusNoDataMark:
      words = TrNoop("no data mark");
      break;
    default:
      return HexByte(status);
  }
  return i18n::Lookup(language, words);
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

std::string StoredField(uint32_t value, Language language) {
  std::string text = std::to_string(value);
  if (value >= d88::kNegativeFieldStart) {
    text += Say(language, TrNoop(" (2^31 or more: reads take it as {1})"),
                {Number(static_cast<int32_t>(value))});
  }
  return text;
}

std::string NegativeSizeNote(const DiskFacts& disk, Language language) {
  if (disk.sizeField < d88::kNegativeFieldStart) return "";
  const int64_t next = disk.offset + static_cast<int32_t>(disk.sizeField);
  return next < 0 ? i18n::Lookup(language, TrNoop("indexing stops at this disk"))
                  : Say(language, TrNoop("the next disk is looked for at {1}"), {Hex(next)});
}

std::string DescribeIds(const SectorHeader* s, int n, Language language) {
  if (n == 0) return i18n::Lookup(language, TrNoop("no sectors"));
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

std::string DescribeLayout(const LayoutFacts& layout, Language l) {
  if (layout.tracks == 0) return i18n::Lookup(l, TrNoop("no sectors"));
  std::string text =
      Say(l, layout.cylinders == 1 ? TrNoop("{1} cylinder x {2}") : TrNoop("{1} cylinders x {2}"),
          {Number(layout.cylinders),
           Say(l, layout.heads == 1 ? TrNoop("{1} head") : TrNoop("{1} heads"),
               {Number(layout.heads)})}) +
      Say(l, TrNoop(", {1} x {2}-byte sectors"),
          {Number(layout.sectorsPerTrack), Number(layout.sectorSize)});
  if (layout.commonTracks < layout.tracks) {
    text += Say(l, TrNoop(" on {1} of {2} tracks"),
                {Number(layout.commonTracks), Number(layout.tracks)});
  }
  const int64_t single = layout.singleDensity;
  const int64_t dual = layout.doubleDensity;
  const int64_t other = layout.otherDensity;
  if (single == 0 && other == 0) return text + i18n::Lookup(l, TrNoop(", double density"));
  if (dual == 0 && other == 0) return text + i18n::Lookup(l, TrNoop(", single density"));
  if (other > 0) {
    return text + Say(l, TrNoop(", mixed density ({1} single, {2} double, {3} other sectors)"),
                      {Number(single), Number(dual), Number(other)});
  }
  return text + Say(l, TrNoop(", mixed density ({1} single, {2} double sectors)"),
                    {Number(single), Number(dual)});
}

std::string WarningPlace(const Warning& w, Language l) {
  std::string place = Say(l, TrNoop("disk {1}"), {Number(w.disk)});
  if (w.track >= 0) place += Say(l, TrNoop(", track {1}"), {Number(w.track)});
  if (w.sector > 0) place += Say(l, TrNoop(", sector {1}"), {Number(w.sector)});
  if (w.header != nullptr) place += " (" + SectorId(*w.header) + ")";
  return place;
}

std::string WarningText(const Warning& w, Language l) {
  const std::string found = Number(w.found);
  const std::string expected = Number(w.expected);
  const std::string length = Number(w.span.end - w.span.start);
  const std::string start = Hex(w.span.start);
  switch (w.kind) {
    case Anomaly::kHeaderUnreadable:
      return i18n::Lookup(l, TrNoop("its header cannot be read"));
    case Anomaly::kNameWithoutNul:
      return Say(l,
                 TrNoop("the name field has no NUL: its 17th byte is {1}, and the name is cut to "
                        "{2} bytes"),
                 {HexByte(w.found), Number(d88::kDiskNameLength)});
    case Anomaly::kSizeBelowHeader:
      return Say(l,
                 w.found == 0 ? TrNoop("size field {1} is below the header length {2}: the next "
                                       "disk starts at the same offset")
                              : TrNoop("size field {1} is below the header length {2}"),
                 {found, expected});
    case Anomaly::kSizePastFile:
      return Say(l, TrNoop("size field {1} runs past the end of the file by {2} bytes"),
                 {found, length});
    case Anomaly::kBytesAfterLastDisk:
      return Say(l, TrNoop("the last disk ends at {1}, {2} bytes before the end of the file"),
                 {start, length});
    case Anomaly::kMoreThanMaxDisks:
      return Say(l, TrNoop("the file goes on after it, but only {1} disks are read"), {expected});
    case Anomaly::kNextDiskPastLimit:
      return Say(l,
                 TrNoop("the file goes on for {1} bytes after it, but the next disk would start "
                        "at {2}, past 2^31 - 1, beyond which disks are not indexed: indexing "
                        "stops here"),
                 {length, start});
    case Anomaly::kDiskRepeated:
      return Say(l,
                 TrNoop("it starts where disk {1} does, whose header it is: its warnings and "
                        "tracks are told there"),
                 {found});
    case Anomaly::kOlderHeader:
      return Say(l,
                 TrNoop("the first track entry is {1}: the header has the older {2}-entry track "
                        "table, and entries {2}-{3} are read from the first track"),
                 {found, Number(d88::kOldTrackCount), Number(d88::kMaxTracks - 1)});
    case Anomaly::kLayoutNotMedia:
      return LayoutNotMediaText(w, l);
    case Anomaly::kEntryBeyondSize:
      return Say(l, TrNoop("table entry {1} is beyond the disk size {2}: the track is not read"),
                 {found, expected});
    case Anomaly::kEntryNegative:
      return Say(l, TrNoop("table entry {1} is 2^31 or more: reads take it as {2}"),
                 {found, Number(static_cast<int32_t>(static_cast<uint32_t>(w.found)))});
    case Anomaly::kTrackBeforeFile:
      return i18n::Lookup(l, TrNoop("the track starts before the start of the file"));
    case Anomaly::kNoFirstHeader:
      return i18n::Lookup(l, TrNoop("the file ends before the first sector header"));
    case Anomaly::kTrackCut:
      return Say(l, TrNoop("the file ends inside the track: {1} of {2} sectors are there"),
                 {found, expected});
    case Anomaly::kTooManyHeaders:
      return Say(l, TrNoop("more than {1} sector headers: the listing stops"), {expected});
    case Anomaly::kTrackEmpty:
      return i18n::Lookup(l, TrNoop("sector count 0: the track reads as empty"));
    case Anomaly::kTracksOverlap:
      return Say(l, TrNoop("the track ({1}-{2}) overlaps track {3} ({4}-{5}) in the file"),
                 {start, Hex(w.span.end), Number(w.otherTrack), Hex(w.otherSpan.start),
                  Hex(w.otherSpan.end)});
    case Anomaly::kCountDiffers:
      return Say(l, TrNoop("sector count {1} differs from {2} in the first header"),
                 {found, expected});
    case Anomaly::kDataSizeNotNominal:
      return Say(l, TrNoop("data size {1}, not {2}"),
                 {found, NominalSize(w.header != nullptr ? w.header->sizeCode : 0)});
    case Anomaly::kSameIdTwice:
      return Say(l, TrNoop("the same C/H/R/N as sector {1}, which reads find first"),
                 {Number(w.otherSector)});
    case Anomaly::kStatus:
      return Say(l, TrNoop("status {1} ({2})"),
                 {HexByte(w.found), StatusWords(static_cast<int>(w.found), l)});
    case Anomaly::kDeletedMark:
      return Say(l, TrNoop("deleted-data mark {1}"), {HexByte(w.found)});
    case Anomaly::kDataPastFile:
      return Say(l, TrNoop("the file ends inside its data: {1} of {2} bytes are there"),
                 {found, expected});
    case Anomaly::kPastDiskEnd:
      return Say(l, TrNoop("the track runs past the end of disk {1} at {2}"),
                 {Number(w.disk), start});
  }
  return "";
}

std::string MoreLikeItText(const Warning& place, int64_t more, Language l) {
  return Say(l,
             place.track < 0 ? TrNoop("... and {1} more like it on this disk")
                             : TrNoop("... and {1} more like it on this track"),
             {Number(more)});
}

std::string NotD88Text(const NotD88Facts& why, Language l) {
  const std::string value = Number(why.value);
  switch (why.reason) {
    case NotD88Reason::kSmallestEntry:
      return Say(l,
                 TrNoop("the smallest track entry of its first disk header is {1}, where a D88 "
                        "header has its length, {2} (or {3} in the older form)"),
                 {value, Number(d88::kDiskHeaderSize), Number(d88::kOldDiskHeaderSize)});
    case NotD88Reason::kNoEntrySize:
      return Say(l,
                 TrNoop("its first disk header has no track entry, and its size field {1} is "
                        "below the header length {2}"),
                 {value, Number(d88::kDiskHeaderSize)});
    case NotD88Reason::kNoEntryMedia:
      return Say(l,
                 TrNoop("its first disk header has no track entry, and its media byte {1} is "
                        "none that D88 files use"),
                 {HexByte(why.value)});
    case NotD88Reason::kNoEntryReserved:
      return Say(l,
                 TrNoop("its first disk header has no track entry, and its reserved byte {1} is "
                        "not 0"),
                 {value});
  }
  return "";
}

std::string NoTrackText(int track, Language l) {
  return Say(l, TrNoop("no track {1}"), {Number(track)});
}

std::string NoSectorText(int track, int position, int listed, Language l) {
  return Say(l, TrNoop("track {1} has no sector at position {2} (it lists {3})"),
             {Number(track), Number(position), Number(listed)});
}

}  // namespace inspector
