// d88info --json through the real binary, parsed back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#ifdef D88_HAVE_JSON
#include <nlohmann/json.hpp>
#endif

#include "inspector/disk_report.h"
#include "tests/support/d88_test_image.h"
#include "tests/support/fat_image.h"
#include "tests/support/run_program.h"

namespace {

using d88test::RunResult;
using d88test::TempDir;

#ifdef D88_HAVE_JSON

using nlohmann::json;

// Keeps a document that a test got, as NAME-K.json in the folder named by
// D88_JSON_DOCUMENTS when that is set: the schema test (validate_json.py)
// checks every one of them against docs/d88info.schema.json.
void KeepDocument(const std::string& text) {
  static int kept = 0;
  const char* folder = std::getenv("D88_JSON_DOCUMENTS");
  if (folder == nullptr || *folder == '\0') return;
  const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
  const std::string name = std::string(folder) + "/" + test->test_suite_name() + "." +
                           test->name() + "-" + std::to_string(++kept) + ".json";
  EXPECT_TRUE(d88test::WriteFile(name, std::vector<uint8_t>(text.begin(), text.end()))) << name;
}

class JsonTest : public ::testing::Test {
 protected:
  json Report(const std::vector<uint8_t>& bytes, std::vector<std::string> args, int status = 0,
              const std::string& err = "") {
    EXPECT_TRUE(d88test::WriteFile(dir.File("disk.d88"), bytes));
    std::vector<std::string> argv = {D88INFO_PATH, "--json"};
    argv.insert(argv.end(), args.begin(), args.end());
    argv.push_back("disk.d88");
    const RunResult run = d88test::RunProgram(argv, dir.path());
    EXPECT_EQ(run.status, status);
    EXPECT_EQ(run.err, err);
    text = run.out;
    KeepDocument(run.out);
    return json::parse(run.out, nullptr, false);
  }

  // Every warning of the report, disk, track and file ones alike.
  static std::vector<json> Warnings(const json& report) {
    std::vector<json> all(report["warnings"].begin(), report["warnings"].end());
    for (const json& disk : report["disks"]) {
      all.insert(all.end(), disk["warnings"].begin(), disk["warnings"].end());
      for (const json& track : disk["tracks"]) {
        all.insert(all.end(), track["warnings"].begin(), track["warnings"].end());
      }
    }
    return all;
  }

