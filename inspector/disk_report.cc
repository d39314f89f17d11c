#include "inspector/disk_report.h"

#include <iconv.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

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

const iconv_t kNoConverter = reinterpret_cast<iconv_t>(-1);

// The Shift_JIS to UTF-8 converter, opened on first use and closed at exit.
class ShiftJisConverter {
 public:
  ShiftJisConverter() : cd_(iconv_open("UTF-8", "CP932")) {
    if (cd_ == kNoConverter) cd_ = iconv_open("UTF-8", "SHIFT_JIS");
  }
  ~ShiftJisConverter() {
    if (cd_ != kNoConverter) iconv_close(cd_);
  }
  ShiftJisConverter(const ShiftJisConverter&) = delete;
  ShiftJisConverter& operator=(const ShiftJisConverter&) = delete;
  iconv_t get() const { return cd_; }

 private:
  iconv_t cd_;
};

// Converts one Shift_JIS character (a single byte or a lead and a trail
// byte) to UTF-8. Returns false when the bytes are no character.
bool ConvertShiftJis(const uint8_t* bytes, size_t length, std::string* out) {
  static ShiftJisConverter shiftJis;
  const iconv_t converter = shiftJis.get();
  if (converter == kNoConverter) return false;
  iconv(converter, nullptr, nullptr, nullptr, nullptr);
  char input[2];
  std::memcpy(input, bytes, length);
  char output[16];
  char* in = input;
  char* outPtr = output;
  size_t inLeft = length;
  size_t outLeft = sizeof(output);
  if (iconv(converter, &in, &inLeft, &outPtr, &outLeft) == static_cast<size_t>(-1) || inLeft != 0) {
    return false;
  }
  out->append(output, outPtr - output);
  return true;
}

// The nominal data length of size code N, as a number where it is small.
std::string NominalSize(int sizeCode) {
  if (sizeCode > d88::kMaxSizeCode) return "128 << " + std::to_string(sizeCode);
  return std::to_string(d88::NominalDataSize(sizeCode)) + " (128 << N)";
}

std::string Plural(int64_t count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

}  // namespace

const char* MediaLabel(int mediaType) {
  switch (mediaType) {
    case 0x00:
      return "2D";
    case 0x10:
      return "2DD";
    case 0x20:
      return "2HD";
    case 0x30:
      return "1D";
    case 0x40:
      return "1DD";
    default:
      return "unknown";
  }
}

std::string ShowName(const uint8_t* bytes, size_t length) {
  std::string shown;
  for (size_t i = 0; i < length;) {
    const uint8_t byte = bytes[i];
    if (byte >= 0x20 && byte < 0x7F && byte != '"' && byte != '\\') {
      shown += static_cast<char>(byte);
      ++i;
    } else if (byte >= 0x80 && ConvertShiftJis(bytes + i, 1, &shown)) {
      ++i;
    } else if (byte >= 0x80 && i + 1 < length && ConvertShiftJis(bytes + i, 2, &shown)) {
      i += 2;
    } else {
      shown += Format("\\x%02X", byte);
      ++i;
    }
  }
  return shown;
}

std::string Hex(int64_t value) {
  return Format(value < 0 ? "-0x%08llx" : "0x%08llx",
                static_cast<unsigned long long>(value < 0 ? -value : value));
}

std::string StoredField(uint32_t value) {
  std::string text = std::to_string(value);
  if (value >= uint32_t{1} << 31) {
    text += Format(" (2^31 or more: reads take it as %d)", static_cast<int32_t>(value));
  }
  return text;
}

