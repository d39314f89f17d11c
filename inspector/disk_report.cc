#include "inspector/disk_report.h"

#include <iconv.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

using d88::D88Image;
using d88::ReadLe32;
using d88::SectorHeader;

namespace {

// Appends |format| filled in from |args| to |out|, at any length.
void AppendV(std::string* out, const char* format, va_list args) {
  char line[256];
  va_list again;
  va_copy(again, args);
  const int n = std::vsnprintf(line, sizeof(line), format, args);
  if (n > 0 && n < static_cast<int>(sizeof(line))) {
    out->append(line, n);
  } else if (n > 0) {
    // A long line (a track of many sectors) is formatted again in place.
    const size_t at = out->size();
    out->resize(at + n + 1);
    std::vsnprintf(&(*out)[at], n + 1, format, again);
    out->resize(at + n);
  }
  va_end(again);
}

void Appendf(std::string* out, const char* format, ...)
    __attribute__((format(printf, 2, 3)));

void Appendf(std::string* out, const char* format, ...) {
  va_list args;
  va_start(args, format);
  AppendV(out, format, args);
  va_end(args);
}

// A file offset in hexadecimal; negative ones keep their sign.
std::string Hex(int64_t value) {
  char text[32];
  std::snprintf(text, sizeof(text), value < 0 ? "-0x%08llx" : "0x%08llx",
                static_cast<unsigned long long>(value < 0 ? -value : value));
  return text;
}

// Converts one Shift_JIS character (a single byte or a lead and a trail
// byte) to UTF-8. Returns false when the bytes are no character.
bool ConvertShiftJis(const uint8_t* bytes, size_t length, std::string* out) {
  static iconv_t converter = [] {
    iconv_t cd = iconv_open("UTF-8", "CP932");
    return cd != reinterpret_cast<iconv_t>(-1) ? cd : iconv_open("UTF-8", "SHIFT_JIS");
  }();
  if (converter == reinterpret_cast<iconv_t>(-1)) return false;
  iconv(converter, nullptr, nullptr, nullptr, nullptr);
  char input[2];
  std::memcpy(input, bytes, length);
  char output[16];
  char* in = input;
  char* outPtr = output;
  size_t inLeft = length;
  size_t outLeft = sizeof(output);
  if (iconv(converter, &in, &inLeft, &outPtr, &outLeft) == static_cast<size_t>(-1) ||
      inLeft != 0) {
    return false;
  }
  out->append(output, outPtr - output);
  return true;
}

// The nominal data length of size code N, as a number where it is small.
std::string NominalSize(int sizeCode) {
  if (sizeCode > d88::kMaxSizeCode) return "128 << " + std::to_string(sizeCode);
  return std::to_string(int64_t{128} << sizeCode) + " (128 << N)";
}

// The sector IDs of a track, compactly: "C1 H0 R1-16 N1" for a plain run,
// "C1 H0 R1,3,2 N1" for one cylinder, head and size in another order, and
// each C/H/R/N otherwise.
std::string DescribeIds(const SectorHeader* s, int n) {
  if (n == 0) return "no sectors";
  bool sameChn = true;
  bool consecutive = true;
  for (int k = 1; k < n; ++k) {
    sameChn = sameChn && s[k].cylinder == s[0].cylinder &&
              s[k].head == s[0].head && s[k].sizeCode == s[0].sizeCode;
    consecutive = consecutive && s[k].record == s[0].record + k;
  }
  std::string text;
  if (!sameChn) {
    text = "C/H/R/N";
    for (int k = 0; k < n; ++k) {
      Appendf(&text, " %d/%d/%d/%d", s[k].cylinder, s[k].head, s[k].record,
              s[k].sizeCode);
    }
    return text;
  }
  Appendf(&text, "C%d H%d R%d", s[0].cylinder, s[0].head, s[0].record);
  if (consecutive && n > 1) {
    Appendf(&text, "-%d", s[n - 1].record);
  } else if (!consecutive) {
    for (int k = 1; k < n; ++k) Appendf(&text, ",%d", s[k].record);
  }
  Appendf(&text, " N%d", s[0].sizeCode);
  return text;
}

class Reporter {
 public:
  Reporter(D88Image& image, int64_t fileSize, std::string* out)
      : image_(image), fileSize_(fileSize), out_(out), sectors_(kMaxListedSectors) {}

  int warnings() const { return warnings_; }

  void Disk(int index, const ReportOptions& options);

