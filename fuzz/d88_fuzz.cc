// libFuzzer target: writes the input to a file and drives the reader and
// the d88info report over it. The first bytes of the input (the disk name
// of a D88 file, which nothing else depends on) choose the addresses,
// ranges and lengths of the reads, so the fuzzer varies them freely.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "d88/d88_image.h"
#include "inspector/disk_report.h"

namespace {

constexpr int kMaxRunLength = 70000;

const std::string& InputPath() {
  static const std::string path = [] {
    // Memory-backed when the system has it: the file is written per input.
    char pattern[] = "/dev/shm/d88_fuzz.XXXXXX";
    char fallback[] = "/tmp/d88_fuzz.XXXXXX";
    int fd = mkstemp(pattern);
    char* name = pattern;
    if (fd < 0) {
      fd = mkstemp(fallback);
      name = fallback;
    }
    if (fd < 0) std::abort();
    close(fd);
    return std::string(name);
  }();
  return path;
}

uint8_t g_buffer[kMaxRunLength];
uint8_t g_ids[4 * 300];

uint8_t Pick(const uint8_t* data, size_t size, size_t index) {
  return index < size ? data[index] : 0;
}

// Lists |track| with several capacities and reads each sector listed, and a
// run from the first one.
void ReadTrack(d88::D88Image& image, int track, int32_t limit, int32_t length) {
  for (int capacity : {0, 3, 10, 64}) {
    const int32_t listed = image.GetSectorIds(track, g_ids, capacity);
    if (listed < 0 || listed > capacity || listed % 4 != 0) std::abort();
  }
  const int32_t listed = image.GetSectorIds(track, g_ids, sizeof(g_ids));
  for (int32_t k = 0; k < listed; k += 4) {
    const int32_t got = image.ReadSector(track, g_ids[k], g_ids[k + 1], g_ids[k + 2],
                                         g_ids[k + 3], g_buffer, limit);
    if (got < 0 || got > (limit < 0 ? 0 : limit)) std::abort();
  }
  if (listed >= 4) {
    const int32_t got = image.ReadSectors(track, g_ids[0], g_ids[1], g_ids[2], g_ids[3],
                                          g_buffer, length);
    if (got < 0 || got > length) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string& path = InputPath();
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) std::abort();
  if (size > 0 && std::fwrite(data, 1, size, file) != size) std::abort();
  if (std::fclose(file) != 0) std::abort();

  d88::D88Image image;
  if (!image.Open(path.c_str())) std::abort();

  // Read parameters from the name field.
  const int32_t limit = static_cast<int8_t>(Pick(data, size, 0)) * 3;
  const int32_t first = Pick(data, size, 1) % 20;
  const int32_t last = Pick(data, size, 2) % 20;
  const int32_t length =
      (Pick(data, size, 3) | Pick(data, size, 4) << 8) % kMaxRunLength;
  const int32_t sizeCode = static_cast<int32_t>(Pick(data, size, 5) % 12) - 1;
  const int32_t track = static_cast<int32_t>(Pick(data, size, 6)) - 4;

  const int count = image.GetDiskCount();
  for (int disk = -1; disk <= count + 1; ++disk) {
    const bool selected = image.SelectDisk(disk);
    if (image.GetDiskName()[d88::kDiskNameLength] != '\0') std::abort();
    if (image.GetMediaType() < -1 || image.GetMediaType() > 255) std::abort();
    if (selected != (disk >= 0 && disk < count)) std::abort();
    // A disk at the offset of an earlier one (a size field of 0 repeats a
    // header up to 64 times) reads the same again: its sectors are read once.
    if (selected && disk > 0 && image.GetDiskOffset(disk) <= image.GetDiskOffset(disk - 1)) {
      continue;
    }
    image.SetSectorRange(first, last);
    for (int t = -1; t <= d88::kMaxTracks; ++t) ReadTrack(image, t, limit, length);
    const int32_t got = image.ReadSectors(track, Pick(data, size, 7), Pick(data, size, 8),
                                          Pick(data, size, 9), sizeCode, g_buffer, length);
    if (got < 0 || got > length) std::abort();
  }

  // The inspector's scan: of every disk where they are few, otherwise of
  // the first, one chosen and the last; then one track's sector table.
  std::string report;
  ReportOptions options;
  if (count <= 4) {
    ReportImage(image, path, static_cast<int64_t>(size), options, &report);
  } else {
    for (int disk : {0, Pick(data, size, 10) % count, count - 1}) {
      options.disk = disk;
      ReportImage(image, path, static_cast<int64_t>(size), options, &report);
    }
  }
  if (count > 0) {
    options.disk = Pick(data, size, 10) % count;
    options.track = Pick(data, size, 11) % d88::kMaxTracks;
    ReportImage(image, path, static_cast<int64_t>(size), options, &report);
  }
  image.Open();
  return 0;
}
