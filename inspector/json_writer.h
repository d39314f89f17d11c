// d88info's report as one JSON document, written as the scan goes: each
// track's object when the track is done, each disk's when the disk is.
// The schema is in README.md.

#ifndef INSPECTOR_JSON_WRITER_H_
#define INSPECTOR_JSON_WRITER_H_

#include <cstdio>
#include <string>

#include <nlohmann/json.hpp>

#include "inspector/checked_output.h"
#include "inspector/report_scan.h"

class JsonWriter : public ReportWriter {
 public:
  explicit JsonWriter(std::FILE* out) : out_(out) {}

  void File(const FileFacts& file) override;
  void NotD88(const FileFacts& file, uint32_t sizeField) override;
  void Disk(const DiskFacts& disk) override;
  void TracksPresent(int, int count) override { tracksPresent_ = count; }
  void Track(const TrackFacts& track) override;
  void Data(const TrackFacts& track, int position, const uint8_t* bytes, int32_t length) override;
  void Warn(const Warning& warning) override;
  void MoreLikeIt(const Warning& place, int64_t more) override;
  void Layout(const LayoutFacts& layout) override;
  void EndDisk(int disk) override;
  void End() override;
  bool Failed() const override { return out_.error() != 0; }

  int error() const { return out_.error(); }

 private:
  using Json = nlohmann::ordered_json;

  // Writes the open track's object, if there is one.
  void CloseTrack();
  // The list a warning about |track| belongs in.
  Json& WarningsFor(int track);

  CheckedOutput out_;
  std::string notD88_;
  bool disksOpen_ = false;  // "disks": [ is written
  bool diskOpen_ = false;   // a disk's object is open, up to its tracks
  int tracksWritten_ = 0;
  int tracksPresent_ = 0;
  Json track_;  // the open track, or null
  Json layout_;
  Json diskWarnings_ = Json::array();
  Json fileWarnings_ = Json::array();
};

#endif  // INSPECTOR_JSON_WRITER_H_
