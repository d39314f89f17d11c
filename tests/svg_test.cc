// d88info --svg through the real binary: the class and title of each
// condition's cell, the rows of tracks that hold no cells, the bound on a
// hostile image, the same bytes for the same image, its usage errors, and a
// document that xmllint takes and rsvg-convert renders.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "inspector/svg_writer.h"
#include "tests/support/d88_test_image.h"
#include "tests/support/run_program.h"

namespace {

using d88test::BuildDisk;
using d88test::CountOf;
using d88test::DiskSpec;
using d88test::PlainDisk;
using d88test::RunResult;
using d88test::TempDir;

class SvgTest : public ::testing::Test {
 protected:
  RunResult Run(const std::vector<uint8_t>& bytes, std::vector<std::string> args,
                const std::string& name = "disk.d88") {
    EXPECT_TRUE(d88test::WriteFile(dir.File(name), bytes));
    args.insert(args.begin(), D88INFO_PATH);
    args.push_back(name);
    return d88test::RunProgram(args, dir.path());
  }

  TempDir dir;
};

// The classes and the title of the cell whose title begins with |start|;
// empty when there is none.
struct Cell {
  std::string classes;
  std::string title;
};

Cell FindCell(const std::string& svg, const std::string& start) {
  const size_t title = svg.find("<title>" + start);
  if (title == std::string::npos) return {};
  const size_t rect = svg.rfind("<rect ", title);
  const size_t cls = svg.find("class=\"", rect) + 7;
  const size_t titleEnd = svg.find("</title>", title);
  return {svg.substr(cls, svg.find('"', cls) - cls), svg.substr(title + 7, titleEnd - title - 7)};
}

// A tool of the system's, or "" where there is none (Windows has none).
std::string Tool(const char* name) {
#ifdef _WIN32
  (void)name;
  return "";
#else
  const std::string path = std::string("/usr/bin/") + name;
  return std::filesystem::exists(path) ? path : "";
#endif
}

// Each condition of a sector on a disk of two tracks of four sectors: the
// classes of its cell, a part of its title, and a warning of the text
// report for that sector, so that the picture and the report agree on
// what is sound (an ID outside the layout is the picture's alone).
TEST_F(SvgTest, DrawsEachConditionWithItsClassAndTitle) {
  struct Case {
    const char* name;
    std::function<void(DiskSpec*)> change;
    size_t cut;        // bytes cut off the end of the file
    std::string cell;  // the start of the cell's title
    std::string classes;
    std::string title;   // a part of it
    bool warned = true;  // the text report warns of it
  };
  const auto sector2 = [](const std::function<void(d88test::SectorSpec*)>& f) {
    return [f](DiskSpec* d) { f(&d->tracks[0].sectors[1]); };
  };
  const std::string second = "track 0, sector 2: C0 H0 R2 N1, ";
  const Case cases[] = {
      {"sound", [](DiskSpec*) {}, 0, second, "d88-ok",
       "track 0, sector 2: C0 H0 R2 N1, 256 bytes at 0x000003d0, status normal"},
      {"deleted-data mark", sector2([](d88test::SectorSpec* s) { s->deleted = 0x10; }), 0, second,
       "d88-deleted", "status normal; deleted-data mark 0x10"},
      {"status deleted data", sector2([](d88test::SectorSpec* s) { s->status = 0x10; }), 0, second,
       "d88-deleted", "status deleted data (0x10)"},
      {"data CRC error", sector2([](d88test::SectorSpec* s) { s->status = 0xB0; }), 0, second,
       "d88-status", "status data CRC error (0xb0)"},
      {"ID CRC error", sector2([](d88test::SectorSpec* s) { s->status = 0xA0; }), 0, second,
       "d88-status", "status ID CRC error (0xa0)"},
      {"a status of no known meaning", sector2([](d88test::SectorSpec* s) { s->status = 0x42; }), 0,
       second, "d88-status", ", status 0x42"},
      {"data shorter than its size code", sector2([](d88test::SectorSpec* s) {
         s->defaultData = false;
         s->data.assign(100, 0x42);
       }),
       0, second, "d88-short",
       "100 bytes at 0x000003d0, status normal; data shorter than 128 &lt;&lt; N"},
      {"data cut by the end of the file", [](DiskSpec*) {}, 100, "track 1, sector 4: ", "d88-short",
       "; the file ends inside its data: 156 of 256 bytes there"},
      {"an ID outside the track's layout", sector2([](d88test::SectorSpec* s) { s->c = 7; }), 0,
       "track 0, sector 2: C7 H0 R2 N1", "d88-outside", "; outside the track's C0 H0 N1", false},
      {"a size code outside the track's layout", sector2([](d88test::SectorSpec* s) { s->n = 2; }),
       0, "track 0, sector 2: C0 H0 R2 N2", "d88-outside", "; outside the track's C0 H0 N1", false},
      {"a duplicate ID", [](DiskSpec* d) { d->tracks[0].sectors[2].r = 1; }, 0,
       "track 0, sector 3: C0 H0 R1 N1", "d88-dup",
       "; the same C/H/R/N as sector 1, which reads find first"},
      {"data longer than its size code", sector2([](d88test::SectorSpec* s) {
         s->defaultData = false;
         s->data.assign(300, 0x42);
       }),
       0, second, "d88-other",
       "300 bytes at 0x000003d0, status normal; data longer than 128 &lt;&lt; N"},
      {"a sector count unlike the first header's",
       sector2([](d88test::SectorSpec* s) { s->sectorCount = 9; }), 0, second, "d88-other",
       "; sector count 9, not 4 as in the first header"},
      {"data past the end of the disk", [](DiskSpec* d) { d->sizeField = 2864 - 100; }, 0,
       "track 1, sector 4: ", "d88-other", "; data past the end of the disk"},
      {"several conditions, drawn as the first", sector2([](d88test::SectorSpec* s) {
         s->status = 0xE0;
         s->deleted = 0xFF;
         s->c = 7;
       }),
       0, "track 0, sector 2: C7 H0 R2 N1", "d88-status d88-deleted d88-outside",
       "status no address mark (0xe0); deleted-data mark 0xff; outside the track's C0 H0 N1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DiskSpec disk = PlainDisk(2, 4);  // 2864 bytes; track 0 at 0x2b0, track 1 at 0x6f0
    c.change(&disk);
    std::vector<uint8_t> bytes = BuildDisk(disk);
    bytes.resize(bytes.size() - c.cut);
    const RunResult run = Run(bytes, {"--svg"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    const Cell cell = FindCell(run.out, c.cell);
    EXPECT_EQ(cell.classes, c.classes) << cell.title;
    EXPECT_NE(cell.title.find(c.title), std::string::npos) << cell.title;
    // Every other cell is sound.
    EXPECT_EQ(CountOf(run.out, "class=\"d88-ok\"><title>"), c.classes == "d88-ok" ? 8u : 7u);
    const std::string place = ", " + c.cell.substr(0, c.cell.find(':')) + " (";
    const RunResult text = Run(bytes, {});
    EXPECT_EQ(text.out.find(place) != std::string::npos, c.classes != "d88-ok" && c.warned)
        << text.out;
  }
}

// Tracks that hold no cells of their own, tracks of more cells than a row
// draws, and tracks whose headers were listed before: those are drawn as
// listed there, never as cells of their own, so that a faulty header is
// one cell, at the track where it is listed.
TEST_F(SvgTest, DrawsTracksWithoutCellsAndLongTracks) {
  struct Case {
    const char* name;
    std::function<void(DiskSpec*)> change;
    size_t size;  // the file cut to this many bytes, or 0
    std::vector<std::string> parts;
    std::vector<std::string> once = {};                     // parts found exactly once
    std::function<std::vector<uint8_t>()> image = nullptr;  // in place of the changed disk
  };
  // A data CRC error on sector 2 of track 0, whose data lie at 0x3d0.
  const auto faulty = [](DiskSpec* d) { d->tracks[0].sectors[1].status = 0xB0; };
  const std::string faultyCell =
      "class=\"d88-status\"><title>track 0, sector 2: C0 H0 R2 N1, 256 bytes at 0x000003d0, ";
  const Case cases[] = {
      {"absent tracks as one band",
       [](DiskSpec*) {},
       0,
       {"<title>tracks 2 to 163: absent (table entry 0)</title>",
        ">tracks 2 to 163: absent</text>"}},
      {"an entry beyond the disk size",
       [](DiskSpec* d) { d->trackEntries[1] = 5000; },
       0,
       {"<title>tracks 1 to 163: absent (table entry 0 or beyond the disk size)</title>"}},
      {"an empty track",
       [](DiskSpec* d) { d->tracks[1].sectors[0].sectorCount = 0; },
       0,
       {"class=\"d88-empty\"><title>track 1, sector 1: C0 H1 R1 N1, sector count 0, ",
        ">empty: sector count 0 in its first header</text>"}},
      {"a track that starts where an earlier one does",
       [](DiskSpec* d) { d->trackEntries[1] = d88::kDiskHeaderSize; },
       0,
       {"class=\"d88-sameas\"/><text x=\"112\" y=\"282\">same headers as track 0, which starts "
        "there too</text>"}},
      {"a walk stopped by the end of the file",
       [](DiskSpec*) {},
       0x6f0 + 272 + 8,
       {"class=\"d88-cut\"/><text x=\"134\" y=\"282\">stops: the file ends, 1 of 4 sectors "
        "there</text>"}},
      {"a track whose first header is past the end of the file",
       [](DiskSpec* d) {
         d->sizeField = 5000;
         d->trackEntries[2] = 3000;
       },
       0,
       {">no sector: the file ends before its first header</text>"}},
      {"a track of more sectors than a row draws",
       [](DiskSpec* d) { d->tracks[0] = d88test::PlainTrack(0, 0, 0, 1, 70); },
       0,
       {"<title>track 0, sector 64: C0 H0 R64 N1, ",
        "class=\"d88-more\"><title>6 more sectors, positions 65 to 70: 6 sound</title></rect>",
        ">+6 more</text>"}},
      {"a track of more headers than a listing takes",
       [](DiskSpec* d) {
         d->tracks[0].sectors.assign(1100, d88test::SectorSpec());
         for (d88test::SectorSpec& s : d->tracks[0].sectors) {
           s.sectorCount = 65535;
           s.defaultData = false;
         }
       },
       0,
       {"<title>960 more sectors, positions 65 to 1024: 0 sound, 960 short, 960 duplicate "
        "ID</title>",
        ">stops: more than 1024 headers</text>"}},
      {"a track that starts inside another's headers",
       [&](DiskSpec* d) {
         faulty(d);
         d->trackEntries[1] = 0x3c0;  // track 0's sector 2: a walk of 3 of its headers and 1
       },
       0,
       {">1 C0 H1</text><rect x=\"108\" y=\"273\" width=\"40\" height=\"12\" "
        "class=\"d88-listed\"><title>track 1, sectors 1-3: already listed from track 0</title>"
        "</rect><rect x=\"150\" y=\"273\" width=\"12\" height=\"12\" class=\"d88-ok\"><title>"
        "track 1, sector 4: C0 H1 R1 N1, ",
        // The legend, once the picture has such headers.
        "class=\"d88-listed\"/><text x=\"748\" y=\"156\">headers already listed at an earlier "
        "track or disk, whose cells show them</text>"},
       {faultyCell, "bytes at 0x000003d0, "}},
      {"a track that runs into headers listed before",
       [&](DiskSpec* d) {
         faulty(d);
         d->trackEntries[0] = 0x3c0;  // sectors 2-4, then track 1's first
         d->trackEntries[1] = 0x2b0;  // track 0's sectors 1-4
       },
       0,
       {"class=\"d88-ok\"><title>track 1, sector 1: C0 H0 R1 N1, ",
        "<rect x=\"122\" y=\"273\" width=\"40\" height=\"12\" class=\"d88-listed\"><title>track "
        "1, sectors 2-4: already listed from track 0</title></rect>\n"},
       {"class=\"d88-status\"><title>track 0, sector 1: C0 H0 R2 N1, 256 bytes at 0x000003d0, ",
        "bytes at 0x000003d0, "}},
      {"a disk that repeats another disk's tracks",
       nullptr,
       0,
       {"<rect x=\"108\" y=\"2631\" width=\"138\" height=\"12\" class=\"d88-listed\"><title>"
        "track 0: 4 sectors, all already listed from disk 0, track 0</title></rect><text "
        "x=\"112\" y=\"2640\">4 sectors, all already listed from disk 0, track 0</text>\n",
        ">4 sectors, all already listed from disk 0, track 1</text>\n"},
       {faultyCell, "bytes at 0x000003d0, ", "class=\"d88-listed\"><title>track 1: "},
       [&] {
         DiskSpec first = PlainDisk(2, 4);  // 2864 bytes
         faulty(&first);
         DiskSpec repeat;
         repeat.sizeField = d88::kDiskHeaderSize;
         repeat.trackEntries = {{0, 0x2b0 - 2864}, {1, 0x6f0 - 2864}};
         return d88test::BuildImage({first, repeat});
       }},
      {"an empty track whose header was listed before",
       [](DiskSpec* d) {
         d->tracks[0].sectors[3].sectorCount = 0;
         d->trackEntries[1] = 0x5e0;
       },
       0,
       {"class=\"d88-empty\"><title>track 1, sector 1: sector count 0, already listed from track "
        "0</title></rect>",
        ">empty: sector count 0 in its first header, already listed from track 0</text>"},
       {"bytes at 0x000005f0, "}},
      {"headers listed before past a row's 64 cells",
       [](DiskSpec* d) {
         d->tracks[0] = d88test::PlainTrack(0, 0, 0, 1, 70);
         d->trackEntries[0] = d88::kDiskHeaderSize + 66 * 272;  // its last 4, then track 1's
         d->trackEntries[1] = d88::kDiskHeaderSize;             // all 70
       },
       0,
       {"<title>6 more sectors, positions 65 to 70: 2 sound, 4 listed before; sectors 67-70 "
        "already listed from track 0</title>"},
       {"<title>track 0, sector 1: C0 H0 R67 N1, "}},
      {"a track of 64 disks that starts inside another's headers",
       nullptr,
       0,
       {"<title>track 1, sectors 1-1023: already listed from track 0</title></rect><rect "
        "x=\"1004\"",
        "<title>960 more sectors, positions 65 to 1024: 0 sound, 1 short, 1 duplicate ID, 959 "
        "listed before</title>",
        "<title>track 0: 1024 sectors, all already listed from disk 0, track 0</title>",
        ">1024 sectors, all listed from disk 0, track 0, stops early</text>"},
       {},
       d88test::StaggeredHeadersImage},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> bytes;
    if (c.image) {
      bytes = c.image();
    } else {
      DiskSpec disk = PlainDisk(2, 4);
      c.change(&disk);
      bytes = BuildDisk(disk);
    }
    if (c.size > 0) bytes.resize(c.size);
    const RunResult run = Run(bytes, {"--svg"});
    EXPECT_EQ(run.status, 0);
    for (const std::string& part : c.parts) {
      EXPECT_NE(run.out.find(part), std::string::npos) << part << "\n" << run.err;
    }
    for (const std::string& part : c.once) EXPECT_EQ(CountOf(run.out, part), 1u) << part;
    if (c.once.empty() && !c.image) {
      EXPECT_EQ(run.out.find("d88-listed"), std::string::npos) << "no legend of headers listed";
    }
  }
}

// 64 disks whose 164 tracks each start at a header of their own in one
// block of 11,456 headers, every one of them with several conditions. Track
// T starts 64 x (163 - T) headers into it, so that each track of disk 0
// lists 64 headers of its own before those listed at the track before, and
// every other disk's tracks are all listed at disk 0: the cells are drawn
// until the document reaches its cell budget, then every track is a row of
// words, and the whole stays within 4 MiB in flat memory.
TEST_F(SvgTest, HostileImageStaysWithinItsBound) {
  constexpr int kOwn = inspector::kMaxDrawnSectors;
  d88test::TrackSpec block;
  block.sectors.resize((d88::kMaxTracks - 1) * kOwn + 1024);
  for (size_t k = 0; k < block.sectors.size(); ++k) {
    d88test::SectorSpec& s = block.sectors[k];
    s.c = k % 3 == 0 ? 200 : 255;
    s.h = 255;
    s.r = static_cast<int>(k % 251);
    s.n = 255;
    s.sectorCount = 65535;
    s.deleted = 0xFF;
    s.status = 0xE0;
    s.defaultData = false;
  }
  // Track t starts kOwn headers before track t - 1: the tracks in reverse.
  const auto start = [](int track) -> int64_t {
    return d88::kDiskHeaderSize + (d88::kMaxTracks - 1 - track) * kOwn * d88::kSectorHeaderSize;
  };
  ASSERT_TRUE(d88test::WriteFile(dir.File("hostile.d88"),
                                 d88test::BlockForAllDisksImage("HOSTILE", block, start)));
  std::vector<std::string> argv = {D88INFO_PATH, "--svg", "hostile.d88"};
  RunResult run;
#if defined(D88_SANITIZED)
  const long long peak = -1;  // a sanitizer's own memory hides the program's
  run = d88test::RunProgram(argv, dir.path());
#else
  const long long peak = d88test::PeakMemoryKiB(argv, dir.path(), &run);
  if (peak < 0) run = d88test::RunProgram(argv, dir.path());
#endif
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  EXPECT_LE(static_cast<int64_t>(run.out.size()), inspector::kMaxSvgBytes);
  EXPECT_GT(run.out.size(), 3u << 20) << "the bound is not far from the worst case";
  if (peak >= 0) {
    EXPECT_LE(peak, 16 * 1024);
  }
  EXPECT_EQ(CountOf(run.out, "class=\"d88-id\">"), 64u * 164) << "a label for every track";
  const size_t words =
      run.out.find("class=\"d88-words\">1024 sectors, 0 sound, 960 listed before, stops early<");
  ASSERT_NE(words, std::string::npos);
  EXPECT_GT(words, static_cast<size_t>(inspector::kSvgCellBytes) - 40000);
  EXPECT_EQ(run.out.find("<title>track ", words), std::string::npos) << "no cell after words";
  // Each row in words is one line within its share of the bound.
  size_t longest = 0;
  for (size_t at = run.out.rfind('\n', words) + 1; at < run.out.size();) {
    const size_t end = run.out.find('\n', at);
    longest = std::max(longest, end - at + 1);
    at = end + 1;
  }
  EXPECT_LE(static_cast<int64_t>(longest), inspector::kMaxWordsRowBytes);
  EXPECT_EQ(CountOf(run.out, ">+960 more</text>") + 1,  // the legend's
            CountOf(run.out.substr(0, words), "d88-more\""));
  EXPECT_NE(run.out.find("<title>960 more sectors, positions 65 to 1024: 0 sound, 960 listed "
                         "before; sectors 65-1024 already listed from track 0</title>"),
            std::string::npos);
  EXPECT_EQ(CountOf(run.out, ">1024 sectors, all listed from disk 0, track 163, stops early<"),
            63u);
  EXPECT_EQ(run.out.compare(run.out.size() - 7, 7, "</svg>\n"), 0);
}

// The same image gives the same bytes, wherever it lies; names are shown
// as the text report shows them, as XML text.
TEST_F(SvgTest, GivesTheSameBytesForTheSameImage) {
  DiskSpec disk = PlainDisk(4, 5);
  disk.name = "\x93\xfa\x96\x7b&<\x01";
  disk.tracks[1].sectors[2].status = 0xB0;
  const std::vector<uint8_t> bytes = BuildDisk(disk);
  const RunResult once = Run(bytes, {"--svg"});
  std::filesystem::create_directory(std::filesystem::u8path(dir.File("sub")));
  const RunResult again = Run(bytes, {"--svg"}, "sub/disk.d88");
  EXPECT_EQ(once.status, 0);
  EXPECT_EQ(once.out, again.out);
  EXPECT_NE(once.out.find(">disk 0: \"\xE6\x97\xA5\xE6\x9C\xAC&amp;&lt;\\x01\"</text>"),
            std::string::npos)
      << once.out.substr(0, 6000);
  EXPECT_NE(once.out.find("<title id=\"d88-title\">disk.d88: 6128 bytes, 1 disk</title>"),
            std::string::npos);
  EXPECT_NE(once.out.find(">layout: 2 cylinders x 2 heads, 5 x 256-byte sectors, double density; "
                          "1 warning (d88info without --svg tells them)</text>"),
            std::string::npos);
}

TEST_F(SvgTest, RejectsOtherForms) {
  ASSERT_TRUE(d88test::WriteFile(dir.File("disk.d88"), BuildDisk(PlainDisk(2, 2))));
  const std::string tryHelp = "\nTry 'd88info --help' for more information.\n";
  struct Case {
    std::vector<std::string> args;
    std::string err;
  };
  const Case cases[] = {
      {{"--svg", "--json"}, "d88info: --svg draws a picture: not with --json" + tryHelp},
      {{"--raw", "--svg"}, "d88info: --svg draws a picture: not with --raw" + tryHelp},
      {{"--svg", "--dump"}, "d88info: --svg draws a picture: not with --dump" + tryHelp},
      {{"-v", "--svg"}, "d88info: --svg draws a picture: not with -v (--no-squeeze)" + tryHelp},
      {{"--svg", "--no-squeeze"},
       "d88info: --svg draws a picture: not with -v (--no-squeeze)" + tryHelp},
      {{"--svg", "-t", "1"}, "d88info: --svg draws whole disks: not with --track" + tryHelp},
      {{"--svg", "--sector", "1"}, "d88info: --dump and --sector need --track" + tryHelp},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.err);
    std::vector<std::string> argv = {D88INFO_PATH};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    argv.push_back("disk.d88");
    const RunResult run = d88test::RunProgram(argv, dir.path());
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, c.err);
  }
  // --check and --disk go with it; a file that is no D88 image is told in
  // the picture, with status 1.
  DiskSpec faulty = PlainDisk(2, 2);
  faulty.tracks[0].sectors[0].status = 0xB0;
  const std::vector<uint8_t> two = d88test::BuildImage({PlainDisk(2, 2), faulty});
  const RunResult both = Run(two, {"--svg", "--check"});
  EXPECT_EQ(both.status, 2) << both.err;
  const RunResult one = Run(two, {"--svg", "--check", "--disk", "0"});
  EXPECT_EQ(one.status, 0) << one.err;
  EXPECT_NE(one.out.find("height=\"2572\""), std::string::npos) << "one disk's block";
  const RunResult raw = Run(std::vector<uint8_t>(2000, 0x41), {"--svg"}, "raw.bin");
  EXPECT_EQ(raw.status, 1) << raw.err;
  EXPECT_NE(raw.out.find(">does not look like a D88 image: the smallest track entry"),
            std::string::npos);
  EXPECT_EQ(raw.out.compare(raw.out.size() - 7, 7, "</svg>\n"), 0);
}

// A disk of every condition and every kind of row, headers listed before
// among them, and the sample: valid
// XML by xmllint, rendered to PNG by rsvg-convert under the build folder,
// so that someone can look at them.
TEST_F(SvgTest, IsValidAndRenders) {
  const std::string xmllint = Tool("xmllint");
  const std::string rsvg = Tool("rsvg-convert");
  if (xmllint.empty() || rsvg.empty()) {
    GTEST_SKIP() << "needs xmllint (libxml2-utils) and rsvg-convert (librsvg2-bin)";
  }
  DiskSpec every = PlainDisk(12, 16);
  every.name = "EVERY CONDITION";
  std::vector<d88test::SectorSpec>& s = every.tracks[1].sectors;
  s[1].deleted = 0x10;
  s[3].status = 0xB0;
  s[5].defaultData = false;
  s[5].data.assign(100, 0);
  s[7].c = 9;
  s[9].r = 9;
  s[11].sectorCount = 3;
  s[13].status = 0xA0;
  s[13].deleted = 0x10;
  every.tracks[2].sectors[0].sectorCount = 0;
  every.tracks[3] = d88test::PlainTrack(3, 1, 1, 1, 70);
  every.tracks.erase(every.tracks.begin() + 4);
  every.trackEntries[5] = d88::kDiskHeaderSize;
  // Track 7 starts at track 1's ninth header (its sixth holds 100 bytes), listed there.
  every.trackEntries[7] = d88::kDiskHeaderSize + (16 + 7) * 272 + 116;
  std::vector<uint8_t> bytes = BuildDisk(every);
  bytes.resize(bytes.size() - 3000);
  struct Picture {
    std::string name;
    std::vector<uint8_t> bytes;
  };
  const Picture pictures[] = {{"every", bytes}, {"sample", BuildDisk(d88test::SampleDisk())}};
  const std::filesystem::path out = std::filesystem::u8path(D88_BUILD_DIR "/svg");
  std::filesystem::create_directories(out);
  for (const Picture& p : pictures) {
    SCOPED_TRACE(p.name);
    const RunResult run = Run(p.bytes, {"--svg"}, p.name + ".d88");
    EXPECT_EQ(run.status, 0);
    const std::string svg = (out / (p.name + ".svg")).u8string();
    const std::string png = (out / (p.name + ".png")).u8string();
    ASSERT_TRUE(d88test::WriteFile(svg, std::vector<uint8_t>(run.out.begin(), run.out.end())));
    const RunResult lint = d88test::RunProgram({xmllint, "--noout", svg}, dir.path());
    EXPECT_EQ(lint.status, 0) << lint.err;
    EXPECT_EQ(lint.err, "");
    const RunResult render = d88test::RunProgram({rsvg, "-o", png, svg}, dir.path());
    EXPECT_EQ(render.status, 0) << render.err;
    EXPECT_GT(std::filesystem::file_size(std::filesystem::u8path(png)), 10000u);
    std::printf("rendered %s\n", png.c_str());
  }
}

}  // namespace
