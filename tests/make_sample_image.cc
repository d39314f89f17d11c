// Writes the sample disk image: one disk of 160 tracks of 18 sectors of 256
// bytes whose data name their sector. It holds every sector that d88cut
// reads. With --shared-block or --endless-counts it writes one of the two
// hostile images of the same sectors that the benchmark runs d88cut on,
// with --chained-headers the hostile file it runs d88info on.
#include <cstdio>
#include <cstring>

#include "tests/d88_test_image.h"

int main(int argc, char** argv) {
  const char* kind = argc == 3 ? argv[1] : "";
  if ((argc != 2 && argc != 3) ||
      (argc == 3 && std::strcmp(kind, "--shared-block") != 0 &&
       std::strcmp(kind, "--endless-counts") != 0 &&
       std::strcmp(kind, "--chained-headers") != 0)) {
    std::fprintf(stderr,
                 "Usage: %s [--shared-block | --endless-counts | --chained-headers] "
                 "OUTPUT.d88\n",
                 argv[0]);
    return 1;
  }
  const char* path = argv[argc - 1];
  if (std::strcmp(kind, "--chained-headers") == 0) {
    if (!d88test::WriteFile(path, d88test::ChainedHeadersImage())) {
      std::fprintf(stderr, "%s: cannot write %s\n", argv[0], path);
      return 1;
    }
    return 0;
  }
  const d88test::DiskSpec disk = std::strcmp(kind, "--shared-block") == 0
                                     ? d88test::SharedBlockDisk()
                                 : std::strcmp(kind, "--endless-counts") == 0
                                     ? d88test::EndlessCountDisk()
                                     : d88test::SampleDisk();
  if (!d88test::WriteFile(path, d88test::BuildDisk(disk))) {
    std::fprintf(stderr, "%s: cannot write %s\n", argv[0], path);
    return 1;
  }
  return 0;
}
