// d88info's report as one JSON document, written as the scan goes: each
// sector's object as soon as its data are known, each track's when the
// track is done, so that memory does not grow with the image. The schema
// is docs/json.md, and docs/d88info.schema.json as a JSON Schema;
// "format_version" names it.

#ifndef INSPECTOR_JSON_WRITER_H_
#define INSPECTOR_JSON_WRITER_H_

#include <cstdio>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "inspector/checked_output.h"
#include "inspector/report_scan.h"

namespace inspector {

// The version of the document's schema. Members may be added without
// raising it; it is raised when a member is removed, renamed or changes
// its type or meaning.
constexpr int kJsonFormatVersion = 1;

class JsonWriter : public ReportWriter {
 public:
  explicit JsonWriter(std::FILE* out) : out_(out) {}

  void File(const FileFacts& file) override;
  void NotD88(const FileFacts& file, const NotD88Facts& why) override;
  void Disk(const DiskFacts& disk) override;
  void TracksPresent(int, int) override {}  // the disk's object has the count
  void Track(const TrackFacts& track) override;
  void SectorData(const TrackFacts& track, int position, const uint8_t* bytes,
                  int32_t length) override;
  void SectorNotListed(const TrackFacts& track, int position) override;
  void Warn(const Warning& warning) override;
  void MoreLikeIt(const Warning& place, int64_t more) override;
  void Layout(const LayoutFacts& layout) override;
  void FileSystem(int disk, const d88fs::Detection& found) override;
  void DiskFile(int disk, const d88fs::FileEntry& entry) override;
  void EndDisk(int disk) override;
  void End() override;
  bool Failed() const override { return out_.error() != 0; }

  int error() const { return out_.error(); }

 private:
  using Json = nlohmann::ordered_json;

  void Write(const std::string& text) { out_.Write(text); }
  void WriteJson(const Json& value);
  // Writes the sectors of the open track up to position |end| (from 0,
  // not included) that have not been written, without data.
  void WriteSectorsUpTo(int end);
  // What the scan found of the open track's sector at position |k| from 0.
  SectorFacts Facts(int k) const;
  // Writes the open track's remaining members, if a track is open.
  void CloseTrack();
  // The list a warning about |track| belongs in.
  Json& WarningsFor(int track);

  CheckedOutput out_;
  std::string notD88_;
  bool disksOpen_ = false;  // "disks": [ is written
  bool diskOpen_ = false;   // a disk's object is open
  int tracksWritten_ = 0;
  int filesWritten_ = 0;
  bool trackOpen_ = false;  // a track's object is open up to its sectors
  TrackFacts track_ = {};   // the open track
  int sectorsWritten_ = 0;  // of the open track: positions passed
  int objectsWritten_ = 0;  // of the open track: sector objects written
  Json requested_;          // the open track's sector asked for, or null
  Json trackWarnings_ = Json::array();
  Json layout_;
  Json diskWarnings_ = Json::array();
  Json fileWarnings_ = Json::array();
  bool sound_ = true;  // no warning, no verdict and no request missing so far
};

}  // namespace inspector

#endif  // INSPECTOR_JSON_WRITER_H_
