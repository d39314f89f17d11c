// d88info --svg through the real binary: the class and title of each
// condition's cell, the rows of tracks that hold no cells, the bound on a
// hostile image in English and in Japanese, the same bytes for the same
// image, its usage errors, its Japanese words on the same elements, and a
// document that xmllint takes and rsvg-convert renders.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#ifdef D88_HAVE_JSON
#include <nlohmann/json.hpp>
#endif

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

// The programs run under LC_ALL=|locale| while it lives, and under C.UTF-8,
// as every other test runs them, after it.
class Locale {
 public:
  explicit Locale(const char* locale) { Set(locale); }
  ~Locale() { Set("C.UTF-8"); }
  Locale(const Locale&) = delete;
  Locale& operator=(const Locale&) = delete;

 private:
  static void Set(const char* locale) {
#ifdef _WIN32
    _putenv_s("LC_ALL", locale);
#else
    setenv("LC_ALL", locale, 1);
#endif
  }
};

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
  std::string element;  // the cell's element up to its title
};

Cell FindCell(const std::string& svg, const std::string& start) {
  const size_t title = svg.find("<title>" + start);
  if (title == std::string::npos) return {};
  const size_t rect = svg.rfind("<rect ", title);
  const size_t cls = svg.find("class=\"", rect) + 7;
  const size_t titleEnd = svg.find("</title>", title);
  return {svg.substr(cls, svg.find('"', cls) - cls), svg.substr(title + 7, titleEnd - title - 7),
          svg.substr(rect, title - rect)};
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

// A disk of every condition and every kind of row, headers listed before
// among them, cut off inside its last track.
std::vector<uint8_t> EveryConditionImage() {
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
  return bytes;
}

// A one-sided disk, media 1D: track T holds C T, H 0.
DiskSpec OneSidedDisk(int tracks, int sectors) {
  DiskSpec disk;
  disk.mediaType = 0x30;
  for (int t = 0; t < tracks; ++t) disk.tracks.push_back(d88test::PlainTrack(t, t, 0, 1, sectors));
  return disk;
}

// Each condition of a sector on a disk of two tracks of four sectors: the
// classes of its cell, a part of its title, its data- attributes, and a
// warning of the text report for that sector, so that the picture and the
// report agree on what is sound (an ID outside the layout is no warning).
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
       "d88-status", "status deleted data (0x10)"},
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
      {"data cut by the end of the file", [](DiskSpec*) {}, 100, "track 1, sector 4: ",
       "d88-cutoff", "; the file ends inside its data: 156 of 256 bytes there"},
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
    int track = 0, index = 0, ch = 0, hh = 0, r = 0, n = 0;
    ASSERT_EQ(std::sscanf(cell.title.c_str(), "track %d, sector %d: C%d H%d R%d N%d", &track,
                          &index, &ch, &hh, &r, &n),
              6)
        << cell.title;
    EXPECT_NE(cell.element.find(" data-disk=\"0\" data-track=\"" + std::to_string(track) +
                                "\" data-index=\"" + std::to_string(index) + "\" data-c=\"" +
                                std::to_string(ch) + "\" data-h=\"" + std::to_string(hh) +
                                "\" data-r=\"" + std::to_string(r) + "\" data-n=\"" +
                                std::to_string(n) + "\">"),
              std::string::npos)
        << cell.element;
    // Every other cell is sound.
    EXPECT_EQ(CountOf(run.out, "class=\"d88-ok\" data-disk"), c.classes == "d88-ok" ? 8u : 7u);
    const std::string place = ", " + c.cell.substr(0, c.cell.find(':')) + " (";
    const RunResult text = Run(bytes, {});
    EXPECT_EQ(text.out.find(place) != std::string::npos, c.classes != "d88-ok" && c.warned)
        << text.out;
  }
}