std::string NegativeSizeNote(const DiskFacts& disk) {
  if (disk.sizeField < uint32_t{1} << 31) return "";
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

std::string SectorId(const SectorHeader& s) {
  return Format("C%d H%d R%d N%d", s.cylinder, s.head, s.record, s.sizeCode);
}

std::string HexDump(int64_t offset, const uint8_t* bytes, int32_t length) {
  std::string text;
  for (int32_t at = 0; at < length; at += 16) {
    char line[96];
    int used =
        std::snprintf(line, sizeof(line), "%08llx ", static_cast<unsigned long long>(offset + at));
    for (int k = 0; k < 16; ++k) {
      if (k == 8) line[used++] = ' ';
      if (at + k < length) {
        used += std::snprintf(line + used, sizeof(line) - used, " %02x", bytes[at + k]);
      } else {
        used += std::snprintf(line + used, sizeof(line) - used, "   ");
      }
    }
    used += std::snprintf(line + used, sizeof(line) - used, "  |");
    for (int k = 0; k < 16 && at + k < length; ++k) {
      const uint8_t byte = bytes[at + k];
      line[used++] = byte >= 0x20 && byte < 0x7F ? static_cast<char>(byte) : '.';
    }
    text.append(line, used);
    text += "|\n";
  }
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
  return text + ")";
}

std::string WarningPlace(const Warning& w) {
  std::string place = Format("disk %d", w.disk);
  if (w.track >= 0) place += Format(", track %d", w.track);
  if (w.sector > 0) place += Format(", sector %d", w.sector);
  if (w.header != nullptr) place += " (" + SectorId(*w.header) + ")";
  return place;
}

std::string WarningText(const Warning& w) {
  const long long a = static_cast<long long>(w.a);
  const long long b = static_cast<long long>(w.b);
  switch (w.kind) {
    case Anomaly::kHeaderUnreadable:
      return "its header cannot be read";
    case Anomaly::kNameWithoutNul:
      return Format(
          "the name field has no NUL: its 17th byte is 0x%02llx, and the name is "
          "cut to 16 bytes",
          a);
    case Anomaly::kSizeBelowHeader:
      return Format("size field %lld is below the header length %d%s", a, d88::kDiskHeaderSize,
                    a == 0 ? ": the next disk starts at the same offset" : "");
    case Anomaly::kSizePastFile:
      return Format("size field %lld runs past the end of the file by %lld bytes", a, b);
    case Anomaly::kBytesAfterLastDisk:
      return Format("the last disk ends at %s, %lld bytes before the end of the file",
                    Hex(w.a).c_str(), b);
    case Anomaly::kMoreThanMaxDisks:
      return Format("the file goes on after it, but only %d disks are read", d88::kMaxDisks);
    case Anomaly::kOlderHeader:
      return Format(
          "the first track entry is %d: the header has the older %d-entry track "
          "table, and entries %d-%d are read from the first track",
          d88::kOldDiskHeaderSize, d88::kOldTrackCount, d88::kOldTrackCount, d88::kMaxTracks - 1);
    case Anomaly::kLayoutNotMedia: {
      const char* media = MediaLabel(static_cast<int>(w.b));
      const long long c = static_cast<long long>(w.c);
      const std::string head = Format("the layout cannot be of media %s (0x%02llx): ", media, b);
      if (w.a == kFitsByTrackBytes) {
        return head + Format(
                          "track %lld holds %lld x %lld bytes, more than the %lld a 2D or "
                          "2DD track can hold; it fits %s",
                          c, static_cast<long long>(w.d), static_cast<long long>(w.e),
                          static_cast<long long>(kDoubleDensityTrackBytes), w.label);
      }
      if (w.a == kFitsByHeads) {
        return head + Format(
                          "track %lld holds head-1 sectors, and %s disks have one side; "
                          "it fits %s",
                          c, media, w.label);
      }
      return head + Format(
                        "its sectors name %lld cylinders, more than the 40 of %s disks; "
                        "it fits %s",
                        c, media, w.label);
    }
    case Anomaly::kEntryBeyondSize:
      return Format("table entry %lld is beyond the disk size %lld: the track is not read", a, b);
    case Anomaly::kEntryNegative:
      return Format("table entry %lld is 2^31 or more: reads take it as %lld", a, b);
    case Anomaly::kTrackBeforeFile:
      return "the track starts before the start of the file";
    case Anomaly::kNoFirstHeader:
      return "the file ends before the first sector header";
    case Anomaly::kTrackCut:
      return Format("the file ends inside the track: %lld of %lld sectors are there", a, b);
    case Anomaly::kTooManyHeaders:
      return Format("more than %lld sector headers: the listing stops", a);
    case Anomaly::kTrackEmpty:
      return "sector count 0: the track reads as empty";
    case Anomaly::kTracksOverlap:
      return Format("the track (%s-%s) overlaps track %lld (%s-%s) in the file", Hex(w.b).c_str(),
                    Hex(w.c).c_str(), a, Hex(w.d).c_str(), Hex(w.e).c_str());
    case Anomaly::kCountDiffers:
      return Format("sector count %lld differs from %lld in the first header", a, b);
    case Anomaly::kDataSizeNotNominal:
      return Format("data size %lld, not %s", a,
                    NominalSize(w.header != nullptr ? w.header->sizeCode : 0).c_str());
    case Anomaly::kSameIdTwice:
      return Format("the same C/H/R/N as sector %lld, which reads find first", a);
    case Anomaly::kStatus:
      return Format("status 0x%02llx", a);
    case Anomaly::kDeletedMark:
      return Format("deleted-data mark 0x%02llx", a);
    case Anomaly::kDataPastFile:
      return Format("the file ends inside its data: %lld of %lld bytes are there", a, b);
    case Anomaly::kPastDiskEnd:
      return Format("the track runs past the end of disk %d at %s", w.disk, Hex(w.a).c_str());
  }
  return "";
}

std::string MoreLikeItText(int64_t more) {
  return Format("... and %lld more like it on this track", static_cast<long long>(more));
}

std::string NotD88Reason(const FileFacts& file, uint32_t sizeField) {
  const std::string size =
      sizeField < d88::kDiskHeaderSize
          ? Format("below the header length %d", d88::kDiskHeaderSize)
          : Format("beyond the file's %lld bytes", static_cast<long long>(file.size));
  return Format(
      "the size field of its first disk header, %u, is %s, and no track entry "
      "leads to a sector header",
      sizeField, size.c_str());
}
