#include "fs/file_words.h"

#include <cstdio>
#include <cstring>

#include "i18n/i18n.h"
#include "os/os.h"

namespace d88fs {

namespace {

// Whether a byte of 0x80 or more may stand alone as a Shift_JIS character:
// 0x80, 0xA0 and 0xFD-0xFF are none in Shift_JIS, though code page 932
// maps some of them on some systems.
bool ShiftJisSingle(uint8_t byte) { return byte != 0x80 && byte != 0xA0 && byte < 0xFD; }

using i18n::Language;
using i18n::TrNoop;

// The words of |english| in |language|, their placeholders filled in.
std::string Say(Language language, const char* english, const std::vector<std::string>& args) {
  return i18n::Format(i18n::Lookup(language, english), args);
}

std::string TrackText(const SectorAddress& sector, Language language) {
  return Say(language, TrNoop("{1} (track {2})"),
             {SectorText(sector), std::to_string(sector.track)});
}

}  // namespace

bool ConvertDiskText(const uint8_t* bytes, size_t length, const char* escaped,
                     void (*escape)(std::string* out, uint8_t byte), std::string* out) {
  bool any = false;
  for (size_t i = 0; i < length;) {
    const uint8_t byte = bytes[i];
    if (byte >= 0x20 && byte < 0x7F && std::strchr(escaped, byte) == nullptr) {
      *out += static_cast<char>(byte);
      ++i;
    } else if (byte >= 0x80 && ShiftJisSingle(byte) && os::ShiftJisToUtf8(bytes + i, 1, out)) {
      ++i;
    } else if (byte >= 0x80 && i + 1 < length && os::ShiftJisToUtf8(bytes + i, 2, out)) {
      i += 2;
    } else {
      escape(out, byte);
      any = true;
      ++i;
    }
  }
  return any;
}

std::string ShowDiskText(const uint8_t* bytes, size_t length) {
  std::string shown;
  ConvertDiskText(
      bytes, length, "\"\\",
      [](std::string* out, uint8_t byte) {
        char escape[8];
        std::snprintf(escape, sizeof(escape), "\\x%02X", byte);
        *out += escape;
      },
      &shown);
  return shown;
}

std::string ShowPath(const std::vector<std::string>& path) {
  if (path.empty()) return "/";
  std::string shown;
  for (const std::string& name : path) {
    if (!shown.empty()) shown += '/';
    shown += ShowDiskText(reinterpret_cast<const uint8_t*>(name.data()), name.size());
  }
  return shown;
}

std::string SectorText(const SectorAddress& s) {
  char text[64];
  std::snprintf(text, sizeof(text), "C%d H%d R%d N%d", s.cylinder, s.head, s.record, s.sizeCode);
  return text;
}

std::string SectorFaultText(const SectorAddress& stop, const d88::SectorDiagnosis& why,
                            int32_t wanted, Language l) {
  using std::to_string;
  const std::string sector = SectorText(stop);
  const std::string track = to_string(stop.track);
  // Translators: the reasons below follow "only N of M bytes could be
  // read: "; a track is its index in the track table (0 to 163), a sector
  // its ID as "C1 H0 R9 N1".
  switch (why.fault) {
    case d88::SectorFault::kNone:
      return "";
    case d88::SectorFault::kTrackAbsent:
      return Say(l, TrNoop("track {1} is absent"), {track});
    case d88::SectorFault::kTrackBeforeFile:
      return Say(l, TrNoop("track {1} starts before the start of the file"), {track});
    case d88::SectorFault::kFileEndsBeforeTrack:
      return Say(l, TrNoop("the file ends before track {1}"), {track});
    case d88::SectorFault::kTrackEmpty:
      return Say(l, TrNoop("track {1} is empty: its first header has a sector count of 0"),
                 {track});
    case d88::SectorFault::kTrackEndsAtCountZero:
      // Translators: {2} counts the sector headers of the track from 0.
      return Say(
          l,
          TrNoop(
              "track {1} ends at its header {2}, which has a sector count of 0, before sector {3}"),
          {track, to_string(why.header), sector});
    case d88::SectorFault::kFileEndsInsideTrack:
      return Say(l, TrNoop("the file ends inside track {1} before sector {2}"), {track, sector});
    case d88::SectorFault::kSectorNotOnTrack:
      return Say(l, TrNoop("track {1} has no sector {2}"), {track, sector});
    case d88::SectorFault::kSectorShort:
      return Say(l, TrNoop("sector {1} of track {2} holds {3} bytes, {4} wanted"),
                 {sector, track, to_string(why.dataSize), to_string(wanted)});
    case d88::SectorFault::kFileEndsInsideSector:
      return Say(l, TrNoop("the file ends inside sector {1} of track {2}"), {sector, track});
  }
  return "";
}

std::string EntryFaultText(const FileEntry& entry, Language l) {
  const std::string at = TrackText(entry.faultSector, l);
  switch (entry.fault) {
    case FileFault::kNone:
      return "";
    case FileFault::kSectorUnreadable:
      return Say(l, TrNoop("sector {1} cannot be read: {2}"),
                 {at, SectorFaultText(entry.faultSector, entry.sectorFault, entry.faultBytes, l)});
    case FileFault::kChainLoop:
      return Say(l, TrNoop("its chain loops back after the cluster at {1}"), {at});
    case FileFault::kChainPastDisk:
      return Say(l, TrNoop("its chain leads past the end of the disk after the cluster at {1}"),
                 {at});
    case FileFault::kChainIntoFree:
      return Say(l, TrNoop("its chain leads into a free cluster after the cluster at {1}"), {at});
    case FileFault::kChainBadLink:
      return Say(l, TrNoop("its chain holds a bad or reserved link after the cluster at {1}"),
                 {at});
    case FileFault::kChainShort:
      return Say(l, TrNoop("its chain ends before its size, at the cluster at {1}"), {at});
    case FileFault::kChainLong:
      return Say(l, TrNoop("its chain goes on past its size, after the cluster at {1}"), {at});
    case FileFault::kSizeImpossible:
      return i18n::Lookup(l, TrNoop("its first cluster or its size is impossible"));
    case FileFault::kTooDeep:
      return Say(l, TrNoop("a directory deeper than {1} levels: not read"),
                 {std::to_string(kMaxDepth)});
    case FileFault::kTooManyEntries:
      return i18n::Lookup(l, TrNoop("the listing stops here: the tree holds more than the entries "
                                    "or clusters a listing follows"));
  }
  return "";
}

namespace {

const char* DetectFaultText(DetectFault fault) {
  switch (fault) {
    case DetectFault::kNone:
      return TrNoop("recognised");
    case DetectFault::kNoSectors:
      return TrNoop("the tracks it needs hold no sectors of one size");
    case DetectFault::kSectorUnreadable:
      return TrNoop("a sector it needs cannot be read whole");
    case DetectFault::kNoSignature:
      return TrNoop("no boot record, ID or mark of it");
    case DetectFault::kBadParameters:
      return TrNoop("its parameters are out of range");
    case DetectFault::kGeometryDisagrees:
      return TrNoop("its parameters disagree with the sector headers");
    case DetectFault::kBadTable:
      return TrNoop("its allocation table does not check out");
    case DetectFault::kBadDirectory:
      return TrNoop("its directory does not check out");
  }
  return "";
}

}  // namespace

std::string NotRecognisedText(const Detection& detection, Language language) {
  std::string text;
  for (int k = 1; k < static_cast<int>(FileSystemKind::kCount); ++k) {
    const DetectFault fault = detection.faults[k];
    if (fault == DetectFault::kNone) continue;  // a format not tried
    // Translators: between the reasons of two formats.
    if (!text.empty()) text += i18n::Lookup(language, TrNoop("; "));
    text += std::string(KindName(static_cast<FileSystemKind>(k))) + ": " +
            i18n::Lookup(language, DetectFaultText(fault));
  }
  return text;
}

}  // namespace d88fs