// Every id of |svg| once; data-track only on a track's group, a sector's
// cell and a "+N more" cell; every track's group, and every sector's cell,
// in the group of its disk and track.
void ExpectIdsAndData(const std::string& svg) {
  std::set<std::string> ids;
  for (size_t at = svg.find(" id=\""); at != std::string::npos; at = svg.find(" id=\"", at + 1)) {
    const std::string id = svg.substr(at + 5, svg.find('"', at + 5) - at - 5);
    EXPECT_TRUE(ids.insert(id).second) << "id " << id << " twice";
  }
  size_t groups = 0, cells = 0, more = 0;
  std::string disk, track;  // the groups open at a cell
  for (size_t at = svg.find(" data-track=\""); at != std::string::npos;
       at = svg.find(" data-track=\"", at + 1)) {
    const size_t start = svg.rfind('<', at);
    const std::string element = svg.substr(start, svg.find('>', at) - start);
    const size_t value = at + 13;
    const std::string t = svg.substr(value, svg.find('"', value) - value);
    const size_t d = element.find(" data-disk=\"") + 12;
    const std::string dd = element.substr(d, element.find('"', d) - d);
    if (element.compare(0, 6, "<g id=") == 0) {
      ++groups;
      std::string id = "d";
      id.append(dd).append("-t").append(t);
      EXPECT_EQ(element.substr(7, element.find('"', 7) - 7), id) << element;
      EXPECT_NE(svg.rfind(std::string("<g id=\"d").append(dd).append("\">"), start),
                std::string::npos)
          << element;
      disk = dd;
      track = t;
    } else if (element.find(" data-index=\"") != std::string::npos) {
      ++cells;
      EXPECT_EQ(dd, disk) << element;
      EXPECT_EQ(t, track) << element;
    } else {
      ++more;
      std::string head = "class=\"d88-more\" data-disk=\"";
      head.append(dd).append("\" data-track=\"").append(t).append("\" data-more=\"");
      EXPECT_NE(element.find(head), std::string::npos) << element;
    }
  }
  EXPECT_GT(groups, 0u);
  EXPECT_EQ(cells, CountOf(svg, " data-index=\""));
  EXPECT_EQ(more, CountOf(svg, " data-more=\""));
}