  TempDir dir;
  std::string text;
};

TEST_F(JsonTest, SampleImageHasItsDisksTracksAndSectors) {
  const json report = Report(d88test::BuildDisk(d88test::SampleDisk()), {});
  ASSERT_FALSE(report.is_discarded()) << text.substr(0, 500);
  EXPECT_EQ(report["format_version"], 1);
  EXPECT_EQ(report["sound"], true);
  EXPECT_EQ(report["file"]["path"], "disk.d88");
  EXPECT_EQ(report["file"]["size"], 784048);
  EXPECT_TRUE(report["not_d88"].is_null());
  ASSERT_EQ(report["disks"].size(), 1u);
  const json& disk = report["disks"][0];
  EXPECT_EQ(disk["name"], "D88CUT SAMPLE");
  EXPECT_EQ(disk["name_hex"], "4438384355542053414d504c45");
  EXPECT_EQ(disk["media"]["byte"], 0x10);
  EXPECT_EQ(disk["media"]["label"], "2DD");
  EXPECT_EQ(disk["tracks_present"], 160);
  ASSERT_EQ(disk["tracks"].size(), 160u);
  const json& last = disk["tracks"][159];
  EXPECT_EQ(last["index"], 159);
  EXPECT_EQ(last["state"], "listed");
  ASSERT_EQ(last["sectors"].size(), 18u);
  EXPECT_EQ(last["sectors"][17],
            json::parse(R"({"c":79,"h":1,"r":18,"n":1,"count":18,"density":0,"deleted":0,
                            "status":0,"status_text":"normal","size":256,
                            "data_offset":783792,"outside_layout":false})"));
  EXPECT_EQ(disk["layout"]["summary"],
            "80 cylinders x 2 heads, 18 x 256-byte sectors, double density");
  EXPECT_TRUE(Warnings(report).empty());
}

// A truncated image: every warning the text shows is in the document, in
// the same words, at the same place.
TEST_F(JsonTest, WarningsAgreeWithTheText) {
  std::vector<uint8_t> bytes = d88test::BuildDisk(d88test::SampleDisk());
  bytes.resize(688 + 140 * 18 * 272 + 16 * 272 + 16 + 100);  // inside R 17 of track 140
  const json report = Report(bytes, {});
  ASSERT_FALSE(report.is_discarded());
  const std::vector<json> warnings = Warnings(report);
  const json expected = {{"kind", "data_past_file"},
                         {"disk", 0},
                         {"track", 140},
                         {"sector", 17},
                         {"id", "C70 H0 R17 N1"},
                         {"text", "the file ends inside its data: 100 of 256 bytes are there"}};
  EXPECT_NE(std::find(warnings.begin(), warnings.end(), expected), warnings.end());

  const RunResult plain = d88test::RunProgram({D88INFO_PATH, "disk.d88"}, dir.path());
  std::string lines;
  for (const json& w : warnings) {
    std::string place = "disk " + std::to_string(w["disk"].get<int>());
    if (!w["track"].is_null()) place += ", track " + std::to_string(w["track"].get<int>());
    if (!w["sector"].is_null()) place += ", sector " + std::to_string(w["sector"].get<int>());
    if (!w["id"].is_null()) place += " (" + w["id"].get<std::string>() + ")";
    const std::string line = "warning: " + place + ": " + w["text"].get<std::string>() + "\n";
    EXPECT_NE(plain.out.find(line), std::string::npos) << line;
  }
  EXPECT_EQ(warnings.size(), d88test::CountOf(plain.out, "warning: "));
  EXPECT_EQ(warnings.size(), 21u);  // the size, track 140, and 19 tracks not there
}

TEST_F(JsonTest, TrackDumpAndVerdict) {
  const json track =
      Report(d88test::BuildDisk(d88test::SampleDisk()), {"--track", "0", "--sector", "2"});
  ASSERT_FALSE(track.is_discarded());
  const json& sectors = track["disks"][0]["tracks"][0]["sectors"];
  ASSERT_EQ(sectors.size(), 18u);
  EXPECT_FALSE(sectors[0].contains("data"));
  EXPECT_EQ(sectors[1]["data"].get<std::string>().substr(0, 16), "0000020124252627");

  const json raw = Report(std::vector<uint8_t>(327680, 0xE5), {}, 1);
  ASSERT_FALSE(raw.is_discarded());
  EXPECT_TRUE(raw["disks"].empty());
  EXPECT_EQ(raw["sound"], false);
  EXPECT_EQ(raw["not_d88"],
            "the smallest track entry of its first disk header is 3857049061, where a D88 "
            "header has its length, 688 (or 672 in the older form)");
}

// A file name that is not UTF-8, as a Shift_JIS name on a Linux file
// system, is shown with \xNN escapes, so that the document stays UTF-8.
TEST_F(JsonTest, PathThatIsNotUtf8) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows names are UTF-16: a name is never other bytes";
#endif
  ASSERT_TRUE(
      d88test::WriteFile(dir.File("\x82\xA0.d88"), d88test::BuildDisk(d88test::PlainDisk(2, 2))));
  const RunResult run = d88test::RunProgram({D88INFO_PATH, "--json", "\x82\xA0.d88"}, dir.path());
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  KeepDocument(run.out);
  const json report = json::parse(run.out, nullptr, false);
  ASSERT_FALSE(report.is_discarded()) << run.out.substr(0, 300);
  EXPECT_EQ(report["file"]["path"], "\\x82\\xA0.d88");
}

