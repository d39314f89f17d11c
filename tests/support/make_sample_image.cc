// Writes the sample disk image: one disk of 160 tracks of 18 sectors of 256
// bytes whose data name their sector. It holds every sector that d88cut
// reads. An option chooses instead one of the hostile images of the same
// sectors that the benchmarks run d88cut on, or the hostile file on which
// d88info is tried.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tests/support/d88_test_image.h"

namespace {

const char kUsage[] =
    "usage: make_sample_image [--shared-block | --endless-counts | --chained-headers |\n"
    "                          --spread-chain | --spread-chain-16k | --staggered-chain |\n"
    "                          --staggered-distinct | --overlapping-disks |\n"
    "                          --shifted-disks] [--] OUTPUT.d88\n"
    "       make_sample_image --wrap-2hd RAW [--] OUTPUT.d88\n";

const char kHelp[] =
    "Writes the sample D88 image, or with an option a hostile image:\n"
    "  --shared-block     all track entries lead to one block of 65,535 headers\n"
    "  --endless-counts   1,048,576 headers whose counts never end a walk\n"
    "  --chained-headers  64 disks whose tracks all list 1,024 identical headers\n"
    "  --spread-chain     a sparse 4.1 GB file: a chain of headers 64 KiB apart\n"
    "                     ahead of every sector\n"
    "  --spread-chain-16k the same, 1.0 GB: the headers 16 KiB apart\n"
    "  --staggered-chain  a sparse 19.5 MB file: 64 disks whose tracks start one\n"
    "                     header apart along one chain of headers 16 KiB apart\n"
    "  --staggered-distinct the same, each header of the chain another\n"
    "  --overlapping-disks  788 bytes: 64 disk headers at one offset, each track\n"
    "                     entry 2^32 - 1\n"
    "  --shifted-disks    1,724 bytes: disk 0, then 63 disk headers 4 bytes apart,\n"
    "                     each track entry 2^32 - 1 but where a size field lies\n"
    "  --wrap-2hd RAW     the raw sector image RAW as a PC-98 2HD disk: 77 cylinders,\n"
    "                     2 heads, 8 sectors of 1024 bytes\n";

int Usage(const char* problem) {
  std::fprintf(stderr, "make_sample_image: %s\n%s", problem, kUsage);
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  std::string kind;
  const char* path = nullptr;
  std::string raw;  // --wrap-2hd: the raw image
  bool options = true;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (options && arg == "--help") {
      std::printf("%s\n%s", kUsage, kHelp);
      return std::fflush(stdout) == 0 ? 0 : 1;
    }
    if (options && arg == "--wrap-2hd" && i + 1 < argc && kind.empty()) {
      kind = arg;
      raw = argv[++i];
    } else if (options && arg == "--") {
      options = false;
    } else if (options && arg.size() > 1 && arg[0] == '-') {
      if (!kind.empty()) return Usage("one image at a time");
      if (arg != "--shared-block" && arg != "--endless-counts" && arg != "--chained-headers" &&
          arg != "--spread-chain" && arg != "--spread-chain-16k" && arg != "--staggered-chain" &&
          arg != "--staggered-distinct" && arg != "--overlapping-disks" &&
          arg != "--shifted-disks") {
        return Usage(("unknown option '" + arg + "'").c_str());
      }
      kind = arg;
    } else if (path == nullptr) {
      path = argv[i];
    } else {
      return Usage("one output at a time");
    }
  }
  if (path == nullptr) return Usage("no output given");

  bool written = false;
  if (kind == "--wrap-2hd") {
    const std::vector<uint8_t> bytes = d88test::ReadFile(raw);
    written = !bytes.empty() && d88test::WriteFile(path, d88test::BuildDisk(d88test::RawImageDisk(
                                                             bytes, 77, 2, 8, 3, 0x20)));
  } else if (kind == "--spread-chain") {
    written = d88test::WriteSpreadChainImage(path);
  } else if (kind == "--spread-chain-16k") {
    written = d88test::WriteSpreadChainImage(path, 65535 - 160 * 18, 16384);
  } else if (kind == "--staggered-chain" || kind == "--staggered-distinct") {
    written = d88test::WriteStaggeredChainImage(path, kind == "--staggered-distinct");
  } else {
    const std::vector<uint8_t> image =
        kind == "--shared-block"        ? d88test::BuildDisk(d88test::SharedBlockDisk())
        : kind == "--endless-counts"    ? d88test::BuildDisk(d88test::EndlessCountDisk())
        : kind == "--chained-headers"   ? d88test::ChainedHeadersImage()
        : kind == "--overlapping-disks" ? d88test::OverlappingDisksImage(0)
        : kind == "--shifted-disks"     ? d88test::OverlappingDisksImage(4)
                                        : d88test::BuildDisk(d88test::SampleDisk());
    written = d88test::WriteFile(path, image);
  }
  if (!written) {
    std::fprintf(stderr, "make_sample_image: cannot write %s\n", path);
    return 1;
  }
  return 0;
}
