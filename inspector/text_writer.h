// d88info's text report: each thing the scan finds becomes a line on a
// stream as soon as it is found, and every write is checked.

#ifndef INSPECTOR_TEXT_WRITER_H_
#define INSPECTOR_TEXT_WRITER_H_

#include <cstdio>
#include <string>
#include <vector>

#include "i18n/i18n.h"
#include "inspector/checked_output.h"
#include "inspector/report_scan.h"

namespace inspector {

class TextWriter : public ReportWriter {
 public:
  // With |squeeze|, dumps show a line that repeats the one before as "*".
  // With |filesOnly|, the tracks and the layout are not shown: the disk,
  // its warnings, its file system and its files.
  explicit TextWriter(std::FILE* out, bool squeeze = true, bool filesOnly = false)
      : out_(out), squeeze_(squeeze), filesOnly_(filesOnly), language_(i18n::CurrentLanguage()) {}

  void File(const FileFacts& file) override;
  void NotD88(const FileFacts& file, const NotD88Facts& why) override;
  void Disk(const DiskFacts& disk) override;
  void TracksPresent(int disk, int count) override;
  void Track(const TrackFacts& track) override;
  void SectorData(const TrackFacts& track, int position, const uint8_t* bytes,
                  int32_t length) override;
  void SectorNotListed(const TrackFacts& track, int position) override;
  void Warn(const Warning& warning) override;
  void MoreLikeIt(const Warning& place, int64_t more) override;
  void Layout(const LayoutFacts& layout) override;
  void FileSystem(int disk, const d88fs::Detection& found) override;
  void DiskFile(int disk, const d88fs::FileEntry& entry) override;
  void EndDisk(int) override {}
  void End() override { out_.Flush(); }
  bool Failed() const override { return out_.error() != 0; }

  // The errno of the first write that failed, 0 when all went out.
  int error() const { return out_.error(); }

 private:
  void Write(const std::string& text) { out_.Write(text); }
  // The words of |english| in the report's language, placeholders filled.
  std::string Say(const char* english, const std::vector<std::string>& args) const;
  std::string SectorCount(int count) const;

  CheckedOutput out_;
  const bool squeeze_;
  const bool filesOnly_;
  const i18n::Language language_;  // of this run's locale
  std::string line_;
  std::vector<d88::SectorHeader> own_;  // a track's headers listed with it
};

}  // namespace inspector

#endif  // INSPECTOR_TEXT_WRITER_H_
