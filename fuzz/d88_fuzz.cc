// libFuzzer target: opens the input as a stream and drives the reader and
// the d88info report over it. The first bytes of the input (the disk name
// of a D88 file, which nothing else depends on) choose the addresses,
// ranges and lengths of the reads, so the fuzzer varies them freely.
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "d88/d88_image.h"
#include "fs/file_system.h"
#include "inspector/raw_image.h"
#include "inspector/report_scan.h"
#include "inspector/svg_writer.h"
#include "inspector/text_writer.h"
#ifdef D88_HAVE_JSON
#include "inspector/json_writer.h"
#endif

namespace {

constexpr int kMaxRunLength = 70000;

// The file each input is written to; removed when the fuzzer exits.
char g_inputPath[64];

const char* InputPath() {
  if (g_inputPath[0] == '\0') {
    // Memory-backed when the system has it: the file is written per input.
    for (const char* pattern : {"/dev/shm/d88_fuzz.XXXXXX", "/tmp/d88_fuzz.XXXXXX"}) {
      std::snprintf(g_inputPath, sizeof(g_inputPath), "%s", pattern);
      const int fd = mkstemp(g_inputPath);
      if (fd >= 0) {
        close(fd);
        std::atexit([] { unlink(g_inputPath); });
        return g_inputPath;
      }
    }
    std::abort();
  }
  return g_inputPath;
}

uint8_t g_buffer[kMaxRunLength];
uint8_t g_ids[4 * 300];

// A run that stops short must be explained by the diagnosis of the sector
// it stopped at, which walks the track under the same rules.
void ReadRun(d88::D88Image& image, int32_t track, int32_t c, int32_t h, int32_t r, int32_t n,
             int32_t length) {
  d88::RunStop stop = {};
  const int32_t got = image.ReadSectors(track, c, h, r, n, g_buffer, length, &stop);
  if (got < 0 || got > length) std::abort();
  if (got < length) {
    const d88::SectorDiagnosis why = image.DiagnoseSector(stop.track, stop.cylinder, stop.head,
                                                          stop.record, stop.sizeCode, stop.wanted);
    if (why.fault == d88::SectorFault::kNone) std::abort();
  }
}

// Hands the scan's findings to a writer, each kind of line only the first
// few times per input: every word is still written and checked, but an
// input of many like tracks costs no more than a few of them.
class SampleWriter : public inspector::ReportWriter {
 public:
  explicit SampleWriter(inspector::ReportWriter* out) : out_(out) {}
  void File(const inspector::FileFacts& file) override { out_->File(file); }
  void NotD88(const inspector::FileFacts& file, const inspector::NotD88Facts& why) override {
    out_->NotD88(file, why);
  }
  void Disk(const inspector::DiskFacts& disk) override { out_->Disk(disk); }
  void TracksPresent(int disk, int count) override { out_->TracksPresent(disk, count); }
  void Track(const inspector::TrackFacts& track) override {
    if (tracks_++ < 4 || track.detail) out_->Track(track);
  }
  void SectorData(const inspector::TrackFacts& track, int position, const uint8_t* bytes,
                  int32_t length) override {
    out_->SectorData(track, position, bytes, length);
  }
  void SectorNotListed(const inspector::TrackFacts& track, int position) override {
    out_->SectorNotListed(track, position);
  }
  void Warn(const inspector::Warning& warning) override {
    if (warned_[static_cast<int>(warning.kind)]++ < 2) out_->Warn(warning);
  }
  void MoreLikeIt(const inspector::Warning& place, int64_t more) override {
    if (more_++ < 2) out_->MoreLikeIt(place, more);
  }
  void Layout(const inspector::LayoutFacts& layout) override { out_->Layout(layout); }
  void FileSystem(int disk, const d88fs::Detection& found) override {
    out_->FileSystem(disk, found);
  }
  void DiskFile(int disk, const d88fs::FileEntry& entry) override {
    if (files_++ < 4 || !entry.complete) out_->DiskFile(disk, entry);
  }
  void EndDisk(int disk) override { out_->EndDisk(disk); }
  void End() override { out_->End(); }
  bool Failed() const override { return out_->Failed(); }