// 61,632 bytes whose 64 x 164 tracks all list 1,024 identical headers: a
// track that starts where an earlier one of its disk does is given by
// reference, and so are the tracks of the disks that repeat disk 0's; a
// listing says that it stopped, and warnings are capped per kind. The
// warnings of a walk are told at the first track that makes it: the
// tracks that repeat one tell only those of their table entry.
TEST_F(JsonTest, HostileImageGivesABoundedDocument) {
  const json report = Report(d88test::ChainedHeadersImage(), {});
  ASSERT_FALSE(report.is_discarded());
  EXPECT_LE(text.size(), (1u << 20) + 64u * 61632);
  ASSERT_EQ(report["disks"].size(), 64u);
  int overlaps = 0;
  int stops = 0;
  for (const json& disk : report["disks"]) {
    const json& tracks = disk["tracks"];
    ASSERT_EQ(tracks.size(), 164u);
    EXPECT_TRUE(tracks[0]["same_as"].is_null());
    EXPECT_TRUE(tracks[0]["more_sectors"].get<bool>());
    if (disk["index"] == 0) {
      EXPECT_EQ(tracks[0]["sectors"].size(), 1024u);
      EXPECT_FALSE(tracks[0].contains("elsewhere"));
    } else {
      EXPECT_EQ(tracks[0]["sectors"].size(), 0u);
      EXPECT_EQ(tracks[0]["elsewhere"],
                json::parse(R"([{"sector":1,"count":1024,"disk":0,"track":0,"offset":688}])"));
    }
    for (size_t t = 1; t < tracks.size(); ++t) {
      EXPECT_EQ(tracks[t]["same_as"], 0);
      EXPECT_TRUE(tracks[t]["sectors"].is_null());
    }
    for (const json& track : tracks) {
      std::map<std::string, int> told;
      for (const json& w : track["warnings"]) {
        if (!w.contains("more")) ++told[w["kind"].get<std::string>()];
        overlaps += w["kind"] == "tracks_overlap" ? 1 : 0;
        stops += w["kind"] == "too_many_headers" ? 1 : 0;
      }
      for (const auto& [kind, count] : told) EXPECT_LE(count, 3) << kind;
    }
  }
  // Track 1 of disk 0 overlaps track 0; the other tracks make the same walk.
  EXPECT_EQ(overlaps, 1);
  EXPECT_EQ(stops, 1);
  EXPECT_FALSE(report["sound"].get<bool>());
}

// 63,040 bytes: 64 disks whose 164 tracks start 16 bytes apart inside one
// block of headers. Disk 0 lists the block, each track telling where its
// listing stops and what it overlaps (one, then a count: the listing of
// each but track 0 points to the tracks before); the 63 disks that repeat
// its tracks name its listings and tell only their table entries'
// warnings, three a disk and a count, so that the document stays within
// 1 MiB plus 64 bytes for each byte of the file.
TEST_F(JsonTest, StaggeredTracksGiveABoundedDocument) {
  const std::vector<uint8_t> bytes = d88test::StaggeredHeadersImage();
  const json report = Report(bytes, {});
  ASSERT_FALSE(report.is_discarded());
  EXPECT_LE(text.size(), (1u << 20) + 64 * bytes.size());
  ASSERT_EQ(report["disks"].size(), 64u);
  int unlike = 0;  // tracks whose warnings are not as above
  for (const json& disk : report["disks"]) {
    ASSERT_EQ(disk["tracks"].size(), 164u);
    for (const json& track : disk["tracks"]) {
      std::map<std::string, int> kinds;
      for (const json& w : track["warnings"]) ++kinds[w["kind"].get<std::string>()];
      if (disk["index"] == 0) {
        const int overlaps = std::min(track["index"].get<int>(), 2);
        unlike += kinds["too_many_headers"] == 1 && kinds["tracks_overlap"] == overlaps ? 0 : 1;
      } else {
        // Three of the table entries' warnings, then a count at the disk.
        const size_t told = track["index"].get<int>() < 3 ? 1 : 0;
        unlike += track["warnings"].size() == told && kinds["entry_negative"] == int(told) &&
                          track["sectors"].empty()
                      ? 0
                      : 1;
      }
    }
    if (disk["index"] != 0) {
      ASSERT_EQ(disk["warnings"].size(), 1u);
      EXPECT_EQ(disk["warnings"][0]["kind"], "entry_negative");
      EXPECT_EQ(disk["warnings"][0]["more"], 161);
      EXPECT_TRUE(disk["warnings"][0]["track"].is_null());
    }
  }
  EXPECT_EQ(unlike, 0);
}

