// Output that cannot be written, and output that a hostile image could
// blow up: both programs through their real binaries.
#ifndef _WIN32
#include <unistd.h>
#endif

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/cut_table.h"
#include "tests/support/d88_test_image.h"
#include "tests/support/run_program.h"

namespace {

using d88test::CountOf;
using d88test::RunOptions;
using d88test::RunProgram;
using d88test::RunResult;
using d88test::TempDir;

// A full standard output is an error in every mode, told once on standard
// error; d88cut still cuts every file.
TEST(OutputTest, FullStandardOutputIsAnError) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows has no full device";
#else
  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
  TempDir cwd;
  ASSERT_TRUE(
      d88test::WriteFile(cwd.File("sample.d88"), d88test::BuildDisk(d88test::SampleDisk())));
  ASSERT_TRUE(d88test::WriteFile(cwd.File("noise.bin"), d88test::NoiseBytes(5120)));
  const std::string full = "No space left on device";
  struct Case {
    std::vector<std::string> argv;
    int status;
    std::string err;
  };
  const Case cases[] = {
      {{D88CUT_PATH, "sample.d88"}, 2, "d88cut: cannot write the progress lines: " + full},
      {{D88INFO_PATH, "sample.d88"}, 1, "d88info: write error: " + full},
      {{D88INFO_PATH, "--track", "5", "sample.d88"}, 1, "d88info: write error: " + full},
      {{D88INFO_PATH, "--raw", "sample.d88"}, 1, "d88info: write error: " + full},
      {{D88INFO_PATH, "--help"}, 1, "d88info: write error: " + full},
      {{D88INFO_PATH, "--version"}, 1, "d88info: write error: " + full},
      {{D88INFO_PATH, "noise.bin"}, 1, "d88info: write error: " + full},
      {{D88CUT_PATH, "--help"}, 1, "d88cut: write error: " + full},
      {{D88CUT_PATH, "--version"}, 1, "d88cut: write error: " + full},
  };
  RunOptions options;
  options.stdoutPath = "/dev/full";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.argv[1]);
    const RunResult run = RunProgram(c.argv, cwd.path(), options);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.err, c.err + "\n");
  }
  EXPECT_EQ(cwd.List().size(), 22u) << "the twenty files are cut all the same";
#endif
}

// A file-size limit is a write error with its message, not a death by
// SIGXFSZ: the output holds what fitted.
TEST(OutputTest, FileSizeLimitIsAWriteError) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows has no file-size limit";
#else
  TempDir cwd;
  ASSERT_TRUE(
      d88test::WriteFile(cwd.File("sample.d88"), d88test::BuildDisk(d88test::SampleDisk())));
  const std::vector<std::vector<std::string> > forms = {
      {"--raw"}, {"--track", "0", "--dump"}, {"--json", "--track", "0", "--dump"}};
  for (const std::vector<std::string>& form : forms) {
    SCOPED_TRACE(form[0]);
#ifndef D88_HAVE_JSON
    if (form[0] == "--json") continue;
#endif
    ASSERT_TRUE(d88test::WriteFile(cwd.File("out"), {}));
    std::vector<std::string> argv = {D88INFO_PATH};
    argv.insert(argv.end(), form.begin(), form.end());
    argv.push_back("sample.d88");
    RunOptions options;
    options.stdoutPath = cwd.File("out");
    options.fileSizeLimit = 2048;
    const RunResult run = RunProgram(argv, cwd.path(), options);
    EXPECT_EQ(run.signal, 0);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "d88info: write error: File too large\n");
    EXPECT_EQ(d88test::ReadFile(cwd.File("out")).size(), 2048u);
  }
#endif
}