 private:
  inspector::ReportWriter* out_;
  int tracks_ = 0;
  int more_ = 0;
  int files_ = 0;
  int warned_[inspector::kAnomalyKinds] = {};
};

// A sink that takes |g_sinkRoom| bytes, then fails every write with
// ENOSPC, as a full disk does.
size_t g_sinkRoom = 0;

ssize_t SinkWrite(void*, const char*, size_t length) {
  if (length > g_sinkRoom) {
    g_sinkRoom = 0;
    errno = ENOSPC;
    return -1;
  }
  g_sinkRoom -= length;
  return static_cast<ssize_t>(length);
}

std::FILE* Sink() {
  static std::FILE* const sink = [] {
    cookie_io_functions_t functions = {};
    functions.write = SinkWrite;
    std::FILE* file = fopencookie(nullptr, "w", functions);
    if (file == nullptr) std::abort();
    // Unbuffered: each write reaches the sink, and none is left over for
    // the next input.
    if (std::setvbuf(file, nullptr, _IONBF, 0) != 0) std::abort();
    return file;
  }();
  std::clearerr(sink);
  return sink;
}

// Walks the file system of the selected disk, if one is found, and reads
// every file into a buffer, as d88cut --files does: the walk stays within
// its bounds, and a file's bytes never exceed its pieces'.
void WalkFiles(d88::D88Image& image) {
  const d88fs::Detection found = d88fs::DetectFileSystem(image);
  if (found.kind == d88fs::FileSystemKind::kNone) return;
  static std::vector<uint8_t> bytes;
  int64_t entries = 0;
  d88fs::ListFiles(image, found, [&](const d88fs::FileEntry& entry, const d88fs::Pieces& pieces) {
    if (++entries > d88fs::kMaxEntries + 1) std::abort();
    if (entry.path.size() > d88fs::kMaxDepth + 1) std::abort();
    int64_t total = 0;
    for (const d88fs::SectorPiece& piece : pieces) {
      if (piece.bytes <= 0 || piece.bytes > 128 << piece.sector.sizeCode) std::abort();
      total += piece.bytes;
    }
    if (!entry.isDirectory && entry.complete && total != entry.size) std::abort();
    bytes.clear();
    const d88fs::ReadResult read = d88fs::ReadFile(image, pieces, &bytes);
    if (read.bytes != static_cast<int64_t>(bytes.size()) || read.bytes > total) std::abort();
    if (read.complete != (read.bytes == total)) std::abort();
    return true;
  });
}

uint8_t Pick(const uint8_t* data, size_t size, size_t index) {
  return index < size ? data[index] : 0;
}

// Lists |track| with several capacities, each of which holds as many
// headers as the count of the track allows, reads the first and the last
// few sectors listed, and a run from the first one.
void ReadTrack(d88::D88Image& image, int track, int32_t limit, int32_t length) {
  const int32_t headers = image.CountSectorHeaders(track).headers;
  for (int capacity : {0, 3, 10}) {
    const int32_t listed = image.GetSectorIds(track, g_ids, capacity);
    if (listed != 4 * std::min(capacity / 4, headers)) std::abort();
  }
  const int32_t listed = image.GetSectorIds(track, g_ids, sizeof(g_ids));
  if (listed != 4 * std::min<int32_t>(sizeof(g_ids) / 4, headers)) std::abort();
  // The first and the last four sectors listed: walks that find an early
  // match, and walks that go to the end of the track.
  constexpr int32_t kEnds = 4 * 4;
  for (int32_t k = 0; k < listed; k += 4) {
    if (k == kEnds && listed > 2 * kEnds) k = listed - kEnds;
    const int32_t got = image.ReadSector(track, g_ids[k], g_ids[k + 1], g_ids[k + 2], g_ids[k + 3],
                                         g_buffer, limit);
    if (got < 0 || got > (limit < 0 ? 0 : limit)) std::abort();
  }
  if (listed >= 4) ReadRun(image, track, g_ids[0], g_ids[1], g_ids[2], g_ids[3], length);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Most inputs are read from memory, which costs no system call; one in
  // eight from a file, whose stream can seek past its end.
  d88::D88Image image;
  const bool fromFile = (Pick(data, size, 12) & 7) == 0;
  const char* path = fromFile ? InputPath() : "input.d88";
  if (fromFile) {
    std::FILE* file = std::fopen(path, "wb");
    if (file == nullptr) std::abort();
    if (size > 0 && std::fwrite(data, 1, size, file) != size) std::abort();
    if (std::fclose(file) != 0) std::abort();
    if (!image.Open(path)) std::abort();
  } else {
    static uint8_t nothing[1];
    // A memory stream needs at least one byte; an empty input is a file of
    // one zero byte, which holds no disk either.
    std::FILE* memory =
        size > 0 ? fmemopen(const_cast<uint8_t*>(data), size, "rb") : fmemopen(nothing, 1, "rb");
    if (!image.Open(memory)) std::abort();
  }

  // Read parameters from the name field.
  const int32_t limit = static_cast<int8_t>(Pick(data, size, 0)) * 3;
  const int32_t first = Pick(data, size, 1) % 20;
  const int32_t last = Pick(data, size, 2) % 20;
  const int32_t length = (Pick(data, size, 3) | Pick(data, size, 4) << 8) % kMaxRunLength;
  const int32_t sizeCode = static_cast<int32_t>(Pick(data, size, 5) % 12) - 1;
  const int32_t track = static_cast<int32_t>(Pick(data, size, 6)) - 4;

  // Selections in range and out of it, and the sectors of the disks
  // selected: every disk where they are few, otherwise the first, one
  // chosen and the last.
  const int count = image.GetDiskCount();
  const int chosen = count > 0 ? Pick(data, size, 10) % count : 0;
  for (int disk = -1; disk <= count + 1; ++disk) {
    const bool inRange = disk >= 0 && disk < count;
    if (inRange && count > 4 && disk != 0 && disk != chosen && disk != count - 1) continue;
    const bool selected = image.SelectDisk(disk);
    if (image.GetDiskName()[d88::kDiskNameLength] != '\0') std::abort();
    if (image.GetMediaType() < -1 || image.GetMediaType() > 255) std::abort();
    if (selected != inRange) std::abort();
    image.SetSectorRange(first, last);
    // A track at the file offset of an earlier track of the disk reads the
    // same again: it is read once, out-of-range indexes included.
    int64_t seen[d88::kMaxTracks + 2];
    int seenCount = 0;
    for (int t = -1; t <= d88::kMaxTracks; ++t) {
      const int64_t offset = image.HasTrack(t) ? image.GetTrackOffset(t) : -1;
      if (offset >= 0 && std::find(seen, seen + seenCount, offset) != seen + seenCount) {
        continue;
      }
      if (offset >= 0) seen[seenCount++] = offset;
      ReadTrack(image, t, limit, length);
    }
    ReadRun(image, track, Pick(data, size, 7), Pick(data, size, 8), Pick(data, size, 9), sizeCode,
            length);
    if (inRange) WalkFiles(image);
  }

  // The inspector's scan, written out as text to nowhere: of every disk
  // where they are few, otherwise of the first, one chosen and the last;
  // then one track's sector table with its data, as text and as JSON. The
  // path shown is the disk name's bytes, so that any bytes are shown.
  static std::FILE* const nowhere = std::fopen("/dev/null", "w");
  if (nowhere == nullptr) std::abort();
  char shownPath[d88::kDiskNameFieldSize] = {};
  for (int i = 0; i < d88::kDiskNameLength && Pick(data, size, i) != 0; ++i) {
    shownPath[i] = static_cast<char>(Pick(data, size, i));
  }
  inspector::TextWriter text(nowhere);
  SampleWriter writer(&text);
  inspector::ReportOptions options;
  options.files = (Pick(data, size, 17) & 1) != 0;
  if (count <= 4) {
    inspector::ScanImage(image, shownPath, static_cast<int64_t>(size), options, &writer);
  } else {
    for (int disk : {0, chosen, count - 1}) {
      options.disk = disk;
      inspector::ScanImage(image, shownPath, static_cast<int64_t>(size), options, &writer);
    }
  }
  if (count > 0) {
    options.files = false;
    options.disk = chosen;
    options.track = Pick(data, size, 11) % d88::kMaxTracks;
    options.dump = (Pick(data, size, 13) & 1) != 0;
    options.sector = options.dump ? Pick(data, size, 14) % 20 : 0;
    inspector::ScanImage(image, shownPath, static_cast<int64_t>(size), options, &writer);
    // The bytes --raw hands out of that track and one of its sectors.
    const std::unique_ptr<inspector::RawWriter> raw(
        new inspector::RawWriter(image, nowhere, nowhere));
    std::string refusal;
    raw->Track(options.disk, options.track, &refusal);
    raw->Sector(options.track, Pick(data, size, 14) % 20 + 1, &refusal);
    if (raw->error() != 0) std::abort();
    // The disk as a raw image, into a sink that fails after a few MB, or
    // after a few bytes for one input in sixteen, so that a write error
    // comes at any place. A raw image is at most 164 tracks of what a
    // floppy track holds; one that grows past the sink is a fault.
    const bool early = (Pick(data, size, 15) & 15) == 0;
    g_sinkRoom = early ? size_t{Pick(data, size, 16)} * 97 : size_t{4} << 20;
    const std::unique_ptr<inspector::RawWriter> disk(
        new inspector::RawWriter(image, Sink(), nowhere));
    refusal.clear();
    const int status = disk->Disk(shownPath, static_cast<int64_t>(size), chosen, &refusal);
    if (disk->error() != 0 && (!early || disk->error() != ENOSPC || status != 1)) std::abort();
    if (status == 1 && disk->error() == 0 && refusal.empty()) std::abort();
#ifdef D88_HAVE_JSON
    // Every string of the document must be UTF-8, or the JSON library
    // throws, which ends the fuzzer.
    inspector::JsonWriter json(nowhere);
    SampleWriter sampledJson(&json);
    inspector::ScanImage(image, shownPath, static_cast<int64_t>(size), options, &sampledJson);
    if (json.Failed()) std::abort();
#endif
  }
  if (writer.Failed()) std::abort();
  // The picture, of every disk where they are few, otherwise of the one
  // chosen: within its bound whatever the input.
  if (count > 0) {
    inspector::ReportOptions picture;
    picture.disk = count <= 4 ? -1 : chosen;
    picture.absentTracks = true;
    picture.tablesFirst = true;
    inspector::SvgWriter svg(nowhere, picture);
    inspector::ScanImage(image, shownPath, static_cast<int64_t>(size), picture, &svg);
    if (svg.Failed() || svg.written() > inspector::kMaxSvgBytes) std::abort();
  }
  image.Open();
  return 0;
}
