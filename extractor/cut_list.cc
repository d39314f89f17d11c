#include "extractor/cut_list.h"

#include <cerrno>
#include <cstring>
#include <iterator>
#include <string>

#include "fs/file_words.h"
#include "i18n/i18n.h"
#include "os/os.h"

d88::D88Image g_image;
uint8_t g_cutBuffer[kCutBufferSize];
os::OutputFile g_outFile;

namespace {

// clang-format off
// Files in records 1 to 16 of their tracks.
constexpr CutEntry kLowRecordCuts[] = {
    {"BIOS",    2,  1, 0,  9, 1, 6, 4088},
    {"FMDRV",   4,  2, 0,  9, 1, 6, 3254},
    {"FMDRV2",  3,  1, 1,  9, 1, 6, 3074},
    {"CSM",    18,  9, 0,  1, 1, 6, 3308},
    {"MUS00",  74, 37, 0,  9, 1, 6,  994},
    {"MUS02",  79, 39, 1,  9, 1, 0,  512},
    {"MUS03",  79, 39, 1, 11, 1, 0,  768},  // shares R 13 with MUS04
    {"MUS04",  79, 39, 1, 13, 1, 0,  512},
    {"MUS05",  79, 39, 1, 15, 1, 0,  512},
    {"MUS06",  74, 37, 0,  1, 1, 6, 1382},
    {"MUS07",  77, 38, 1, 11, 1, 0, 2748},
    {"MUS08",  77, 38, 1,  1, 1, 0, 2748},  // shares R 11 with MUS07
    {"MUS09",  78, 39, 0,  9, 1, 0, 1024},
    {"MUS10",  78, 39, 0, 13, 1, 0,  768},
    {"MUS11",  79, 39, 1,  4, 1, 0, 1280},
    {"MUS12",  79, 39, 1,  1, 1, 0,  768},
    {"MUS13",  75, 37, 1,  9, 1, 6, 1080},
    {"MUS14",  76, 38, 0,  1, 1, 6, 2310},
};

// Files in records 17 and 18 of their tracks.
constexpr CutEntry kHighRecordCuts[] = {
    {"MUS01",  10,  5, 0, 17, 1, 0,   512},
    // Starts at the last record of the range, so it moves to track 13 after
    // one sector, and ends 220 bytes into R 17 of track 140.
    {"ADPCM",  12,  6, 0, 18, 1, 0, 65500},
};
// clang-format on

// Every run is read into g_cutBuffer from its first byte.
template <size_t N>
constexpr bool FitsCutBuffer(const CutEntry (&entries)[N]) {
  for (const CutEntry& e : entries) {
    if (e.skip < 0 || e.length < 0 || e.skip + e.length > kCutBufferSize) return false;
  }
  return true;
}
static_assert(FitsCutBuffer(kLowRecordCuts) && FitsCutBuffer(kHighRecordCuts),
              "a cut's skip + length must fit the cut buffer");

bool CutAll(const CutEntry* entries, size_t count) {
  bool complete = true;
  for (size_t i = 0; i < count; ++i) {
    const CutEntry& e = entries[i];
    if (!CutFile(e.name, e.track, e.cylinder, e.head, e.record, e.sizeCode, e.skip, e.length)) {
      complete = false;
    }
  }
  return complete;
}

// The errno of the first progress line that could not be written.
int g_progressError = 0;

// The cuts of this run that read at least one byte of their file.
int g_cutsRead = 0;

void NoteProgressError() {
  if (g_progressError == 0) g_progressError = errno != 0 ? errno : EIO;
}

// Why the run stopped at |stop|: the first cause a read of that sector
// meets, found by walking its track once more. Empty when the sector reads
// whole after all.
std::string StopReason(const d88::RunStop& stop) {
  const d88::SectorDiagnosis why = g_image.DiagnoseSector(stop.track, stop.cylinder, stop.head,
                                                          stop.record, stop.sizeCode, stop.wanted);
  const d88fs::SectorAddress sector = {stop.track, stop.cylinder, stop.head, stop.record,
                                       stop.sizeCode};
  return d88fs::SectorFaultText(sector, why, stop.wanted, i18n::CurrentLanguage());
}

// Tells that the file |name| was not written, and why. Returns false, the
// result of such a cut.
bool ReportWriteFailure(const char* name, const char* reason) {
  FlushProgress();
  // Translators: {1} is the name of a file of the cut list, {2} the reason
  // in the system's words or in this catalogue's.
  os::Message("%s\n", i18n::Tr("{1}: cannot write file: {2}", {name, reason}).c_str());
  return false;
}

}  // namespace

bool CutFile(const char* name, int32_t track, int32_t cylinder, int32_t head, int32_t record,
             int32_t sizeCode, int32_t skip, int32_t length) {
  d88::RunStop stop = {};
  const int32_t delivered = g_image.ReadSectors(track, cylinder, head, record, sizeCode,
                                                g_cutBuffer, skip + length, &stop);
  ShowProgress(name);

  // Only bytes this run delivered are written: what lies beyond them in the
  // buffer belongs to an earlier cut.
  int32_t usable = delivered - skip;
  if (usable < 0) usable = 0;
  if (usable > length) usable = length;
  if (usable < length) {
    const std::string reason = StopReason(stop);
    const std::string read = std::to_string(usable);
    const std::string wanted = std::to_string(length);
    // Translators: {1} is the name of a file of the cut list, {2} and {3}
    // byte counts, {4} why the run of sectors stopped.
    const std::string text =
        reason.empty() ? i18n::Tr("{1}: only {2} of {3} bytes could be read", {name, read, wanted})
                       : i18n::Tr("{1}: only {2} of {3} bytes could be read: {4}",
                                  {name, read, wanted, reason});
    FlushProgress();
    os::Message("%s\n", text.c_str());
  }
  // A run that read nothing leaves a file of that name as it was.
  if (usable == 0) return false;
  ++g_cutsRead;

  const char* refusal = os::RefusalToReplace(name);
  if (refusal != nullptr) return ReportWriteFailure(name, i18n::Tr(refusal));
  std::string reason;
  if (!os::ReplaceFile(name, g_cutBuffer + skip, static_cast<size_t>(usable), &g_outFile,
                       &reason)) {
    return ReportWriteFailure(name, reason.c_str());
  }
  return usable == length;
}

void ShowProgress(const char* name) {
  const std::string line = std::string("cutting ... ") + name + "\n";
  if (!os::WriteText(stdout, line.data(), line.size())) NoteProgressError();
}

void FlushProgress() {
  if (!os::Flush(stdout)) NoteProgressError();
}

int FinishProgress() {
  FlushProgress();
  return g_progressError;
}

bool RunCutSequence(int* cutsRead) {
  g_cutsRead = 0;
  g_image.SetSectorRange(1, 16);
  const bool low = CutAll(kLowRecordCuts, std::size(kLowRecordCuts));
  g_image.SetSectorRange(17, 18);
  const bool high = CutAll(kHighRecordCuts, std::size(kHighRecordCuts));
  if (cutsRead != nullptr) *cutsRead = g_cutsRead;
  return low && high;
}