// No sector header of the file is listed twice in one report: a track
// that starts at another's offset or inside its headers, one that runs
// into headers listed before, and a disk that repeats another's tracks
// name the runs of headers listed before ("elsewhere") and list the rest.
// The warnings of a header are told once, where it is listed.
TEST_F(JsonTest, ListsNoHeaderTwice) {
  const auto withBadSector = [](std::map<int, int64_t> entries) {
    d88test::DiskSpec disk = d88test::PlainDisk(2, 2);
    disk.tracks[0].sectors[1].status = 0xB0;  // C0 H0 R2, at 960
    disk.trackEntries = std::move(entries);
    return disk;
  };
  d88test::DiskSpec repeat;
  repeat.sizeField = 688;
  repeat.trackEntries = {{0, 688 - 1776}, {1, 688 + 544 - 1776}};
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    std::string elsewhere;  // of the last track of the last disk, or ""
    size_t headers;         // the distinct headers the tracks reach
  };
  const Case cases[] = {
      {"a track inside another", d88test::BuildDisk(withBadSector({{1, 960}})),
       R"([{"sector":1,"count":1,"disk":0,"track":0,"offset":960}])", 3},
      {"a track that runs into one listed before",
       d88test::BuildDisk(withBadSector({{0, 960}, {1, 688}})),
       R"([{"sector":2,"count":1,"disk":0,"track":0,"offset":960}])", 3},
      {"a disk that repeats another's tracks", d88test::BuildImage({withBadSector({}), repeat}),
       R"([{"sector":1,"count":2,"disk":0,"track":1,"offset":1232}])", 4},
      {"64 disks of 164 tracks 16 bytes apart in 1,188 headers", d88test::StaggeredHeadersImage(),
       R"([{"sector":1,"count":1024,"disk":0,"track":0,"offset":3296}])", 1187},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const json report = Report(c.bytes, {});
    ASSERT_FALSE(report.is_discarded());
    std::map<int64_t, int> listed;  // data offset: times listed
    for (const json& disk : report["disks"]) {
      for (const json& track : disk["tracks"]) {
        for (const json& sector : track["sectors"]) ++listed[sector["data_offset"].get<int64_t>()];
      }
    }
    EXPECT_EQ(listed.size(), c.headers);
    for (const auto& [offset, times] : listed) EXPECT_EQ(times, 1) << offset;
    const json& last = report["disks"].back()["tracks"].back();
    EXPECT_EQ(last["elsewhere"], json::parse(c.elsewhere));
    if (c.headers > 4) continue;  // no header with a warning of its own
    int bad = 0;
    for (const json& w : Warnings(report)) bad += w["kind"] == "sector_status" ? 1 : 0;
    EXPECT_EQ(bad, 1);
  }
  EXPECT_LT(text.size(), 16u * 1000 * 1000);
}

// The data of a track of 990 sectors of 20,000 bytes go out sector by
// sector: memory stays small in every mode.
TEST_F(JsonTest, DumpOfALargeTrackStaysSmall) {
#if defined(D88_SANITIZED)
  GTEST_SKIP() << "a sanitizer's own memory hides the program's";
#endif
  d88test::DiskSpec disk;
  d88test::TrackSpec track;
  for (int k = 0; k < 990; ++k) {
    d88test::SectorSpec sector;
    sector.r = k % 250 + 1;
    sector.n = 7;
    sector.defaultData = false;
    sector.data.assign(20000, static_cast<uint8_t>(k));
    track.sectors.push_back(sector);
  }
  disk.tracks.push_back(track);
  ASSERT_TRUE(d88test::WriteFile(dir.File("large.d88"), d88test::BuildDisk(disk)));
  for (std::vector<std::string> mode :
       {std::vector<std::string>{"--json", "--track", "0", "--dump"},
        std::vector<std::string>{"--track", "0", "--dump"}, std::vector<std::string>{"--json"}}) {
    SCOPED_TRACE(mode[0] + " " + mode.back());
    std::vector<std::string> argv = {D88INFO_PATH};
    argv.insert(argv.end(), mode.begin(), mode.end());
    argv.push_back("large.d88");
    RunResult run;
    const long long peak = d88test::PeakMemoryKiB(argv, dir.path(), &run);
    if (peak < 0) GTEST_SKIP() << "no /usr/bin/time to measure memory with";
    EXPECT_EQ(run.status, 0);
    EXPECT_GT(run.out.size(), 10000u);
    EXPECT_LE(peak, 16 * 1024);
  }
}

// The schema in docs/json.md: its example document, its tables of members
// and its kinds, read from the file, so that the text and the output
// cannot drift apart.
class JsonContractTest : public JsonTest {
 protected:
  struct Member {
    std::string type;  // number, string, boolean, object or array
    bool orNull = false;
    bool optional = false;
  };