// Tracks that hold no cells of their own, tracks the table does not have,
// tracks of more cells than a row draws, and tracks whose headers were
// listed before: those are drawn as listed there, never as cells of their
// own, so that a faulty header is one cell, at the track where it is
// listed.
TEST_F(SvgTest, DrawsTracksWithoutCellsAndLongTracks) {
  struct Case {
    const char* name;
    std::function<void(DiskSpec*)> change;
    size_t size;  // the file cut to this many bytes, or 0
    std::vector<std::string> parts;
    std::vector<std::string> once = {};                     // parts found exactly once
    std::function<std::vector<uint8_t>()> image = nullptr;  // in place of the changed disk
    std::vector<std::string> none = {};                     // parts not found
  };
  // A data CRC error on sector 2 of track 0, whose data lie at 0x3d0.
  const auto faulty = [](DiskSpec* d) { d->tracks[0].sectors[1].status = 0xB0; };
  const std::string faultyCell =
      "class=\"d88-status\" data-disk=\"0\" data-track=\"0\" data-index=\"2\" data-c=\"0\" "
      "data-h=\"0\" data-r=\"2\" data-n=\"1\"><title>track 0, sector 2: C0 H0 R2 N1, 256 bytes at "
      "0x000003d0, ";
  const Case cases[] = {
      {"absent tracks between two: a side of each cylinder, and one row between",
       [](DiskSpec* d) { d->tracks[1].index = 9; },
       0,
       {"<g id=\"d0-absent1\" class=\"d88-absent\">",
        "<title>track 1: absent (table entry 0)</title>",
        "<g id=\"d0-absent2\" class=\"d88-absent\"><rect x=\"4\" ",
        "<title>tracks 2 to 7 (cylinders 1 to 3): absent (table entry 0)</title></rect>",
        // Its words once, in its title and its text.
        "class=\"d88-dim\">tracks 2 to 7 (cylinders 1 to 3): absent (table entry 0)</text></g>\n",
        "<g id=\"d0-absent8\" class=\"d88-absent\">", "<g id=\"d0-t9\" data-disk=\"0\" "},
       {},
       nullptr,
       {"d0-absent10", "to 163"}},
      {"an entry beyond the disk size, and none after the last track",
       [](DiskSpec* d) { d->trackEntries[1] = 5000; },
       0,
       {"<g id=\"d0-absent1\" class=\"d88-absent\">",
        "<title>track 1: absent (table entry 0 or beyond the disk size)</title>"},
       {},
       nullptr,
       {"d0-absent2", "to 163"}},
      {"an empty track",
       [](DiskSpec* d) { d->tracks[1].sectors[0].sectorCount = 0; },
       0,
       {"class=\"d88-empty\" data-disk=\"0\" data-track=\"1\" data-index=\"1\" data-c=\"0\" "
        "data-h=\"1\" data-r=\"1\" data-n=\"1\"><title>track 1, sector 1: C0 H1 R1 N1, sector "
        "count 0, ",
        ">empty: sector count 0 in its first header</text>"}},
      {"a track that starts where an earlier one does",
       [](DiskSpec* d) { d->trackEntries[1] = d88::kDiskHeaderSize; },
       0,
       {"class=\"d88-sameas\"/><text x=\"856\" y=\"266\">same headers as track 0, which starts "
        "there too</text></g>\n"}},
      {"a walk stopped by the end of the file",
       [](DiskSpec*) {},
       0x6f0 + 272 + 8,
       {"class=\"d88-cut\"/><text x=\"877\" y=\"266\">file ends: 1 of 4 sectors there</text>"}},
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
        "class=\"d88-more\" data-disk=\"0\" data-track=\"0\" data-more=\"6\"><title>6 more "
        "sectors, positions 65 to 70: 6 sound</title></rect>",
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
       {">1 C0 H1</text><rect x=\"852\" y=\"257\" width=\"37\" height=\"11\" "
        "class=\"d88-listed\"><title>track 1, sectors 1-3: already listed from track 0</title>"
        "</rect><rect x=\"891\" y=\"257\" width=\"11\" height=\"11\" class=\"d88-ok\" "
        "data-disk=\"0\" data-track=\"1\" data-index=\"4\" data-c=\"0\" data-h=\"1\" data-r=\"1\" "
        "data-n=\"1\"><title>track 1, sector 4: C0 H1 R1 N1, ",
        // The legend, once the picture has such headers.
        "class=\"d88-listed\"/><text x=\"808\" y=\"133\">headers already listed at an earlier "
        "track or disk, whose cells show them</text>"},
       {faultyCell, "bytes at 0x000003d0, "}},
      {"a track that runs into headers listed before",
       [&](DiskSpec* d) {
         faulty(d);
         d->trackEntries[0] = 0x3c0;  // sectors 2-4, then track 1's first
         d->trackEntries[1] = 0x2b0;  // track 0's sectors 1-4
       },
       0,
       {"class=\"d88-ok\" data-disk=\"0\" data-track=\"1\" data-index=\"1\" data-c=\"0\" "
        "data-h=\"0\" data-r=\"1\" data-n=\"1\"><title>track 1, sector 1: C0 H0 R1 N1, ",
        "<rect x=\"865\" y=\"257\" width=\"37\" height=\"11\" class=\"d88-listed\"><title>track "
        "1, sectors 2-4: already listed from track 0</title></rect></g>\n"},
       {"class=\"d88-status\" data-disk=\"0\" data-track=\"0\" data-index=\"1\" data-c=\"0\" "
        "data-h=\"0\" data-r=\"2\" data-n=\"1\"><title>track 0, sector 1: C0 H0 R2 N1, 256 bytes "
        "at 0x000003d0, ",
        "bytes at 0x000003d0, "}},
      {"a disk that repeats another disk's tracks",
       nullptr,
       0,
       {"<g id=\"d1\">\n",
        "<g id=\"d1-t0\" data-disk=\"1\" data-track=\"0\"><text x=\"26\" y=\"357\" "
        "class=\"d88-id\">0 C0 H0</text><rect x=\"100\" y=\"348\" width=\"128\" height=\"11\" "
        "class=\"d88-listed\"><title>track 0: 4 sectors, all already listed from disk 0, track "
        "0</title></rect><text x=\"104\" y=\"357\">4 sectors, all already listed from disk 0, "
        "track 0</text></g>\n",
        ">4 sectors, all already listed from disk 0, track 1</text></g>\n"},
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
       {"class=\"d88-empty\" data-disk=\"0\" data-track=\"1\" data-index=\"1\" data-c=\"0\" "
        "data-h=\"0\" data-r=\"4\" data-n=\"1\"><title>track 1, sector 1: sector count 0, already "
        "listed from track 0</title></rect>",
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
        "x=\"1236\"",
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
    for (const std::string& part : c.none) EXPECT_EQ(CountOf(run.out, part), 0u) << part;
    ExpectIdsAndData(run.out);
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
  // Its words in English and in Japanese, whose characters take three bytes
  // of UTF-8 each.
  struct Case {
    const char* locale;
    std::string words;   // a row in words of disk 0
    std::string plus;    // the words of the cell that counts the rest
    std::string more;    // its title
    std::string listed;  // a row in words of the other disks
  };
  const Case cases[] = {
      {"C.UTF-8", "1024 sectors, 0 sound, 960 listed before, stops early", "+960 more",
       "<title>960 more sectors, positions 65 to 1024: 0 sound, 960 listed before; sectors 65-1024 "
       "already listed from track 0</title>",
       "1024 sectors, all listed from disk 0, track 163, stops early"},
      {"ja_JP.UTF-8", "1024 セクタ、正常 0、既出 960、途中まで", "+960 個",
       "<title>残り 960 セクタ（位置 65～1024）: 正常 0、既出 960；セクタ 65-1024 は トラック 0 "
       "で既出</title>",
       "1024 セクタ、ディスク 0 のトラック 163 で既出、途中まで"},
  };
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
  for (const Case& c : cases) {
    SCOPED_TRACE(c.locale);
    const Locale locale(c.locale);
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
    EXPECT_EQ(CountOf(run.out, "<g id=\"d"), 64u + 64 * 164) << "a group for every disk and track";
    const size_t words = run.out.find("class=\"d88-words\">" + c.words + "<");
    ASSERT_NE(words, std::string::npos);
    EXPECT_GT(words, static_cast<size_t>(inspector::kSvgCellBytes) - 40000);
    EXPECT_EQ(run.out.find("<title>", words), std::string::npos) << "no cell after words";
    // Each row in words is one line within its share of the bound.
    size_t longest = 0;
    for (size_t at = run.out.rfind('\n', words) + 1; at < run.out.size();) {
      const size_t end = run.out.find('\n', at);
      longest = std::max(longest, end - at + 1);
      at = end + 1;
    }
    EXPECT_LE(static_cast<int64_t>(longest), inspector::kMaxWordsRowBytes);
    EXPECT_EQ(CountOf(run.out, ">" + c.plus + "</text>") + 1,  // the legend's
              CountOf(run.out.substr(0, words), "d88-more\""));
    EXPECT_NE(run.out.find(c.more), std::string::npos);
    EXPECT_EQ(CountOf(run.out, ">" + c.listed + "<"), 63u);
    EXPECT_EQ(run.out.compare(run.out.size() - 7, 7, "</svg>\n"), 0);
  }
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
                          "1 warning</text>"),
            std::string::npos);
}

