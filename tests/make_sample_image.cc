// Writes the sample disk image: one disk of 160 tracks of 18 sectors of 256
// bytes whose data name their sector. It holds every sector that d88cut
// reads. With --shared-block or --endless-counts it writes one of the two
// hostile images of the same sectors that the benchmark runs d88cut on,
// and with --chained-headers the hostile file on which d88info is tried.
#include <cstdio>
#include <string>
#include <vector>

#include "tests/d88_test_image.h"

namespace {

// The image named by |kind| ("" for the sample); empty for an unknown kind.
std::vector<uint8_t> ImageOfKind(const std::string& kind) {
  if (kind.empty()) return d88test::BuildDisk(d88test::SampleDisk());
  if (kind == "--shared-block") return d88test::BuildDisk(d88test::SharedBlockDisk());
  if (kind == "--endless-counts") return d88test::BuildDisk(d88test::EndlessCountDisk());
  if (kind == "--chained-headers") return d88test::ChainedHeadersImage();
  return {};
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<uint8_t> image =
      argc == 2 || argc == 3 ? ImageOfKind(argc == 3 ? argv[1] : "") : std::vector<uint8_t>();
  if (image.empty()) {
    std::fprintf(stderr,
                 "Usage: %s [--shared-block | --endless-counts | --chained-headers] "
                 "OUTPUT.d88\n",
                 argv[0]);
    return 1;
  }
  const char* path = argv[argc - 1];
  if (!d88test::WriteFile(path, image)) {
    std::fprintf(stderr, "%s: cannot write %s\n", argv[0], path);
    return 1;
  }
  return 0;
}
