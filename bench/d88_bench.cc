// Benchmarks of the reader: the whole cut sequence on the sample image, and
// how ReadSectors and ReadSector grow with the track and the run. Run by
// hand: build/d88_bench. The cut sequence also reports the read system
// calls and bytes it costs, from /proc/self/io.
#include <fcntl.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "d88/d88_image.h"
#include "extractor/cut_list.h"
#include "tests/support/d88_test_image.h"

namespace {

// A scratch directory that holds the images and receives the cut files.
const std::string& ScratchDir() {
  static const std::string dir = [] {
    char pattern[] = "/tmp/d88_bench.XXXXXX";
    if (mkdtemp(pattern) == nullptr) std::abort();
    return std::string(pattern);
  }();
  return dir;
}

std::string WriteImage(const std::string& name, const d88test::DiskSpec& disk) {
  std::string path = ScratchDir() + "/" + name;
  if (!d88test::WriteFile(path, d88test::BuildDisk(disk))) std::abort();
  return path;
}

// Read system calls and bytes of this process so far.
struct IoCount {
  long long calls = 0;
  long long bytes = 0;
};

IoCount ReadIoCount() {
  IoCount count;
  std::ifstream io("/proc/self/io");
  std::string key;
  long long value = 0;
  while (io >> key >> value) {
    if (key == "syscr:") count.calls = value;
    if (key == "rchar:") count.bytes = value;
  }
  return count;
}

void BM_CutSequence(benchmark::State& state) {
  const std::string image = WriteImage("sample.d88", d88test::SampleDisk());
  if (chdir(ScratchDir().c_str()) != 0) std::abort();
  // The progress lines go to /dev/null while the cuts run.
  std::fflush(stdout);
  const int savedStdout = dup(1);
  const int devNull = open("/dev/null", O_WRONLY);
  dup2(devNull, 1);
  IoCount perRun;
  // The loop's variable is Google Benchmark's way of counting the runs.
  // NOLINTNEXTLINE(clang-analyzer-deadcode.DeadStores)
  for (auto _ : state) {
    // The reading of /proc/self/io is itself one read call.
    const IoCount before = ReadIoCount();
    g_image.Open(image.c_str());
    g_image.SelectDisk(0);
    benchmark::DoNotOptimize(RunCutSequence());
    g_image.Open();
    const IoCount after = ReadIoCount();
    perRun.calls = after.calls - before.calls - 1;
    perRun.bytes = after.bytes - before.bytes;
  }
  std::fflush(stdout);
  dup2(savedStdout, 1);
  close(savedStdout);
  close(devNull);
  state.counters["read_calls"] = static_cast<double>(perRun.calls);
  state.counters["read_bytes"] = static_cast<double>(perRun.bytes);
  state.SetBytesProcessed(state.iterations() * 784048);
}
BENCHMARK(BM_CutSequence)->Unit(benchmark::kMicrosecond);

// An image of 17 tracks of |sectors| records R 1 .. sectors of 256 bytes:
// room for a run of 256 sectors and for one of 16 whole tracks.
d88::D88Image* OpenTracks(int sectors) {
  static std::vector<d88::D88Image*> images(256, nullptr);
  if (images[sectors] == nullptr) {
    const std::string path =
        WriteImage("tracks" + std::to_string(sectors) + ".d88", d88test::PlainDisk(17, sectors));
    images[sectors] = new d88::D88Image();
    if (!images[sectors]->Open(path.c_str()) || !images[sectors]->SelectDisk(0)) {
      std::abort();
    }
  }
  images[sectors]->SetSectorRange(1, sectors);
  return images[sectors];
}

// One run of |run| sectors from track 0, R 1, on tracks of |sectors|.
void RunSectors(benchmark::State& state, int sectors, int run) {
  d88::D88Image* image = OpenTracks(sectors);
  std::vector<uint8_t> dest(static_cast<size_t>(run) * 256);
  // The loop's variable is Google Benchmark's way of counting the runs.
  // NOLINTNEXTLINE(clang-analyzer-deadcode.DeadStores)
  for (auto _ : state) {
    if (image->ReadSectors(0, 0, 0, 1, 1, dest.data(), run * 256) != run * 256) {
      state.SkipWithError("short run");
      break;
    }
    benchmark::ClobberMemory();
  }
  state.SetComplexityN(run);
  state.SetBytesProcessed(state.iterations() * run * 256);
}

// Args: sectors per track, sectors in the run.
void BM_ReadSectors(benchmark::State& state) {
  RunSectors(state, static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
}
BENCHMARK(BM_ReadSectors)
    ->ArgsProduct({{16, 64, 255}, {1, 4, 16, 64, 256}})
    ->Unit(benchmark::kMicrosecond);

// Args: sectors per track, whole tracks in the run. Each sector read walks
// its track from the first header, so for a fixed track size the cost of a
// run is linear in its number of sectors; the fit is over N = sectors.
void BM_ReadSectorsWholeTracks(benchmark::State& state) {
  const int sectors = static_cast<int>(state.range(0));
  RunSectors(state, sectors, sectors * static_cast<int>(state.range(1)));
}
BENCHMARK(BM_ReadSectorsWholeTracks)
    ->Name("BM_ReadSectorsWholeTracks/16_per_track")
    ->ArgsProduct({{16}, {1, 2, 4, 8, 16}})
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReadSectorsWholeTracks)
    ->Name("BM_ReadSectorsWholeTracks/64_per_track")
    ->ArgsProduct({{64}, {1, 2, 4, 8, 16}})
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReadSectorsWholeTracks)
    ->Name("BM_ReadSectorsWholeTracks/255_per_track")
    ->ArgsProduct({{255}, {1, 2, 4, 8, 16}})
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMicrosecond);

// One ReadSector of the last record of a track: the walk over every header.
void BM_ReadLastSector(benchmark::State& state) {
  const int sectors = static_cast<int>(state.range(0));
  d88::D88Image* image = OpenTracks(sectors);
  uint8_t dest[256];
  // The loop's variable is Google Benchmark's way of counting the runs.
  // NOLINTNEXTLINE(clang-analyzer-deadcode.DeadStores)
  for (auto _ : state) {
    if (image->ReadSector(0, 0, 0, sectors, 1, dest, sizeof(dest)) != 256) {
      state.SkipWithError("sector not found");
      break;
    }
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_ReadLastSector)->Arg(16)->Arg(64)->Arg(255);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // The images and the cut files go with the scratch directory.
  std::error_code error;
  std::filesystem::remove_all(ScratchDir(), error);
  return 0;
}