// The picture's title names the file without its folders: a backslash
// separates folders on Windows only, and is part of a name elsewhere.
TEST_F(SvgTest, TitleNamesTheFileWithoutItsFolders) {
  const std::vector<uint8_t> bytes = BuildDisk(PlainDisk(1, 1));
#ifdef _WIN32
  std::filesystem::create_directory(std::filesystem::u8path(dir.File("a")));
  const char* shown = "b.d88";
#else
  const char* shown = "a\\b.d88";
#endif
  const RunResult run = Run(bytes, {"--svg"}, "a\\b.d88");
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.out.find(std::string("<title id=\"d88-title\">") + shown + ": "), std::string::npos)
      << run.out.substr(0, 2000);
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
  EXPECT_NE(one.out.find("height=\"277\""), std::string::npos) << "one disk's block";
  const RunResult raw = Run(std::vector<uint8_t>(2000, 0x41), {"--svg"}, "raw.bin");
  EXPECT_EQ(raw.status, 1) << raw.err;
  EXPECT_NE(raw.out.find(">does not look like a D88 image: the smallest track entry"),
            std::string::npos);
  EXPECT_EQ(raw.out.compare(raw.out.size() - 7, 7, "</svg>\n"), 0);
}

// |svg| without the words of its elements: its elements, their ids, data-
// attributes, classes and geometry.
std::string WithoutWords(const std::string& svg) {
  std::string bare;
  size_t at = 0;
  for (size_t end; (end = svg.find('>', at)) != std::string::npos; at = svg.find('<', end)) {
    bare.append(svg, at, end + 1 - at);
    if (svg.find('<', end) == std::string::npos) break;
  }
  return bare;
}