 private:
  void Warn(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void TrackLine(int disk, int track);
  void TrackSectors(int disk, int track);
  // Lists the sectors of |track| into sectors_ and warns of what is wrong
  // with them; returns how many were listed.
  int ListTrack(int disk, int track);

  D88Image& image_;
  const int64_t fileSize_;
  std::string* out_;
  std::vector<SectorHeader> sectors_;
  int64_t diskEnd_ = 0;
  int warnings_ = 0;
};

void Reporter::Warn(const char* format, ...) {
  out_->append("warning: ");
  va_list args;
  va_start(args, format);
  AppendV(out_, format, args);
  va_end(args);
  out_->append("\n");
  ++warnings_;
}

void Reporter::Disk(int index, const ReportOptions& options) {
  uint8_t header[d88::kDiskHeaderSize];
  if (!image_.ReadDiskHeader(index, header) || !image_.SelectDisk(index)) {
    Warn("disk %d: its header cannot be read", index);
    return;
  }
  const int64_t offset = image_.GetDiskOffset(index);
  const int32_t size = image_.GetDiskSize();
  const int media = image_.GetMediaType();
  const int protect = header[d88::kWriteProtectOffset];
  char protection[32] = "no";
  if (protect != 0) std::snprintf(protection, sizeof(protection), "protected (0x%02x)", protect);
  const char* name = image_.GetDiskName();
  Appendf(out_, "disk %d: offset %s, size %d, media %s (0x%02x), protect %s, name \"%s\"\n",
          index, Hex(offset).c_str(), size, MediaLabel(media), media, protection,
          ShowName(reinterpret_cast<const uint8_t*>(name), std::strlen(name)).c_str());

  if (header[d88::kDiskNameFieldSize - 1] != 0) {
    Warn("disk %d: the name field has no NUL: its 17th byte is 0x%02x, and the name is "
         "cut to 16 bytes", index, header[d88::kDiskNameFieldSize - 1]);
  }
  diskEnd_ = offset + size;
  if (size < d88::kDiskHeaderSize) {
    Warn("disk %d: size field %d is below the header length %d%s", index, size,
         d88::kDiskHeaderSize, size == 0 ? ": the next disk starts at the same offset" : "");
  }
  if (diskEnd_ > fileSize_) {
    Warn("disk %d: size field %d runs past the end of the file by %lld bytes", index, size,
         static_cast<long long>(diskEnd_ - fileSize_));
  }
  const bool last = index == image_.GetDiskCount() - 1;
  if (last && diskEnd_ < fileSize_ && size >= d88::kDiskHeaderSize) {
    if (image_.GetDiskCount() == d88::kMaxDisks) {
      Warn("disk %d: the file goes on after it, but only %d disks are read", index,
           d88::kMaxDisks);
    } else {
      Warn("disk %d: the last disk ends at %s, %lld bytes before the end of the file",
           index, Hex(diskEnd_).c_str(), static_cast<long long>(fileSize_ - diskEnd_));
    }
  }
  for (int t = 0; t < d88::kMaxTracks; ++t) {
    const int32_t entry = image_.GetTrackEntry(t);
    if (entry == 0) continue;
    if (entry == d88::kOldDiskHeaderSize) {
      Warn("disk %d: the first track entry is 672: the header has the older 160-entry "
           "track table, and entries 160-163 are read from the first track", index);
    }
    break;
  }

  if (options.track >= 0) {
    TrackSectors(index, options.track);
    return;
  }
  int present = 0;
  for (int t = 0; t < d88::kMaxTracks; ++t) present += image_.HasTrack(t) ? 1 : 0;
  Appendf(out_, "disk %d: %d tracks present\n", index, present);
  for (int t = 0; t < d88::kMaxTracks; ++t) TrackLine(index, t);
}

void Reporter::TrackLine(int disk, int track) {
  const int32_t entry = image_.GetTrackEntry(track);
  if (!image_.HasTrack(track)) {
    // Below the header length every entry is beyond the size; the size
    // warning says so once.
    if (entry != 0 && image_.GetDiskSize() >= d88::kDiskHeaderSize) {
      Warn("disk %d, track %d: table entry %d is beyond the disk size %d: the track is "
           "not read", disk, track, entry, image_.GetDiskSize());
    }
    return;
  }
  std::string line;
  Appendf(&line, "  track %3d at %s: ", track, Hex(image_.GetTrackOffset(track)).c_str());
  const size_t warningsAt = out_->size();
  const int n = ListTrack(disk, track);
  // The track line comes before the warnings about it.
  Appendf(&line, "%d sector%s, %s\n", n, n == 1 ? "" : "s", DescribeIds(sectors_.data(), n).c_str());
  out_->insert(warningsAt, line);
}

void Reporter::TrackSectors(int disk, int track) {
  const int32_t entry = image_.GetTrackEntry(track);
  if (!image_.HasTrack(track)) {
    Appendf(out_, "track %d: absent (table entry %d, disk size %d)\n", track, entry,
            image_.GetDiskSize());
    return;
  }
  std::string table;
  const size_t warningsAt = out_->size();
  const int n = ListTrack(disk, track);
  Appendf(&table, "track %d at %s: %d sector%s\n", track, Hex(image_.GetTrackOffset(track)).c_str(), n,
          n == 1 ? "" : "s");
  table += "  sector    C    H    R    N  count  density  deleted  status   size  data at\n";
  for (int k = 0; k < n; ++k) {
    const SectorHeader& s = sectors_[k];
    Appendf(&table, "  %6d %4d %4d %4d %4d  %5d     0x%02x     0x%02x    0x%02x  %5d  %s\n",
            k + 1, s.cylinder, s.head, s.record, s.sizeCode, s.sectorCount, s.density,
            s.deleted, s.status, s.dataSize, Hex(s.dataOffset).c_str());
  }
  out_->insert(warningsAt, table);
}

int Reporter::ListTrack(int disk, int track) {
  const int32_t entry = image_.GetTrackEntry(track);
  const int64_t start = image_.GetTrackOffset(track);
  const int n = image_.GetSectorHeaders(track, sectors_.data(), kMaxListedSectors);
  const SectorHeader* s = sectors_.data();
  if (entry < 0) {
    Warn("disk %d, track %d: table entry %d is negative", disk, track, entry);
  }
  // Past the end of the disk and differing counts are told once a track.
  bool pastDisk = false;
  bool countDiffers = false;
  for (int k = 0; k < n; ++k) {
    char where[96];
    std::snprintf(where, sizeof(where), "disk %d, track %d, sector %d (C%d H%d R%d N%d)",
                  disk, track, k + 1, s[k].cylinder, s[k].head, s[k].record, s[k].sizeCode);
    if (k == 0 && s[k].sectorCount == 0) {
      Warn("%s: sector count 0: the track reads as empty", where);
    }
    if (k > 0 && s[k].sectorCount != s[0].sectorCount && !countDiffers) {
      countDiffers = true;
      Warn("%s: sector count %d differs from %d in the first header", where,
           s[k].sectorCount, s[0].sectorCount);
    }
    if (s[k].dataSize != d88::NominalDataSize(s[k].sizeCode)) {
      Warn("%s: data size %d, not %s", where, s[k].dataSize,
           NominalSize(s[k].sizeCode).c_str());
    }
    for (int j = 0; j < k; ++j) {
      if (s[j].cylinder == s[k].cylinder && s[j].head == s[k].head &&
          s[j].record == s[k].record && s[j].sizeCode == s[k].sizeCode) {
        Warn("%s: the same C/H/R/N as sector %d, which reads find first", where, j + 1);
        break;
      }
    }
    if (s[k].status != 0) Warn("%s: status 0x%02x", where, s[k].status);
    if (s[k].deleted != 0) Warn("%s: deleted-data mark 0x%02x", where, s[k].deleted);
    const int64_t dataEnd = s[k].dataOffset + s[k].dataSize;
    if (dataEnd > fileSize_) {
      Warn("%s: the file ends inside its data: %lld of %d bytes are there", where,
           static_cast<long long>(fileSize_ > s[k].dataOffset ? fileSize_ - s[k].dataOffset : 0),
           s[k].dataSize);
    } else if (dataEnd > diskEnd_ && !pastDisk) {
      Warn("%s: the track runs past the end of disk %d at %s", where, disk,
           Hex(diskEnd_).c_str());
      pastDisk = true;
    }
  }
  if (n == kMaxListedSectors) {
    Warn("disk %d, track %d: more than %d sector headers: the listing stops", disk, track,
         kMaxListedSectors);
  } else if (n == 0) {
    Warn("disk %d, track %d: %s", disk, track,
         start < 0 ? "the track starts before the start of the file"
                   : "the file ends before the first sector header");
  } else if (n < s[n - 1].sectorCount && s[n - 1].dataOffset + s[n - 1].dataSize <= fileSize_) {
    Warn("disk %d, track %d, sector %d: the file ends inside the track: %d of %d sectors "
         "are there", disk, track, n + 1, n, s[n - 1].sectorCount);
  }
  return n;
}

}  // namespace

const char* MediaLabel(int mediaType) {
  switch (mediaType) {
    case 0x00: return "2D";
    case 0x10: return "2DD";
    case 0x20: return "2HD";
    case 0x30: return "1D";
    case 0x40: return "1DD";
    default: return "unknown";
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
      Appendf(&shown, "\\x%02X", byte);
      ++i;
    }
  }
  return shown;
}

int ReportImage(D88Image& image, const std::string& path, int64_t fileSize,
                const ReportOptions& options, std::string* out) {
  const int count = image.GetDiskCount();
  Appendf(out, "%s: %lld bytes, %d disk%s\n", path.c_str(), static_cast<long long>(fileSize),
          count, count == 1 ? "" : "s");
  Reporter reporter(image, fileSize, out);
  for (int i = 0; i < count; ++i) {
    if (options.disk < 0 || options.disk == i) reporter.Disk(i, options);
  }
  return reporter.warnings();
}
