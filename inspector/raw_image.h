// d88info --raw: the bytes of a sector, of a track, or of a whole disk as a
// raw sector image (the form emulators and disk utilities take as .2d,
// .2dd, .2hd or .img), written to a stream sector by sector.

#ifndef INSPECTOR_RAW_IMAGE_H_
#define INSPECTOR_RAW_IMAGE_H_

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "d88/d88_image.h"
#include "i18n/i18n.h"
#include "inspector/checked_output.h"

namespace inspector {

// The byte a formatter writes into a sector, which stands in for what is
// missing.
constexpr uint8_t kFillByte = 0xE5;

// Of each kind of sector or track filled in, this many are told one by one
// on the warnings stream; the rest are counted at the end.
constexpr int kFillsTold = 3;

// Large enough to be made with new rather than on the stack.
class RawWriter {
 public:
  // Writes to |out|; tells of what it fills in on |warnings|.
  RawWriter(d88::D88Image& image, std::FILE* out, std::FILE* warnings)
      : image_(image), out_(out), warnings_(warnings), language_(i18n::CurrentLanguage()) {}

  // Each of these returns the exit status: 0 when the bytes were written
  // as stored, 2 when sectors or tracks were filled in or the file ends
  // inside the track written, 1 when nothing was written, with the reason
  // in |*refusal| (empty after a write error, which error() gives).

  // The data of the sector at |position| (from 1) of |track| of the
  // selected disk, as the file holds them: short where the file ends inside
  // them.
  int Sector(int track, int position, std::string* refusal);

  // The data of the listed sectors of |track| of the selected disk, which
  // is disk |disk|, one after another in stored order. A track with no
  // sector header to read is refused; one that the file ends inside gives
  // the bytes that are there, is told on the warnings stream, and gives 2.
  int Track(int disk, int track, std::string* refusal);

  // Disk |disk| as a raw sector image: tracks from index 0 to the last
  // present one (even ones only when the disk has one head), in each the
  // layout's records in R order, each 128 << N bytes. What is absent or
  // short is filled with kFillByte. A disk without one uniform layout is
  // refused.
  int Disk(const char* path, int64_t fileSize, int disk, std::string* refusal);

  // The errno of the first write that failed, 0 when all went out.
  int error() const { return out_.error(); }

 private:
  // The kinds of what is filled in.
  enum Fill { kSectorMissing, kSectorShort, kTrackAbsent, kTrackEmpty, kFillKinds };

  // Lists the headers of |track| into sectors_ and gives their number: 0
  // for an absent track or one with no header to read, 1 for an empty one
  // (its first header alone); at most kMaxListedSectors.
  int List(int track);
  // Whether a listing of |n| headers holds no sector to read.
  bool Empty(int n) const;
  // Writes the data at |offset|, |length| bytes or fewer where the file
  // ends, and gives how many were there.
  int32_t Copy(int64_t offset, int32_t length);
  void WriteFill(int64_t length);
  // Tells of a fill at |place|, or counts it past the first few of its
  // kind.
  void Tell(Fill kind, const std::string& place, const std::string& what);
  // Writes "d88info: warning: PLACE: WHAT" on the warnings stream, through
  // the port layer's messages when that stream is standard error.
  void Warn(const std::string& place, const std::string& what);
  // |english| in this run's language with its placeholders filled in.
  std::string Say(const char* english, const std::vector<std::string>& args) const;

  d88::D88Image& image_;
  CheckedOutput out_;
  std::FILE* warnings_;
  const i18n::Language language_;    // of this run's locale: the warnings' and refusals' words
  d88::SectorHeader sectors_[1025];  // a listing and the one header past it
  uint8_t data_[65536];              // room for any data-size field
  int64_t told_[kFillKinds] = {};
  bool more_ = false;  // the last listing stopped at kMaxListedSectors
};

}  // namespace inspector

#endif  // INSPECTOR_RAW_IMAGE_H_
