#include "inspector/json_writer.h"

#include "inspector/disk_report.h"

using d88::SectorHeader;

namespace {

std::string HexBytes(const uint8_t* bytes, size_t length) {
  static const char kDigits[] = "0123456789abcdef";
  std::string text;
  text.reserve(2 * length);
  for (size_t i = 0; i < length; ++i) {
    text += kDigits[bytes[i] >> 4];
    text += kDigits[bytes[i] & 0x0F];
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

nlohmann::ordered_json WarningObject(const Warning& w, const std::string& text) {
  nlohmann::ordered_json object;
  object["disk"] = w.disk;
  object["track"] = w.track >= 0 ? nlohmann::ordered_json(w.track) : nullptr;
  object["sector"] = w.sector > 0 ? nlohmann::ordered_json(w.sector) : nullptr;
  object["id"] = w.header != nullptr ? nlohmann::ordered_json(SectorId(*w.header)) : nullptr;
  object["text"] = text;
  return object;
}

// The object's text without its closing brace, so that more members can
// follow it.
std::string Opened(const nlohmann::ordered_json& object) {
  std::string text = object.dump();
  text.pop_back();
  return text;
}

}  // namespace

void JsonWriter::File(const FileFacts& file) {
  Json facts;
  facts["path"] = file.path;
  facts["size"] = file.size;
  facts["disks_indexed"] = file.diskCount;
  out_.Write("{\"file\":" + facts.dump());
}

void JsonWriter::NotD88(const FileFacts& file, uint32_t sizeField) {
  notD88_ = NotD88Reason(file, sizeField);
}

void JsonWriter::Disk(const DiskFacts& disk) {
  out_.Write(disksOpen_ ? "," : ",\"disks\":[");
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
  out_.Write(Opened(object) + ",\"tracks\":[");
  diskOpen_ = true;
  tracksWritten_ = 0;
  tracksPresent_ = 0;
  layout_ = nullptr;
  diskWarnings_ = Json::array();
}

void JsonWriter::Track(const TrackFacts& t) {
  CloseTrack();
  track_ = Json::object();
  track_["index"] = t.track;
  track_["entry"] = t.entry;
  track_["entry_as_read"] = static_cast<int32_t>(t.entry);
  track_["offset"] = t.offset;
  track_["state"] = StateName(t.state);
  Json sectors = Json::array();
  for (int k = 0; k < t.count; ++k) {
    const SectorHeader& s = t.sectors[k];
    sectors.push_back({{"c", s.cylinder},
                       {"h", s.head},
                       {"r", s.record},
                       {"n", s.sizeCode},
                       {"count", s.sectorCount},
                       {"density", s.density},
                       {"deleted", s.deleted},
                       {"status", s.status},
                       {"size", s.dataSize},
                       {"data_offset", s.dataOffset}});
  }
  track_["sectors"] = std::move(sectors);
  track_["warnings"] = Json::array();
}

void JsonWriter::Data(const TrackFacts&, int position, const uint8_t* bytes, int32_t length) {
  Json& sectors = track_["sectors"];
  if (bytes == nullptr || position < 1 || position > static_cast<int>(sectors.size())) return;
  sectors[position - 1]["data"] = HexBytes(bytes, static_cast<size_t>(length));
}

JsonWriter::Json& JsonWriter::WarningsFor(int track) {
  if (!track_.is_null() && track >= 0 && track_["index"] == track) return track_["warnings"];
  return diskOpen_ ? diskWarnings_ : fileWarnings_;
}

void JsonWriter::Warn(const Warning& w) {
  WarningsFor(w.track).push_back(WarningObject(w, WarningText(w)));
}

void JsonWriter::MoreLikeIt(const Warning& place, int64_t more) {
  Json object = WarningObject(place, MoreLikeItText(more));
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
  if (track_.is_null()) return;
  out_.Write((tracksWritten_++ > 0 ? "," : "") + track_.dump());
  track_ = nullptr;
}

void JsonWriter::EndDisk(int) {
  CloseTrack();
  Json rest;
  rest["tracks_present"] = tracksPresent_;
  rest["layout"] = layout_;
  rest["warnings"] = diskWarnings_;
  out_.Write("]," + rest.dump().substr(1));
  diskOpen_ = false;
}

void JsonWriter::End() {
  if (!disksOpen_) out_.Write(",\"disks\":[");
  Json rest;
  rest["warnings"] = fileWarnings_;
  rest["not_d88"] = notD88_.empty() ? Json(nullptr) : Json(notD88_);
  out_.Write("]," + rest.dump().substr(1) + "\n");
  out_.Flush();
}
