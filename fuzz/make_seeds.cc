// Writes the fuzzer's seed corpus into a directory: a plain disk, a file of
// two disks and a disk cut off inside a track.
#include <cstdio>
#include <string>

#include "tests/support/d88_test_image.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "Usage: %s DIRECTORY\n", argv[0]);
    return 1;
  }
  using namespace d88test;
  const std::string dir = argv[1];
  DiskSpec plain = PlainDisk(2, 3, 0);
  plain.name = "PLAIN";
  DiskSpec other = PlainDisk(2, 2, 0);
  other.name = "OTHER";
  other.tracks[1].sectors[1].status = 0xB0;
  std::vector<uint8_t> truncated = BuildDisk(PlainDisk(2, 4, 0));
  truncated.resize(truncated.size() - 200);
  const bool ok = WriteFile(dir + "/plain.d88", BuildDisk(plain)) &&
                  WriteFile(dir + "/two_disks.d88", BuildImage({plain, other})) &&
                  WriteFile(dir + "/truncated.d88", truncated);
  return ok ? 0 : 1;
}