  void SetUp() override {
    const std::vector<uint8_t> bytes = d88test::ReadFile(D88_JSON_DOC);
    page.assign(bytes.begin(), bytes.end());
    ASSERT_FALSE(page.empty()) << D88_JSON_DOC;
    const size_t start = page.find("```json\n");
    ASSERT_NE(start, std::string::npos);
    const size_t end = page.find("```\n", start + 8);
    ASSERT_NE(end, std::string::npos);
    example = page.substr(start + 8, end - start - 8);
    // Rows "| `member` | type | what it holds |" of the first three tables:
    // the members, a warning's members and the kinds.
    std::vector<std::vector<std::pair<std::string, std::string>>> tables(1);
    size_t at = end;
    while ((at = page.find('\n', at)) != std::string::npos && tables.size() <= 3) {
      ++at;
      if (page.compare(at, 2, "| ") != 0) {
        if (!tables.back().empty()) tables.emplace_back();
        continue;
      }
      const size_t open = page.find('`', at);
      const size_t close = page.find('`', open + 1);
      const size_t cell = page.find("| ", close);
      const size_t cellEnd = page.find(" |", cell + 2);
      if (open == std::string::npos || open > page.find('\n', at)) continue;  // heading
      tables.back().push_back(
          {page.substr(open + 1, close - open - 1), page.substr(cell + 2, cellEnd - cell - 2)});
    }
    ASSERT_GE(tables.size(), 3u);
    for (const auto& [path, type] : tables[0]) members[path] = Parse(type);
    for (const auto& [name, type] : tables[1]) {
      for (const char* list : {"warnings[]", "disks[].warnings[]", "disks[].tracks[].warnings[]"}) {
        members[std::string(list) + "." + name] = Parse(type);
      }
    }
    for (const auto& row : tables[2]) kinds.push_back(row.first);
  }

  static Member Parse(std::string type) {
    Member member;
    const auto strip = [&](const std::string& suffix) {
      const bool has = type.size() > suffix.size() &&
                       type.compare(type.size() - suffix.size(), suffix.size(), suffix) == 0;
      if (has) type.resize(type.size() - suffix.size());
      return has;
    };
    member.optional = strip(", optional");
    member.orNull = strip(" or null");
    member.type = type;
    return member;
  }

  static bool HasType(const json& value, const Member& member) {
    if (member.orNull && value.is_null()) return true;
    if (member.type == "number") return value.is_number();
    if (member.type == "string") return value.is_string();
    if (member.type == "boolean") return value.is_boolean();
    if (member.type == "object") return value.is_object();
    if (member.type == "array") return value.is_array();
    return false;
  }

  // Every member of |value| at |path| is documented with its type, and
  // every documented member that is not optional is there.
  void Check(const json& value, const std::string& path) {
    if (value.is_array()) {
      for (const json& element : value) Check(element, path + "[]");
      return;
    }
    if (!value.is_object()) return;
    const std::string prefix = path.empty() ? "" : path + ".";
    for (const auto& [key, member] : value.items()) {
      const auto documented = members.find(prefix + key);
      if (documented == members.end()) {
        ADD_FAILURE() << "not in docs/json.md: " << prefix + key;
        continue;
      }
      EXPECT_TRUE(HasType(member, documented->second)) << prefix + key << ": " << member.dump();
      Check(member, prefix + key);
      if (key == "kind" && path.size() >= 10 &&
          path.compare(path.size() - 10, 10, "warnings[]") == 0) {
        EXPECT_NE(std::find(kinds.begin(), kinds.end(), member.get<std::string>()), kinds.end())
            << member;
      }
    }
    for (const auto& [name, member] : members) {
      const bool child = name.compare(0, prefix.size(), prefix) == 0 &&
                         name.find('.', prefix.size()) == std::string::npos;
      if (child && !member.optional) {
        EXPECT_TRUE(value.contains(name.substr(prefix.size()))) << "missing: " << name;
      }
    }
  }

  std::string page;
  std::string example;
  std::map<std::string, Member> members;
  std::vector<std::string> kinds;
};

// The disk of the example in docs/json.md: two tracks of two sectors, the last
// read with a data CRC error.
std::vector<uint8_t> ExampleDisk() {
  d88test::DiskSpec disk = d88test::PlainDisk(2, 2);
  disk.name = "EXAMPLE";
  disk.tracks[1].sectors[1].status = 0xB0;
  return d88test::BuildDisk(disk);
}

TEST_F(JsonContractTest, ExampleIsWhatTheExampleDiskGives) {
  ASSERT_TRUE(d88test::WriteFile(dir.File("example.d88"), ExampleDisk()));
  const RunResult run = d88test::RunProgram({D88INFO_PATH, "--json", "example.d88"}, dir.path());
  EXPECT_EQ(run.status, 0);
  KeepDocument(run.out);
  EXPECT_EQ(json::parse(run.out), json::parse(example));
}

