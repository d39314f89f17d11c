// A tool of another project built on the installed reader: opens a D88
// image, selects its first disk and reads track 0's first sector, C 0 H 0
// R 1 N 1. CI builds it against an installed prefix, through the CMake
// package and through pkg-config, and runs it on the sample image, whose
// sectors begin with their own C, H, R and N.
//
//   consumer IMAGE
#include <cstdio>
#include <cstring>

#include "d88/d88_image.h"
#include "d88/d88_version.h"

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  // The installed header and the installed library come from one build.
  if (std::strcmp(d88::GetLibraryVersion(), D88_VERSION_STRING) != 0) {
    std::fprintf(stderr, "consumer: library %s under header %s\n", d88::GetLibraryVersion(),
                 D88_VERSION_STRING);
    return 1;
  }
  d88::D88Image image;
  if (!image.Open(argv[1]) || !image.SelectDisk(0)) {
    std::fprintf(stderr, "consumer: %s: no disk to read\n", argv[1]);
    return 1;
  }
  uint8_t data[256];
  const int32_t got = image.ReadSector(0, 0, 0, 1, 1, data, sizeof(data));
  if (got != 256 || data[0] != 0 || data[1] != 0 || data[2] != 1 || data[3] != 1) {
    std::fprintf(stderr, "consumer: track 0 does not give C0 H0 R1 N1 whole\n");
    return 1;
  }
  std::printf("%s: disk \"%s\", %d bytes of C0 H0 R1 N1, reader %s\n", argv[1], image.GetDiskName(),
              got, D88_VERSION_STRING);
  return 0;
}
