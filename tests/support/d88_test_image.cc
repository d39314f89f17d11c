#include "tests/support/d88_test_image.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "d88/d88_format.h"

namespace d88test {

using d88::kDiskHeaderSize;
using d88::kSectorHeaderSize;

std::vector<uint8_t> SectorData(int c, int h, int r, int n, int size) {
  std::vector<uint8_t> data(size);
  for (int k = 0; k < size; ++k) data[k] = static_cast<uint8_t>(r * 16 + k);
  const int id[4] = {c, h, r, n};
  for (int k = 0; k < 4 && k < size; ++k) data[k] = static_cast<uint8_t>(id[k]);
  return data;
}

std::vector<uint8_t> NoiseBytes(size_t size, uint32_t seed) {
  // xorshift32, which never leaves a non-zero state.
  uint32_t state = seed != 0 ? seed : 1;
  std::vector<uint8_t> bytes(size);
  for (uint8_t& byte : bytes) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    byte = static_cast<uint8_t>(state >> 24);
  }
  return bytes;
}

TrackSpec PlainTrack(int index, int c, int h, int first, int count, int n) {
  TrackSpec track;
  track.index = index;
  for (int r = first; r < first + count; ++r) {
    SectorSpec sector;
    sector.c = c;
    sector.h = h;
    sector.r = r;
    sector.n = n;
    track.sectors.push_back(sector);
  }
  return track;
}

DiskSpec PlainDisk(int tracks, int sectors, int n) {
  DiskSpec disk;
  for (int t = 0; t < tracks; ++t) {
    disk.tracks.push_back(PlainTrack(t, t / 2, t % 2, 1, sectors, n));
  }
  return disk;
}

DiskSpec RawImageDisk(const std::vector<uint8_t>& raw, int cylinders, int heads, int sectors, int n,
                      uint8_t mediaType, int first) {
  DiskSpec disk;
  disk.mediaType = mediaType;
  const size_t size = size_t{128} << n;
  size_t at = 0;
  for (int c = 0; c < cylinders; ++c) {
    for (int h = 0; h < heads; ++h) {
      TrackSpec track = PlainTrack(heads == 1 ? c : 2 * c + h, c, h, first, sectors, n);
      for (SectorSpec& sector : track.sectors) {
        sector.defaultData = false;
        sector.data.assign(size, 0);
        if (at < raw.size()) {
          std::copy(raw.data() + at, raw.data() + std::min(raw.size(), at + size),
                    sector.data.data());
        }
        at += size;
      }
      disk.tracks.push_back(track);
    }
  }
  return disk;
}

DiskSpec SampleDisk() {
  DiskSpec disk = PlainDisk(160, 18);
  disk.name = "D88CUT SAMPLE";
  disk.mediaType = 0x10;
  return disk;
}

namespace {

// One block holding |fillers| empty headers and then every sector of the
// sample, led to by all 160 track entries.
DiskSpec FillerBlockDisk(int fillers, int firstCount, int fillerCount, int sectorCount) {
  TrackSpec block;
  for (int k = 0; k < fillers; ++k) {
    SectorSpec filler;
    filler.c = filler.h = filler.r = 0xFF;
    filler.sectorCount = k == 0 ? firstCount : fillerCount;
    filler.defaultData = false;
    block.sectors.push_back(filler);
  }
  for (const TrackSpec& track : SampleDisk().tracks) {
    for (SectorSpec sector : track.sectors) {
      sector.sectorCount = sectorCount;
      block.sectors.push_back(sector);
    }
  }
  DiskSpec disk;
  disk.name = "HOSTILE";
  disk.tracks.push_back(block);
  for (int t = 1; t < 160; ++t) disk.trackEntries[t] = d88::kDiskHeaderSize;
  return disk;
}

// |count| identical headers, count 65,535 and no data.
TrackSpec EmptyHeaderBlock(int count) {
  TrackSpec block;
  block.sectors.resize(count);
  for (SectorSpec& sector : block.sectors) {
    sector.sectorCount = 65535;
    sector.defaultData = false;
  }
  return block;
}

}  // namespace

DiskSpec SharedBlockDisk(int fillers) { return FillerBlockDisk(fillers, 65535, 65535, 65535); }

DiskSpec EndlessCountDisk(int fillers) { return FillerBlockDisk(fillers, 2, 1, 1); }

std::vector<uint8_t> BlockForAllDisksImage(const std::string& name, const TrackSpec& block,
                                           int64_t (*entry)(int track)) {
  DiskSpec first;
  first.name = name;
  first.tracks.push_back(block);
  for (int t = 0; t < d88::kMaxTracks; ++t) first.trackEntries[t] = entry(t);
  std::vector<DiskSpec> disks = {first};
  const int64_t firstSize =
      d88::kDiskHeaderSize + int64_t{d88::kSectorHeaderSize} * int64_t(block.sectors.size());
  for (int i = 1; i < d88::kMaxDisks; ++i) {
    DiskSpec disk;
    disk.sizeField = d88::kDiskHeaderSize;
    const int64_t offset = firstSize + (i - 1) * int64_t{d88::kDiskHeaderSize};
    for (int t = 0; t < d88::kMaxTracks; ++t) disk.trackEntries[t] = entry(t) - offset;
    disks.push_back(disk);
  }
  return BuildImage(disks);
}