// Under a Japanese locale the picture's words are Japanese, and nothing
// else of it changes: the page and a script find every track and sector by
// the same ids and data- attributes, and the layout is the same.
TEST_F(SvgTest, SpeaksJapaneseWithTheSameElements) {
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    std::vector<std::string> japanese;  // parts of the Japanese picture
  };
  const Case cases[] = {
      {"every condition",
       EveryConditionImage(),
       {"<title id=\"d88-title\">disk.d88: 60092 バイト、ディスク 1 枚</title>",
        ">正常: すべて読め、以下のどの条件にも当たらないセクタ</text>",
        ">前のトラックかディスクで既出のセクタヘッダ（そちらのセルに表示）</text>",
        ">ディスク 0: 「EVERY CONDITION」</text>",
        std::string(
            "<title>トラック 1、セクタ 2: C0 H1 R2 N1、256 バイト（オフセット 0x000014d0）、") +
            "ステータス 正常；削除データマーク 0x10</title>",
        "；セクタ 9 と同じ C/H/R/N（読み込みではそちらが見つかる）</title>", ">+6 個</text>",
        ">トラック 4: 存在しない（テーブルのエントリが 0）</text>",
        ">ファイル終端: 16 セクタ中 5 セクタのみ</text>",
        ">空: 最初のセクタヘッダのセクタ数が 0</text>", "；警告 14 件</text>"}},
      {"the sample", BuildDisk(d88test::SampleDisk()), {">ヘッド 1: 奇数トラック</text>"}},
      {"no D88 image", std::vector<uint8_t>(2000, 0x41), {">D88 イメージではないようです: "}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const RunResult english = Run(c.bytes, {"--svg"});
    RunResult japanese;
    {
      const Locale locale("ja_JP.UTF-8");
      japanese = Run(c.bytes, {"--svg"});
    }
    EXPECT_EQ(japanese.status, english.status);
    EXPECT_EQ(japanese.err, english.err);
    EXPECT_NE(japanese.out, english.out);
    EXPECT_EQ(WithoutWords(japanese.out), WithoutWords(english.out));
    for (const std::string& part : c.japanese) {
      EXPECT_NE(japanese.out.find(part), std::string::npos) << part;
    }
  }
}