// Standard output that is the image itself, by its name, appended to or
// through a hard link, is refused before anything is written, in every
// form; the image is left as it was.
TEST(OutputTest, StandardOutputIntoTheImageIsRefused) {
  TempDir cwd;
  const std::vector<uint8_t> sample = d88test::BuildDisk(d88test::SampleDisk());
  ASSERT_TRUE(d88test::WriteFile(cwd.File("sample.d88"), sample));
  std::filesystem::create_hard_link(std::filesystem::u8path(cwd.File("sample.d88")),
                                    std::filesystem::u8path(cwd.File("link.d88")));
  struct Case {
    std::vector<std::string> args;
    std::string output;  // the file standard output is
    bool append;
    std::string err;
  };
  const std::string refused = ": standard output is the image being read\n";
  const Case cases[] = {
      {{"sample.d88"}, "sample.d88", false, "d88info: sample.d88" + refused},
      {{"--raw", "sample.d88"}, "sample.d88", true, "d88info: sample.d88" + refused},
#ifdef D88_HAVE_JSON
      {{"--json", "sample.d88"}, "sample.d88", true, "d88info: sample.d88" + refused},
#endif
      {{"-t", "0", "--dump", "link.d88"}, "sample.d88", true, "d88info: link.d88" + refused},
      {{"--raw", "-t", "1", "sample.d88"}, "link.d88", false, "d88info: sample.d88" + refused},
#ifndef _WIN32
      // Windows names hold no control character.
      {{"--raw", "n\x1B[31m.d88"}, "n\x1B[31m.d88", true, "d88info: n\\x1B[31m.d88" + refused},
#endif
  };
#ifndef _WIN32
  ASSERT_TRUE(d88test::WriteFile(cwd.File("n\x1B[31m.d88"), sample));
#endif
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0] + " > " + c.output);
    std::vector<std::string> argv = {D88INFO_PATH};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    RunOptions options;
    options.stdoutPath = cwd.File(c.output);
    options.stdoutAppend = c.append;
    const RunResult run = RunProgram(argv, cwd.path(), options);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, c.err);
    EXPECT_EQ(d88test::ReadFile(cwd.File(c.output)), sample);
  }
  // Another file is written as always.
  ASSERT_TRUE(d88test::WriteFile(cwd.File("other.d88"), {}));
  RunOptions options;
  options.stdoutPath = cwd.File("other.d88");
  const RunResult run =
      RunProgram({D88INFO_PATH, "--raw", "-t", "0", "sample.d88"}, cwd.path(), options);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(d88test::ReadFile(cwd.File("other.d88")).size(), 18u * 256);
}

// Standard output a pipe whose reader has gone: d88cut cuts every file and
// tells once, at the end, that the lines were lost; d88info ends quietly at
// the first write, as the Unix tools do.
TEST(OutputTest, ClosedPipe) {
  TempDir cwd;
  d88test::DiskSpec shortOne = d88test::SampleDisk();
  auto& track79 = shortOne.tracks[79].sectors;
  track79.erase(track79.begin() + 13);  // R 14: MUS04 comes up short mid-run
  ASSERT_TRUE(
      d88test::WriteFile(cwd.File("sample.d88"), d88test::BuildDisk(d88test::SampleDisk())));
  ASSERT_TRUE(d88test::WriteFile(cwd.File("short.d88"), d88test::BuildDisk(shortOne)));
  const std::string lost = "d88cut: cannot write the progress lines: Broken pipe\n";
  struct Case {
    std::vector<std::string> argv;
    int status;
    int signal;
    std::string err;
  };
  const Case cases[] = {
      {{D88CUT_PATH, "sample.d88"}, 2, 0, lost},
      {{D88CUT_PATH, "short.d88"},
       2,
       0,
       "MUS04: only 256 of 512 bytes could be read: track 79 has no sector C39 H1 R14 N1\n" + lost},
#ifdef _WIN32
      // No SIGPIPE: the write fails as any other.
      {{D88INFO_PATH, "sample.d88"}, 1, 0, "d88info: write error: Broken pipe\n"},
#else
      {{D88INFO_PATH, "sample.d88"}, -1, SIGPIPE, ""},
#ifdef D88_HAVE_JSON
      {{D88INFO_PATH, "--json", "sample.d88"}, -1, SIGPIPE, ""},
#endif
#endif
  };
  RunOptions options;
  options.stdoutClosed = true;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.argv[1]);
    const RunResult run = RunProgram(c.argv, cwd.path(), options);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.signal, c.signal);
    EXPECT_EQ(run.err, c.err);
  }
  EXPECT_EQ(cwd.List().size(), 22u) << "the two images and the twenty files";
}

