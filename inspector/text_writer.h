// d88info's text report: each thing the scan finds becomes a line on a
// stream as soon as it is found, and every write is checked.

#ifndef INSPECTOR_TEXT_WRITER_H_
#define INSPECTOR_TEXT_WRITER_H_

#include <cstdio>
#include <string>

#include "inspector/report_scan.h"

class TextWriter : public ReportWriter {
 public:
  explicit TextWriter(std::FILE* out) : out_(out) {}

  void File(const FileFacts& file) override;
  void NotD88(const FileFacts& file, uint32_t sizeField) override;
  void Disk(const DiskFacts& disk) override;
  void TracksPresent(int disk, int count) override;
  void Track(const TrackFacts& track) override;
  void Warn(const Warning& warning) override;
  void MoreLikeIt(const Warning& last, int64_t more) override;
  void Layout(const LayoutFacts& layout) override;
  void EndDisk(int) override {}
  void End() override;
  bool Failed() const override { return error_ != 0; }

  // The errno of the first write that failed, 0 when all went out.
  int error() const { return error_; }

 private:
  // Writes |text| as it is; after a failure nothing more is written.
  void Write(const std::string& text);

  std::FILE* out_;
  std::string line_;
  int error_ = 0;
};

#endif  // INSPECTOR_TEXT_WRITER_H_
