// Writes the sample disk image: one disk of 160 tracks of 18 sectors of 256
// bytes whose data name their sector. It holds every sector that d88cut
// reads.
#include <cstdio>

#include "tests/d88_test_image.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "Usage: %s OUTPUT.d88\n", argv[0]);
    return 1;
  }
  if (!d88test::WriteFile(argv[1], d88test::BuildDisk(d88test::SampleDisk()))) {
    std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[1]);
    return 1;
  }
  return 0;
}