std::vector<uint8_t> StaggeredHeadersImage() {
  // The last track's start and a listing after it.
  return BlockForAllDisksImage("STAGGERED", EmptyHeaderBlock(1188), [](int t) {
    return int64_t{d88::kDiskHeaderSize} + t * d88::kSectorHeaderSize;
  });
}

std::vector<uint8_t> ChainedHeadersImage() {
  return BlockForAllDisksImage("CHAINED", EmptyHeaderBlock(1100),
                               [](int) { return int64_t{d88::kDiskHeaderSize}; });
}

std::vector<uint8_t> OverlappingDisksImage(int step) {
  std::vector<uint8_t> bytes(kDiskHeaderSize, 0);
  bytes[d88::kMediaTypeOffset] = 0x10;
  for (int t = 1; t < d88::kMaxTracks; ++t) PutLe32(&bytes, d88::TrackEntryOffset(t), 0xFFFFFFFF);
  PutLe32(&bytes, d88::TrackEntryOffset(0), kDiskHeaderSize);
  if (step == 0) {
    PutLe32(&bytes, d88::kDiskSizeOffset, 0);
    bytes.resize(kDiskHeaderSize + 100, 0);
    return bytes;
  }
  PutLe32(&bytes, d88::kDiskSizeOffset, kDiskHeaderSize);
  const size_t others = size_t{kDiskHeaderSize} + (d88::kMaxDisks - 2) * size_t(step);
  bytes.resize(kDiskHeaderSize + others + 100, 0xFF);
  for (int i = 1; i < d88::kMaxDisks; ++i) {
    PutLe32(&bytes, kDiskHeaderSize + (i - 1) * size_t(step) + d88::kDiskSizeOffset,
            static_cast<uint32_t>(step));
  }
  return bytes;
}

bool WriteStaggeredChainImage(const std::string& path, bool distinct, int headers, int dataSize) {
  const int64_t step = kSectorHeaderSize + dataSize;
  const int64_t chainEnd = kDiskHeaderSize + headers * step;
  std::vector<uint8_t> filler(kSectorHeaderSize, 0);
  PutLe16(&filler, d88::kSectorCountOffset, 65535);
  PutLe16(&filler, d88::kDataSizeOffset, static_cast<uint32_t>(dataSize));
  std::vector<DiskSpec> disks(d88::kMaxDisks);
  disks[0].name = "STAGGERED CHAIN";
  disks[0].sizeField = chainEnd;
  for (int i = 0; i < d88::kMaxDisks; ++i) {
    const int64_t offset = i == 0 ? 0 : chainEnd + (i - 1) * int64_t{kDiskHeaderSize};
    if (i > 0) disks[i].sizeField = kDiskHeaderSize;
    for (int t = 0; t < d88::kMaxTracks; ++t) {
      disks[i].trackEntries[t] = kDiskHeaderSize + t * step - offset;
    }
  }
  std::ofstream out(std::filesystem::u8path(path), std::ios::binary | std::ios::trunc);
  for (int i = 0; i < d88::kMaxDisks; ++i) {
    const std::vector<uint8_t> header = BuildDisk(disks[i]);
    out.seekp(i == 0 ? 0 : chainEnd + (i - 1) * int64_t{kDiskHeaderSize});
    out.write(reinterpret_cast<const char*>(header.data()), kDiskHeaderSize);
  }
  for (int k = 0; k < headers; ++k) {
    if (distinct) {
      filler[d88::kCylinderOffset] = static_cast<uint8_t>(k / 256);
      filler[d88::kRecordOffset] = static_cast<uint8_t>(k % 256);
    }
    out.seekp(kDiskHeaderSize + k * step);
    out.write(reinterpret_cast<const char*>(filler.data()), kSectorHeaderSize);
  }
  return static_cast<bool>(out.flush());
}