// The kinds of docs/json.md and of the JSON Schema beside it are the
// scan's, in its order.
TEST_F(JsonContractTest, KindsAreTheScansKinds) {
  std::vector<std::string> named;
  named.reserve(inspector::kAnomalyKinds);
  for (int k = 0; k < inspector::kAnomalyKinds; ++k) {
    named.push_back(inspector::KindName(static_cast<inspector::Anomaly>(k)));
  }
  EXPECT_EQ(named, kinds);
  const std::vector<uint8_t> bytes = d88test::ReadFile(D88_JSON_SCHEMA);
  const json schema = json::parse(bytes.begin(), bytes.end(), nullptr, false);
  ASSERT_FALSE(schema.is_discarded()) << D88_JSON_SCHEMA;
  EXPECT_EQ(schema["$defs"]["kind"]["enum"], json(named));
}

TEST_F(JsonContractTest, DocumentsHaveTheDocumentedMembers) {
  std::vector<uint8_t> cut = d88test::BuildDisk(d88test::SampleDisk());
  cut.resize(688 + 140 * 18 * 272 + 16 * 272 + 16 + 100);
  d88test::DiskSpec odd = d88test::PlainDisk(4, 3);
  odd.tracks[2].sectors[0].sectorCount = 0;  // an empty track
  odd.trackEntries[3] = 688;                 // at the offset of track 0
  odd.trackEntries[9] = 1 << 20;             // beyond the disk size
  odd.trackEntries[5] = 688 + 272;           // inside track 0's headers
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    std::vector<std::string> args;
    int status;
    std::string err;
  };
  const Case cases[] = {
      {"the example", ExampleDisk(), {}, 0, ""},
      {"the example, one sector's data", ExampleDisk(), {"--track", "1", "--sector", "2"}, 0, ""},
      {"the example, a sector not listed",
       ExampleDisk(),
       {"--track", "1", "--sector", "3"},
       1,
       "d88info: disk.d88: track 1 has no sector at position 3 (it lists 2)\n"},
      {"the example, an absent track",
       ExampleDisk(),
       {"--track", "5", "--dump"},
       1,
       "d88info: disk.d88: no track 5\n"},
      {"a cut-off sample", cut, {}, 0, ""},
      {"empty, shared, inside and absent tracks", d88test::BuildDisk(odd), {}, 0, ""},
      {"more than 64 disks", d88test::BuildImage(std::vector<d88test::DiskSpec>(70)), {}, 0, ""},
      {"a raw sector dump", std::vector<uint8_t>(4096, 0xE5), {}, 1, ""},
      {"the example's files: no file system", ExampleDisk(), {"--files"}, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const json report = Report(c.bytes, c.args, c.status, c.err);
    ASSERT_FALSE(report.is_discarded());
    Check(report, "");
  }
  if (!d88test::HaveMtools()) return;
  // A real FAT12 disk whose files are whole, and the same with a sector
  // missing from a file.
  const d88test::FatGeometry& geometry = d88test::FatGeometries()[0];
  std::vector<d88test::FatFile> files;
  const std::vector<uint8_t> raw = d88test::MakeFatImage(geometry, dir.path(), &files);
  ASSERT_FALSE(raw.empty());
  d88test::DiskSpec disk = d88test::FatDisk(geometry, raw);
  for (bool damaged : {false, true}) {
    SCOPED_TRACE(damaged ? "FAT12, a sector missing" : "FAT12");
    if (damaged) {
      const int64_t sector = d88test::FirstSectorOf(geometry, raw, files.back());
      ASSERT_GE(sector, 0);
      disk.tracks[sector / geometry.sectors].sectors[sector % geometry.sectors].r = 99;
    }
    const json report = Report(d88test::BuildDisk(disk), {"--files"});
    ASSERT_FALSE(report.is_discarded());
    Check(report, "");
    EXPECT_EQ(report["sound"], !damaged);
  }
}

#else

TEST(JsonTest, NotAvailableInThisBuild) {
  TempDir dir;
  ASSERT_TRUE(d88test::WriteFile(dir.File("disk.d88"), d88test::BuildDisk(d88test::SampleDisk())));
  const RunResult run = d88test::RunProgram({D88INFO_PATH, "--json", "disk.d88"}, dir.path());
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err,
            "d88info: --json is not available: this d88info was built without a "
            "JSON library\n");
}

#endif

}  // namespace
