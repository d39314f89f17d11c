// The twenty files of d88cut's cut list as the tests expect them on the
// sample image, in the order in which they are cut.

#ifndef TESTS_CUT_TABLE_H_
#define TESTS_CUT_TABLE_H_

#include <string>

namespace d88test {

// One file: its length, the sector it starts in (track index 2 x C + H)
// with the bytes skipped there, and the sector it ends in with the bytes
// used of it.
struct ExpectedCut {
  const char* name;
  int length;
  int c, h, r, skip;
  int endC, endH, endR, endBytes;
};

// clang-format off
constexpr ExpectedCut kCuts[] = {
    {"BIOS",   4088, 1, 0, 9, 6,  1, 1, 8, 254},
    {"FMDRV",  3254, 2, 0, 9, 6,  2, 1, 5, 188},
    {"FMDRV2", 3074, 1, 1, 9, 6,  2, 0, 5, 8},
    {"CSM",    3308, 9, 0, 1, 6,  9, 0, 13, 242},
    {"MUS00",   994, 37, 0, 9, 6, 37, 0, 12, 232},
    {"MUS02",   512, 39, 1, 9, 0, 39, 1, 10, 256},
    {"MUS03",   768, 39, 1, 11, 0, 39, 1, 13, 256},
    {"MUS04",   512, 39, 1, 13, 0, 39, 1, 14, 256},
    {"MUS05",   512, 39, 1, 15, 0, 39, 1, 16, 256},
    {"MUS06",  1382, 37, 0, 1, 6, 37, 0, 6, 108},
    {"MUS07",  2748, 38, 1, 11, 0, 39, 0, 5, 188},
    {"MUS08",  2748, 38, 1, 1, 0, 38, 1, 11, 188},
    {"MUS09",  1024, 39, 0, 9, 0, 39, 0, 12, 256},
    {"MUS10",   768, 39, 0, 13, 0, 39, 0, 15, 256},
    {"MUS11",  1280, 39, 1, 4, 0, 39, 1, 8, 256},
    {"MUS12",   768, 39, 1, 1, 0, 39, 1, 3, 256},
    {"MUS13",  1080, 37, 1, 9, 6, 37, 1, 13, 62},
    {"MUS14",  2310, 38, 0, 1, 6, 38, 0, 10, 12},
    {"MUS01",   512, 5, 0, 17, 0, 5, 0, 18, 256},
    {"ADPCM", 65500, 6, 0, 18, 0, 70, 0, 17, 220},
};
// clang-format on

// The twenty progress lines of a run, in order.
inline std::string ProgressLines() {
  std::string lines;
  for (const ExpectedCut& cut : kCuts) lines += std::string("cutting ... ") + cut.name + "\n";
  return lines;
}

}  // namespace d88test

#endif  // TESTS_CUT_TABLE_H_