bool WriteSpreadChainImage(const std::string& path, int fillers, int dataSize) {
  // The disk holds its header and the sample's sectors, stored after the
  // chain; the size field is the largest that reads take as positive.
  DiskSpec disk = SampleDisk();
  disk.name = "SPREAD CHAIN";
  std::vector<uint8_t> sectors = BuildDisk(disk);
  std::vector<uint8_t> header(sectors.begin(), sectors.begin() + kDiskHeaderSize);
  sectors.erase(sectors.begin(), sectors.begin() + kDiskHeaderSize);
  for (int t = 0; t < 160; ++t) PutLe32(&header, d88::TrackEntryOffset(t), kDiskHeaderSize);
  PutLe32(&header, d88::kDiskSizeOffset, 0x7FFFFFFF);
  // No count ends a walk ahead of the last sector.
  for (size_t at = 0; at < sectors.size(); at += kSectorHeaderSize + 256) {
    PutLe16(&sectors, at + d88::kSectorCountOffset, 65535);
  }
  std::vector<uint8_t> filler(kSectorHeaderSize, 0);
  filler[d88::kCylinderOffset] = filler[d88::kHeadOffset] = filler[d88::kRecordOffset] = 0xFF;
  PutLe16(&filler, d88::kSectorCountOffset, 65535);
  PutLe16(&filler, d88::kDataSizeOffset, static_cast<uint32_t>(dataSize));

  std::ofstream out(std::filesystem::u8path(path), std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(header.data()), kDiskHeaderSize);
  int64_t at = kDiskHeaderSize;
  for (int k = 0; k < fillers; ++k, at += kSectorHeaderSize + dataSize) {
    out.seekp(at);
    out.write(reinterpret_cast<const char*>(filler.data()), kSectorHeaderSize);
  }
  out.seekp(at);
  out.write(reinterpret_cast<const char*>(sectors.data()),
            static_cast<std::streamsize>(sectors.size()));
  return static_cast<bool>(out.flush());
}

void PutLe16(std::vector<uint8_t>* bytes, size_t offset, uint32_t value) {
  (*bytes)[offset] = static_cast<uint8_t>(value);
  (*bytes)[offset + 1] = static_cast<uint8_t>(value >> 8);
}

void PutLe32(std::vector<uint8_t>* bytes, size_t offset, uint32_t value) {
  PutLe16(bytes, offset, value & 0xFFFF);
  PutLe16(bytes, offset + 2, value >> 16);
}

std::vector<uint8_t> BuildDisk(const DiskSpec& disk) {
  std::vector<uint8_t> bytes(kDiskHeaderSize, 0);
  for (size_t i = 0; i < disk.name.size() && i < d88::kDiskNameFieldSize; ++i) {
    bytes[d88::kDiskNameOffset + i] = static_cast<uint8_t>(disk.name[i]);
  }
  bytes[d88::kWriteProtectOffset] = disk.writeProtect;
  bytes[d88::kMediaTypeOffset] = disk.mediaType;

  for (const TrackSpec& track : disk.tracks) {
    PutLe32(&bytes, d88::TrackEntryOffset(track.index), static_cast<uint32_t>(bytes.size()));
    const int count = static_cast<int>(track.sectors.size());
    for (const SectorSpec& sector : track.sectors) {
      const std::vector<uint8_t> data =
          sector.defaultData ? SectorData(sector.c, sector.h, sector.r, sector.n, 128 << sector.n)
                             : sector.data;
      std::vector<uint8_t> header(kSectorHeaderSize, 0);
      header[d88::kCylinderOffset] = static_cast<uint8_t>(sector.c);
      header[d88::kHeadOffset] = static_cast<uint8_t>(sector.h);
      header[d88::kRecordOffset] = static_cast<uint8_t>(sector.r);
      header[d88::kSizeCodeOffset] = static_cast<uint8_t>(sector.n);
      PutLe16(&header, d88::kSectorCountOffset,
              sector.sectorCount < 0 ? count : sector.sectorCount);
      header[d88::kDensityOffset] = sector.density;
      header[d88::kDeletedOffset] = sector.deleted;
      header[d88::kStatusOffset] = sector.status;
      PutLe16(&header, d88::kDataSizeOffset,
              sector.dataSizeField < 0 ? static_cast<uint32_t>(data.size()) : sector.dataSizeField);
      bytes.insert(bytes.end(), header.begin(), header.end());
      bytes.insert(bytes.end(), data.begin(), data.end());
    }
  }
  for (const auto& [index, entry] : disk.trackEntries) {
    PutLe32(&bytes, d88::TrackEntryOffset(index), static_cast<uint32_t>(entry));
  }
  PutLe32(&bytes, d88::kDiskSizeOffset,
          static_cast<uint32_t>(disk.sizeField < 0 ? bytes.size() : disk.sizeField));
  return bytes;
}

std::vector<uint8_t> BuildImage(const std::vector<DiskSpec>& disks) {
  std::vector<uint8_t> bytes;
  for (const DiskSpec& disk : disks) {
    const std::vector<uint8_t> one = BuildDisk(disk);
    bytes.insert(bytes.end(), one.begin(), one.end());
  }
  return bytes;
}

bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(std::filesystem::u8path(path), std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out.flush());
}

std::vector<uint8_t> ReadFile(const std::string& path) {
  std::ifstream in(std::filesystem::u8path(path), std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace d88test
