// d88info --json through the real binary, parsed back.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#ifdef D88_HAVE_JSON
#include <nlohmann/json.hpp>
#endif

#include "tests/d88_test_image.h"
#include "tests/run_program.h"

namespace {

using d88test::RunResult;
using d88test::TempDir;

#ifdef D88_HAVE_JSON

using nlohmann::json;

class JsonTest : public ::testing::Test {
 protected:
  json Report(const std::vector<uint8_t>& bytes, std::vector<std::string> args, int status = 0) {
    EXPECT_TRUE(d88test::WriteFile(dir.File("disk.d88"), bytes));
    std::vector<std::string> argv = {D88INFO_PATH, "--json"};
    argv.insert(argv.end(), args.begin(), args.end());
    argv.push_back("disk.d88");
    const RunResult run = d88test::RunProgram(argv, dir.path());
    EXPECT_EQ(run.status, status);
    EXPECT_EQ(run.err, "");
    text = run.out;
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
                            "status":0,"size":256,"data_offset":783792})"));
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
  const json expected = {{"disk", 0},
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
  EXPECT_EQ(raw["not_d88"],
            "the size field of its first disk header, 3857049061, is beyond the file's "
            "327680 bytes, and no track entry leads to a sector header");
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
