#include "inspector/json_writer.h"

#include "fs/file_words.h"
#include "inspector/disk_report.h"

namespace inspector {

using d88::SectorHeader;

namespace {

const char kHexDigits[] = "0123456789abcdef";

std::string HexBytes(const uint8_t* bytes, size_t length) {
  std::string text;
  text.reserve(2 * length);
  for (size_t i = 0; i < length; ++i) {
    text += kHexDigits[bytes[i] >> 4];
    text += kHexDigits[bytes[i] & 0x0F];
  }
  return text;
}

const char* StateName(TrackState state) {
  switch (state) {
    case TrackState::kListed:
      return "listed";
    case TrackState::kEmpty:
      return "empty";
    case TrackState::kAbsent:
      return "absent";
  }
  return "";
}

template <typename T>
nlohmann::ordered_json OrNull(bool present, const T& value) {
  return present ? nlohmann::ordered_json(value) : nlohmann::ordered_json(nullptr);
}

nlohmann::ordered_json WarningObject(const Warning& w, const std::string& text) {
  nlohmann::ordered_json object;
  object["kind"] = KindName(w.kind);
  object["disk"] = w.disk;
  object["track"] = OrNull(w.track >= 0, w.track);
  object["sector"] = OrNull(w.sector > 0, w.sector);
  object["id"] = w.header != nullptr ? nlohmann::ordered_json(SectorId(*w.header)) : nullptr;
  object["text"] = text;
  return object;
}

nlohmann::ordered_json SectorObject(const SectorHeader& s, const SectorFacts& f) {
  return {{"c", s.cylinder},
          {"h", s.head},
          {"r", s.record},
          {"n", s.sizeCode},
          {"count", s.sectorCount},
          {"density", s.density},
          {"deleted", s.deleted},
          {"status", s.status},
          {"status_text", StatusWords(s.status)},
          {"size", s.dataSize},
          {"data_offset", s.dataOffset},
          {"outside_layout", (f.conditions & kConditionOutside) != 0}};
}

// The object's text without its closing brace, so that more members can
// follow it.
std::string Opened(const nlohmann::ordered_json& object) {
  std::string text = object.dump();
  text.pop_back();
  return text;
}

// Members as the text of an object without its braces, to follow others.
std::string Members(const nlohmann::ordered_json& object) {
  const std::string text = object.dump();
  return text.substr(1, text.size() - 2);
}

}  // namespace

void JsonWriter::WriteJson(const Json& value) { Write(value.dump()); }

void JsonWriter::File(const FileFacts& file) {
  Json facts;
  facts["path"] = ShowPath(file.path);
  facts["size"] = file.size;
  facts["disks_indexed"] = file.diskCount;
  Write("{\"format_version\":" + std::to_string(kJsonFormatVersion) + ",\"file\":");
  WriteJson(facts);
}

void JsonWriter::NotD88(const FileFacts&, const NotD88Facts& why) {
  notD88_ = NotD88Text(why);
  sound_ = false;
}

void JsonWriter::Disk(const DiskFacts& disk) {
  Write(disksOpen_ ? "," : ",\"disks\":[");
  disksOpen_ = true;
  Json object;
  object["index"] = disk.index;
  object["offset"] = disk.offset;
  object["size"] = disk.sizeField;
  object["size_as_read"] = static_cast<int32_t>(disk.sizeField);
  object["media"] = {{"byte", disk.mediaType}, {"label", MediaLabel(disk.mediaType)}};
  object["protect"] = disk.writeProtect;
  object["name"] = ShowName(disk.name, disk.nameLength);
  object["name_hex"] = HexBytes(disk.name, disk.nameLength);
  object["tracks_present"] = disk.tracksPresent;
  Write(Opened(object) + ",\"tracks\":[");
  diskOpen_ = true;
  tracksWritten_ = 0;
  layout_ = nullptr;
  diskWarnings_ = Json::array();
}

void JsonWriter::Track(const TrackFacts& t) {
  CloseTrack();
  // A track asked for that is not there makes the report unsound.
  if (t.detail && t.state == TrackState::kAbsent) sound_ = false;
  Json object;
  object["index"] = t.track;
  object["entry"] = t.entry;
  object["entry_as_read"] = static_cast<int32_t>(t.entry);
  object["offset"] = t.offset;
  object["state"] = StateName(t.state);
  object["same_as"] = OrNull(t.sameAs >= 0, t.sameAs);
  object["more_sectors"] = t.moreSectors;
  // Only where it applies, so that every other track reads as before.
  if (t.earlierRuns > 0) {
    Json runs = Json::array();
    for (int i = 0; i < t.earlierRuns; ++i) {
      const EarlierRun& run = t.earlier[i];
      runs.push_back({{"sector", run.first},
                      {"count", run.count},
                      {"disk", run.disk},
                      {"track", run.track},
                      {"offset", t.sectors[run.first - 1].dataOffset - d88::kSectorHeaderSize}});
    }
    object["elsewhere"] = std::move(runs);
  }
  Write((tracksWritten_++ > 0 ? "," : "") + Opened(object));
  // A track that starts where an earlier one does lists the same headers:
  // they are given once, at the earlier track.
  Write(t.sameAs >= 0 ? ",\"sectors\":null" : ",\"sectors\":[");
  trackOpen_ = true;
  track_ = t;
  sectorsWritten_ = t.sameAs >= 0 ? t.count : 0;
  requested_ = nullptr;
  if (t.requested > 0) requested_ = {{"position", t.requested}, {"listed", t.requested <= t.count}};
  trackWarnings_ = Json::array();
  objectsWritten_ = sectorsWritten_;
  if (!t.dumped) WriteSectorsUpTo(t.count);
}

SectorFacts JsonWriter::Facts(int k) const {
  // An empty track's first header is listed with no facts of its own.
  return track_.facts != nullptr ? track_.facts[k] : SectorFacts{0, 0, false};
}

void JsonWriter::WriteSectorsUpTo(int end) {
  for (; sectorsWritten_ < end; ++sectorsWritten_) {
    // Past the headers listed before, which have their objects there.
    if (Facts(sectorsWritten_).elsewhere) continue;
    Write(objectsWritten_++ > 0 ? "," : "");
    WriteJson(SectorObject(track_.sectors[sectorsWritten_], Facts(sectorsWritten_)));
  }
}

void JsonWriter::SectorData(const TrackFacts&, int position, const uint8_t* bytes, int32_t length) {
  WriteSectorsUpTo(position - 1);
  Write(objectsWritten_++ > 0 ? "," : "");
  Write(Opened(SectorObject(track_.sectors[position - 1], Facts(position - 1))) + ",\"data\":\"");
  // The data go out a piece at a time: a sector holds up to 64 KiB.
  constexpr int32_t kPiece = 4096;
  for (int32_t at = 0; at < length; at += kPiece) {
    Write(HexBytes(bytes + at, static_cast<size_t>(std::min(kPiece, length - at))));
  }
  Write("\"}");
  ++sectorsWritten_;
}

// The track's "requested_sector" says that the sector asked for is not
// listed; the report is not sound.
void JsonWriter::SectorNotListed(const TrackFacts&, int) { sound_ = false; }

JsonWriter::Json& JsonWriter::WarningsFor(int track) {
  if (trackOpen_ && track >= 0 && track == track_.track) return trackWarnings_;
  return diskOpen_ ? diskWarnings_ : fileWarnings_;
}

void JsonWriter::Warn(const Warning& w) {
  sound_ = false;
  WarningsFor(w.track).push_back(WarningObject(w, WarningText(w)));
}

void JsonWriter::MoreLikeIt(const Warning& place, int64_t more) {
  Json object = WarningObject(place, MoreLikeItText(place, more));
  object["more"] = more;
  WarningsFor(place.track).push_back(std::move(object));
}

void JsonWriter::Layout(const LayoutFacts& layout) {
  CloseTrack();
  layout_ = {{"tracks", layout.tracks},
             {"cylinders", layout.cylinders},
             {"heads", layout.heads},
             {"sectors_per_track", layout.sectorsPerTrack},
             {"sector_size", layout.sectorSize},
             {"common_tracks", layout.commonTracks},
             {"density",
              {{"single", layout.singleDensity},
               {"double", layout.doubleDensity},
               {"other", layout.otherDensity}}},
             {"summary", DescribeLayout(layout)}};
}

void JsonWriter::CloseTrack() {
  if (!trackOpen_) return;
  WriteSectorsUpTo(track_.count);
  if (track_.sameAs < 0) Write("]");
  Json rest;
  rest["requested_sector"] = requested_;
  rest["warnings"] = trackWarnings_;
  Write("," + Members(rest) + "}");
  trackOpen_ = false;
}

void JsonWriter::FileSystem(int, const d88fs::Detection& found) {
  CloseTrack();
  Json system;
  const bool none = found.kind == d88fs::FileSystemKind::kNone;
  system["kind"] = none ? Json(nullptr) : Json(d88fs::KindName(found.kind));
  system["reason"] =
      none ? Json(d88fs::NotRecognisedText(found, i18n::Language::kEnglish)) : Json(nullptr);
  Json geometry = nullptr;
  if (!none) {
    const d88fs::Geometry& g = found.geometry;
    geometry = {{"cylinders", g.cylinders},
                {"heads", g.heads},
                {"sectors_per_track", g.sectorsPerTrack},
                {"sector_size", g.SectorSize()}};
  }
  system["geometry"] = geometry;
  Write("],\"file_system\":" + system.dump() + ",\"files\":[");
  filesWritten_ = 0;
}

void JsonWriter::DiskFile(int, const d88fs::FileEntry& e) {
  Json object;
  object["path"] = d88fs::ShowPath(e.path);
  std::string raw;
  for (const std::string& name : e.path)
    raw += (raw.empty() ? "" : "2f") +
           HexBytes(reinterpret_cast<const uint8_t*>(name.data()), name.size());
  object["path_hex"] = raw;
  object["directory"] = e.isDirectory;
  object["size"] = e.size;
  object["kind"] = e.kind;
  Json attributes = Json::array();
  for (size_t at = 0; at < e.attributes.size();) {
    size_t end = e.attributes.find(' ', at);
    if (end == std::string::npos) end = e.attributes.size();
    attributes.push_back(e.attributes.substr(at, end - at));
    at = end + 1;
  }
  object["attributes"] = attributes;
  object["date"] = e.date.empty() ? Json(nullptr) : Json(e.date);
  object["complete"] = e.complete;
  object["fault"] = e.complete ? Json(nullptr) : Json(d88fs::FaultKindWord(e.fault));
  object["reason"] =
      e.complete ? Json(nullptr) : Json(d88fs::EntryFaultText(e, i18n::Language::kEnglish));
  if (!e.complete) sound_ = false;
  Write((filesWritten_++ > 0 ? "," : "") + object.dump());
}

void JsonWriter::EndDisk(int) {
  CloseTrack();
  Json rest;
  rest["layout"] = layout_;
  rest["warnings"] = diskWarnings_;
  Write("]," + Members(rest) + "}");
  diskOpen_ = false;
}

void JsonWriter::End() {
  if (!disksOpen_) Write(",\"disks\":[");
  Json rest;
  rest["warnings"] = fileWarnings_;
  rest["not_d88"] = notD88_.empty() ? Json(nullptr) : Json(notD88_);
  rest["sound"] = sound_;
  Write("]," + Members(rest) + "}\n");
  out_.Flush();
}

}  // namespace inspector