// A disk of every condition and every kind of row, headers listed before
// among them, the sample and a one-sided disk: valid XML by xmllint,
// rendered to PNG by rsvg-convert under the build folder, so that someone
// can look at them.
TEST_F(SvgTest, IsValidAndRenders) {
  const std::string xmllint = Tool("xmllint");
  const std::string rsvg = Tool("rsvg-convert");
  if (xmllint.empty() || rsvg.empty()) {
    GTEST_SKIP() << "needs xmllint (libxml2-utils) and rsvg-convert (librsvg2-bin)";
  }
  struct Picture {
    std::string name;
    std::vector<uint8_t> bytes;
    const char* locale;
  };
  const Picture pictures[] = {{"every", EveryConditionImage(), "C.UTF-8"},
                              {"sample", BuildDisk(d88test::SampleDisk()), "C.UTF-8"},
                              {"one-sided", BuildDisk(OneSidedDisk(40, 16)), "C.UTF-8"},
                              {"every-ja", EveryConditionImage(), "ja_JP.UTF-8"},
                              {"sample-ja", BuildDisk(d88test::SampleDisk()), "ja_JP.UTF-8"}};
  const std::filesystem::path out = std::filesystem::u8path(D88_BUILD_DIR "/svg");
  std::filesystem::create_directories(out);
  for (const Picture& p : pictures) {
    SCOPED_TRACE(p.name);
    const Locale locale(p.locale);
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

// The root's width and height, or -1.
std::pair<int, int> RootSize(const std::string& svg) {
  int width = -1, height = -1;
  const size_t root = svg.find("<svg ");
  if (root == std::string::npos ||
      std::sscanf(svg.c_str() + svg.find(" width=\"", root), " width=\"%d\" height=\"%d\"", &width,
                  &height) != 2) {
    return {-1, -1};
  }
  return {width, height};
}

// The picture of a common disk, of the sample and of a one-sided disk fits
// a screen: a row per cylinder side by side, rows only for the tracks of
// the table, every type 11 pixels or more.
TEST_F(SvgTest, FitsAScreen) {
  DiskSpec common = PlainDisk(80, 16);
  common.mediaType = 0x00;
  DiskSpec gap = PlainDisk(80, 16);
  gap.tracks.erase(gap.tracks.begin() + 10, gap.tracks.begin() + 70);  // cylinders 5 to 34
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    int width, height;  // at most
    int rows;           // drawn cells of sector 1: one a track
  };
  const Case cases[] = {
      {"80 tracks of 16 sectors on two sides", BuildDisk(common), 1600, 1000, 80},
      {"the sample: 160 tracks of 18 sectors", BuildDisk(d88test::SampleDisk()), 1600, 1400, 160},
      {"40 tracks on one side", BuildDisk(OneSidedDisk(40, 16)), 1600, 800, 40},
      {"20 tracks, then 60 absent, then 20", BuildDisk(gap), 1600, 500, 20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const RunResult run = Run(c.bytes, {"--svg"});
    EXPECT_EQ(run.status, 0);
    const std::pair<int, int> size = RootSize(run.out);
    EXPECT_GT(size.first, 0);
    EXPECT_LE(size.first, c.width);
    EXPECT_LE(size.second, c.height);
    EXPECT_EQ(CountOf(run.out, "data-index=\"1\""), static_cast<size_t>(c.rows));
    for (size_t at = run.out.find("font-size:"); at != std::string::npos;
         at = run.out.find("font-size:", at + 1)) {
      EXPECT_GE(std::atoi(run.out.c_str() + at + 10), 11) << run.out.substr(at, 16);
    }
    EXPECT_EQ(run.out.find("--svg"), std::string::npos) << "no word of the command line";
  }
}

#ifdef D88_HAVE_JSON
// The warnings of each kind the JSON report gives, those counted in
// "more" included, and its sectors outside their track's layout, as
// "outside".
std::map<std::string, int64_t> JsonCounts(const std::string& text) {
  const nlohmann::json doc = nlohmann::json::parse(text);
  std::map<std::string, int64_t> counts;
  const auto warnings = [&](const nlohmann::json& list) {
    for (const nlohmann::json& w : list) {
      counts[w["kind"].get<std::string>()] += w.contains("more") ? w["more"].get<int64_t>() : 1;
    }
  };
  warnings(doc["warnings"]);
  for (const nlohmann::json& disk : doc["disks"]) {
    warnings(disk["warnings"]);
    for (const nlohmann::json& track : disk["tracks"]) {
      warnings(track["warnings"]);
      if (!track["sectors"].is_array()) continue;
      for (const nlohmann::json& s : track["sectors"])
        counts["outside"] += s["outside_layout"] ? 1 : 0;
    }
  }
  return counts;
}

// The warnings of a sector's conditions that the text report gives, by
// kind; a line "... and N more like it" counts N of the kind before it.
std::map<std::string, int64_t> TextCounts(const std::string& text) {
  static const std::pair<const char*, const char*> kPhrases[] = {
      {"sector_status", "): status 0x"},
      {"deleted_mark", "): deleted-data mark 0x"},
      {"same_id_twice", "): the same C/H/R/N as sector "},
      {"data_past_file", "): the file ends inside its data: "},
      {"data_size_not_nominal", "): data size "},
      {"count_differs", " in the first header"},
  };
  std::map<std::string, int64_t> counts;
  std::string last;
  for (size_t at = 0; at < text.size();) {
    const size_t end = std::min(text.find('\n', at), text.size());
    const std::string line = text.substr(at, end - at);
    at = end + 1;
    if (line.compare(0, 9, "warning: ") != 0) continue;
    const size_t more = line.find(": ... and ");
    if (more != std::string::npos) {
      if (!last.empty()) counts[last] += std::atoll(line.c_str() + more + 10);
      continue;
    }
    last.clear();
    for (const auto& [kind, phrase] : kPhrases) {
      if (line.find(phrase) == std::string::npos) continue;
      last = kind;
      ++counts[last];
      break;
    }
  }
  return counts;
}

// The picture's sectors of each style: its cells, and the counts in the
// titles of its "+N more" cells. False where tracks are drawn in words,
// which count no styles.
bool SvgCounts(const std::string& svg, std::map<std::string, int64_t>* counts) {
  if (CountOf(svg, "class=\"d88-words\">") > 1) return false;  // the legend's one
  static const std::pair<const char*, const char*> kStyles[] = {
      {"status", "status error"}, {"short", "short"},     {"cutoff", "cut off"},
      {"dup", "duplicate ID"},    {"deleted", "deleted"}, {"outside", "outside the layout"},
      {"other", "other warning"}};
  for (size_t at = svg.find(" data-index=\""); at != std::string::npos;
       at = svg.find(" data-index=\"", at + 1)) {
    const size_t cls = svg.rfind("class=\"", at) + 7;
    const std::string classes = " " + svg.substr(cls, svg.find('"', cls) - cls) + " ";
    for (const auto& [style, words] : kStyles) {
      if (classes.find(std::string(" d88-") + style + " ") != std::string::npos) ++(*counts)[style];
    }
  }
  for (size_t at = svg.find(" more sectors, positions "); at != std::string::npos;
       at = svg.find(" more sectors, positions ", at + 1)) {
    // "..., positions 65 to 70: 2 sound, 4 short; ..."
    const size_t from = svg.find(": ", at) + 2;
    const std::string list = svg.substr(from, svg.find_first_of(";<", from) - from) + ",";
    for (size_t item = 0; item < list.size();) {
      const size_t comma = list.find(',', item);
      const std::string part = list.substr(item, comma - item);
      item = comma + 2;
      const size_t space = part.find(' ');
      for (const auto& [style, words] : kStyles) {
        if (part.substr(space + 1) == words) (*counts)[style] += std::atoll(part.c_str());
      }
    }
  }
  return true;
}

// The text, the JSON report and the picture tell the same conditions, as
// the scan found them, of the real images and the hostile ones.
TEST_F(SvgTest, AgreesWithTheReportsOnEveryImage) {
  struct Image {
    std::string name;
    std::vector<uint8_t> bytes;
  };
  std::vector<Image> images = {
      {"every condition", EveryConditionImage()},
      {"shared block", BuildDisk(d88test::SharedBlockDisk(3000))},
      {"endless counts", BuildDisk(d88test::EndlessCountDisk(5000))},
      {"staggered headers", d88test::StaggeredHeadersImage()},
  };
  const std::filesystem::path shared = std::filesystem::u8path(D88_SHARED_IMAGES);
  for (const char* real : {"HuBASIC_Format_2D.d88", "Legacy89DiskKit_test_truncated.d88",
                           "SOS_TEST.d88", "TOWNSEMU_FPUTEST.D77"}) {
    if (std::filesystem::exists(shared / real)) {
      images.push_back({real, d88test::ReadFile((shared / real).u8string())});
    }
  }
  int drawn = 0;
  for (const Image& image : images) {
    SCOPED_TRACE(image.name);
    const RunResult text = Run(image.bytes, {});
    const RunResult json = Run(image.bytes, {"--json"});
    const RunResult svg = Run(image.bytes, {"--svg"});
    ASSERT_EQ(json.status, 0) << json.err;
    std::map<std::string, int64_t> fromJson = JsonCounts(json.out);
    std::map<std::string, int64_t> fromText = TextCounts(text.out);
    for (const char* kind : {"sector_status", "deleted_mark", "same_id_twice", "data_past_file",
                             "data_size_not_nominal", "count_differs"}) {
      EXPECT_EQ(fromText[kind], fromJson[kind]) << kind;
    }
    std::map<std::string, int64_t> fromSvg;
    if (!SvgCounts(svg.out, &fromSvg)) continue;
    ++drawn;
    EXPECT_EQ(fromSvg["status"], fromJson["sector_status"]);
    EXPECT_EQ(fromSvg["deleted"], fromJson["deleted_mark"]);
    EXPECT_EQ(fromSvg["dup"], fromJson["same_id_twice"]);
    EXPECT_EQ(fromSvg["cutoff"], fromJson["data_past_file"]);
    EXPECT_EQ(fromSvg["outside"], fromJson["outside"]);
    EXPECT_LE(fromSvg["short"], fromJson["data_size_not_nominal"]);
  }
  EXPECT_GE(drawn, 4) << "the picture of most is drawn in cells";
}
#endif

}  // namespace