#if !defined(_WIN32) && !defined(D88_SANITIZED)
// Memory that runs out (ulimit -v) is told in words, and the document cut
// short is left so, with nothing after it: it never ends as a whole one
// does. The limits are tried from below the program's start upwards, so
// that some fall inside the report, whatever the build's size.
TEST(OutputTest, OutOfMemoryIsToldInWords) {
  TempDir cwd;
  ASSERT_TRUE(
      d88test::WriteFile(cwd.File("sample.d88"), d88test::BuildDisk(d88test::SampleDisk())));
  struct Case {
    const char* form;
    std::string end;  // how the whole document ends
  };
  const Case cases[] = {
#ifdef D88_HAVE_JSON
      {"--json", "\"sound\":true}\n"},
#endif
      {"--svg", "</svg>\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.form);
    int cutShort = 0;
    bool whole = false;
    for (long long kib = 1024; kib <= 65536 && !whole; kib += 128) {
      RunOptions options;
      options.memoryLimit = kib * 1024;
      const RunResult run = RunProgram({D88INFO_PATH, c.form, "sample.d88"}, cwd.path(), options);
      if (run.status == 0) {
        whole = true;
        EXPECT_EQ(run.out.compare(run.out.size() - c.end.size(), c.end.size(), c.end), 0);
      } else if (run.err == "d88info: sample.d88: out of memory: the report is unfinished\n") {
        ++cutShort;
        EXPECT_EQ(run.status, 1);
        EXPECT_FALSE(run.out.size() >= c.end.size() &&
                     run.out.compare(run.out.size() - c.end.size(), c.end.size(), c.end) == 0)
            << kib;
      } else {
        // Too little memory to start: the loader's words, or none.
        EXPECT_EQ(run.out, "") << kib << ": " << run.err;
      }
    }
    EXPECT_TRUE(whole);
    EXPECT_GT(cutShort, 0) << "no limit tried fell inside the report";
  }
}
#endif

// 61,632 bytes whose 64 x 164 tracks all list 1,024 identical headers: the
// report stays within 1 MiB plus 64 bytes for each byte of the file, each
// track's line comes before its warnings, and a repeated warning is told
// three times and then counted. The warnings of a walk are told at the
// first track that makes it: the tracks that repeat one tell only those of
// their table entry. So for 64 disks whose 164 tracks start 16 bytes apart
// inside one block of headers: disk 0 tells where each listing stops and
// one track it overlaps (each listing but the first points to the tracks
// before, so one of a kind is told, then a count), the 63 disks that
// repeat its tracks tell neither.
TEST(OutputTest, HostileImageGivesABoundedReport) {
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    size_t stops;     // "more than 1024" warnings
    size_t overlaps;  // overlap warnings told
  };
  const Case cases[] = {
      {"64 disks of 164 tracks at one offset", d88test::ChainedHeadersImage(), 1, 1},
      {"64 disks of 164 tracks 16 bytes apart", d88test::StaggeredHeadersImage(), 164, 163},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir cwd;
    ASSERT_TRUE(d88test::WriteFile(cwd.File("hostile.d88"), c.bytes));
    const RunResult run = RunProgram({D88INFO_PATH, "hostile.d88"}, cwd.path());
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_LE(run.out.size(), (1u << 20) + 64 * c.bytes.size());
    EXPECT_EQ(CountOf(run.out, "\n  track "), 64u * 164);
    const std::string track0 = "  track   0 at 0x000002b0: 1024 sectors, C0 H0 R1,1,1,";
    const size_t at = run.out.find(track0);
    ASSERT_NE(at, std::string::npos);
    const std::string after = run.out.substr(run.out.find('\n', at) + 1, 4000);
    const std::string first = "warning: disk 0, track 0, sector 1 (C0 H0 R1 N1): data size 0";
    EXPECT_EQ(after.compare(0, first.size(), first), 0) << after.substr(0, 300);
    EXPECT_NE(after.find("warning: disk 0, track 0, sector 4 (C0 H0 R1 N1): the same C/H/R/N as "
                         "sector 1, which reads find first\n"
                         "warning: disk 0, track 0: ... and 1020 more like it on this track\n"),
              std::string::npos)
        << after.substr(0, 300);
    EXPECT_NE(after.find("warning: disk 0, track 0: more than 1024 sector headers: the listing "
                         "stops\n"),
              std::string::npos);
    EXPECT_EQ(CountOf(run.out, "more than 1024 sector headers"), c.stops);
    EXPECT_EQ(CountOf(run.out, ") overlaps track "), c.overlaps);
    // The table entries' warnings alone, three and a count.
    EXPECT_EQ(CountOf(run.out, "\nwarning: disk 1, track "), 3u);
    EXPECT_EQ(CountOf(run.out, "\nwarning: disk 63, track 2: table entry "), 1u);
    EXPECT_EQ(CountOf(run.out, "\nwarning: disk 63: ... and 161 more like it on this disk\n"), 1u);
  }
}

