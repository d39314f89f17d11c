#include "tests/support/fat_image.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "tests/support/run_program.h"

namespace d88test {

namespace {

// Where the mtools programs lie, or "" when they are not installed.
std::string ToolPath(const std::string& name) {
  for (const char* dir : {"/usr/bin/", "/usr/local/bin/", "/bin/"}) {
    std::string path = dir + name;
    if (!ReadFile(path).empty()) return path;
  }
  return "";
}

bool Run(const std::string& tool, std::vector<std::string> args, const std::string& dir) {
  args.insert(args.begin(), ToolPath(tool));
  return RunProgram(args, dir).status == 0;
}

// Bytes that name their file: every 4-byte group holds |seed| and the
// group's number, so that no two files share a sector's bytes.
std::vector<uint8_t> FileBytes(int seed, size_t size) {
  std::vector<uint8_t> bytes(size);
  for (size_t k = 0; k < size; ++k) {
    const size_t group = k / 4;
    const uint32_t word = static_cast<uint32_t>(seed) << 20 | static_cast<uint32_t>(group);
    bytes[k] = static_cast<uint8_t>(word >> (8 * (k % 4)));
  }
  return bytes;
}

}  // namespace

const std::vector<FatGeometry>& FatGeometries() {
  static const std::vector<FatGeometry> kGeometries = {
      {"PC-98 2HD",
       77,
       2,
       8,
       3,
       0x20,
       {"-t", "77", "-h", "2", "-s", "8", "-S", "3", "-r", "6", "-c", "1", "-m", "0xfe"}},
      {"2DD 720K", 80, 2, 9, 2, 0x10, {"-f", "720"}},
      {"2D 360K", 40, 2, 9, 2, 0x00, {"-t", "40", "-h", "2", "-s", "9"}},
  };
  return kGeometries;
}

bool HaveMtools() {
#ifdef _WIN32
  // Under Wine the Linux mtools lie on drive Z:, but the tests cannot run
  // them as Windows programs.
  return false;
#endif
  for (const char* tool : {"mformat", "mmd", "mcopy", "mdel"}) {
    if (ToolPath(tool).empty()) return false;
  }
  return true;
}

std::vector<uint8_t> MakeFatImage(const FatGeometry& geometry, const std::string& dir,
                                  std::vector<FatFile>* files) {
#ifndef _WIN32
  setenv("MTOOLS_SKIP_CHECK", "1", 1);
#endif
  const std::string image = dir + "/fat.img";
  std::vector<std::string> format = {"-C", "-i", image};
  format.insert(format.end(), geometry.mformatArgs.begin(), geometry.mformatArgs.end());
  format.push_back("::");
  if (!Run("mformat", format, dir)) return {};
  if (!Run("mmd", {"-i", image, "::/SUB", "::/SUB/DEEP"}, dir)) return {};
  files->clear();
  int seed = 1;
  // Copies |bytes| as |path| onto the disk.
  auto put = [&](const std::string& path, size_t size) {
    FatFile file{path, FileBytes(seed++, size)};
    const std::string local = dir + "/local" + std::to_string(seed);
    if (!WriteFile(local, file.bytes)) return false;
    if (!Run("mcopy", {"-i", image, local, "::/" + path}, dir)) return false;
    files->push_back(file);
    return true;
  };
  const size_t sector = size_t{128} << geometry.n;
  const size_t sizes[] = {0, 1, 100, sector - 1, sector, sector + 1, 3 * sector, 20000};
  int number = 0;
  for (size_t size : sizes) {
    if (!put("S" + std::to_string(number++) + ".BIN", size)) return {};
  }
  if (!put("SUB/INNER.DAT", 2 * sector + 7) || !put("SUB/DEEP/LEAF.TXT", 300)) return {};
  // The fragmented file: FRAG fills the hole that GAP leaves, then goes on
  // past AFTER.
  if (!put("BEFORE.BIN", 3 * sector) || !put("GAP.BIN", 2 * sector) ||
      !put("AFTER.BIN", 3 * sector)) {
    return {};
  }
  if (!Run("mdel", {"-i", image, "::/GAP.BIN"}, dir)) return {};
  files->erase(files->end() - 2);
  if (!put("FRAG.BIN", 5 * sector + 10)) return {};
  return ReadFile(image);
}

DiskSpec FatDisk(const FatGeometry& geometry, const std::vector<uint8_t>& raw) {
  return RawImageDisk(raw, geometry.cylinders, geometry.heads, geometry.sectors, geometry.n,
                      geometry.mediaType);
}

int64_t FirstSectorOf(const FatGeometry& geometry, const std::vector<uint8_t>& raw,
                      const FatFile& file) {
  const size_t sector = size_t{128} << geometry.n;
  if (file.bytes.size() < 4) return -1;
  for (size_t at = 0; at + 4 <= raw.size(); at += sector) {
    if (std::equal(file.bytes.data(), file.bytes.data() + 4, raw.data() + at)) {
      return static_cast<int64_t>(at / sector);
    }
  }
  return -1;
}

}  // namespace d88test
