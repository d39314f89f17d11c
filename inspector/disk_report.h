// The report of d88info: what a D88 image file holds, disk by disk and track
// by track, with a warning line for each anomaly found on the way.

#ifndef INSPECTOR_DISK_REPORT_H_
#define INSPECTOR_DISK_REPORT_H_

#include <cstdint>
#include <string>

#include "d88/d88_image.h"

// At most this many sector headers are listed for one track; a real track
// holds far fewer.
constexpr int kMaxListedSectors = 1024;

struct ReportOptions {
  int disk = -1;   // -1: every disk
  int track = -1;  // -1: the track list; otherwise this track's sectors
};

// Appends the report of the file |path|, of |fileSize| bytes, opened in
// |image| to |out|, and returns the number of warnings in it. |options|
// must name a disk below image.GetDiskCount() and a track below kMaxTracks
// when they name one. The image's selection changes.
int ReportImage(d88::D88Image& image, const std::string& path,
                int64_t fileSize, const ReportOptions& options,
                std::string* out);

// Disk name bytes as UTF-8: Shift_JIS converted, printable ASCII as it is,
// every other byte as \xNN.
std::string ShowName(const uint8_t* bytes, size_t length);

// "2D", "2DD", "2HD", "1D", "1DD" or "unknown", for a media-type byte.
const char* MediaLabel(int mediaType);

#endif  // INSPECTOR_DISK_REPORT_H_