// Overlapping disk headers whose track entries are 2^32 - 1 (-1 as read),
// the worst shapes of their kind that fuzzing finds: each disk tells of its
// table entries three and a count, and a disk at the offset of the one
// before, the same header, tells that alone. So the text stays within 1 MiB
// plus 64 bytes for each byte of the file, and so does the JSON of disks at
// one offset; the JSON of 64 distinct disks of 164 present tracks has one
// object for each track, some 170 bytes, however short the file.
TEST(OutputTest, OverlappingDiskHeadersGiveABoundedReport) {
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    size_t jsonBound;  // past 1 MiB plus 64 bytes for each byte
    size_t repeated;   // disks told as the one before
    size_t counted;    // disks whose entries' warnings end in a count
  };
  const Case cases[] = {
      {"64 disks at one offset", d88test::OverlappingDisksImage(0), 0, 63, 1},
      {"63 disks 4 bytes apart", d88test::OverlappingDisksImage(4), 1u << 20, 0, 64},
      {"63 disks 8 bytes apart", d88test::OverlappingDisksImage(8), 1u << 20, 0, 64},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir cwd;
    ASSERT_TRUE(d88test::WriteFile(cwd.File("hostile.d88"), c.bytes));
    const size_t bound = (1u << 20) + 64 * c.bytes.size();
    const RunResult text = RunProgram({D88INFO_PATH, "hostile.d88"}, cwd.path());
    EXPECT_EQ(text.status, 0);
    EXPECT_LE(text.out.size(), bound);
    EXPECT_EQ(CountOf(text.out, ", whose header it is: its warnings and tracks are told there\n"),
              c.repeated);
    EXPECT_EQ(CountOf(text.out, " more like it on this disk\n"), c.counted);
    EXPECT_LE(CountOf(text.out, "table entry 4294967295 is 2^31 or more"), 3 * c.counted);
#ifdef D88_HAVE_JSON
    const RunResult json = RunProgram({D88INFO_PATH, "--json", "hostile.d88"}, cwd.path());
    EXPECT_EQ(json.status, 0);
    EXPECT_LE(json.out.size(), bound + c.jsonBound);
    EXPECT_EQ(CountOf(json.out, "\"kind\":\"disk_repeated\""), c.repeated);
#endif
  }
}

}  // namespace
