#include "inspector/text_writer.h"

#include "fs/file_words.h"
#include "i18n/i18n.h"
#include "inspector/disk_report.h"

namespace inspector {

using d88::SectorHeader;
using i18n::TrNoop;

namespace {

std::string Number(int64_t value) { return std::to_string(value); }

// One row of a track's sector table.
std::string SectorRow(int position, const SectorHeader& s, i18n::Language language) {
  char row[128];
  std::snprintf(row, sizeof(row),
                "  %6d %4d %4d %4d %4d  %5d     0x%02x     0x%02x    0x%02x  %5d  ", position,
                s.cylinder, s.head, s.record, s.sizeCode, s.sectorCount, s.density, s.deleted,
                s.status, s.dataSize);
  return row + Hex(s.dataOffset) + "  " + StatusWords(s.status, language) + "\n";
}

// Translators: the heads of the columns of a track's sector table; each
// keeps the width of the English one, a full-width character counted as
// two columns.
const char* const kTableHead = TrNoop(
    "  sector    C    H    R    N  count  density  deleted  status   size  data at     status "
    "means\n");

const char* const kEmptyTrack = TrNoop("empty (sector count 0 in its first header)");

}  // namespace

std::string TextWriter::Say(const char* english, const std::vector<std::string>& args) const {
  return i18n::Format(i18n::Lookup(language_, english), args);
}

void TextWriter::File(const FileFacts& file) {
  Write(Say(file.diskCount == 1 ? TrNoop("{1}: {2} bytes, 1 disk")
                                : TrNoop("{1}: {2} bytes, {3} disks"),
            {ShowPath(file.path), Number(file.size), Number(file.diskCount)}) +
        "\n");
}

void TextWriter::NotD88(const FileFacts& file, const NotD88Facts& why) {
  Write(Say(TrNoop("{1} does not look like a D88 image: {2}"),
            {ShowPath(file.path), NotD88Text(why, language_)}) +
        "\n");
}

void TextWriter::Disk(const DiskFacts& disk) {
  char hex[8];
  std::snprintf(hex, sizeof(hex), "0x%02x", disk.mediaType);
  const std::string media =
      std::string(i18n::Lookup(language_, MediaLabel(disk.mediaType))) + " (" + hex + ")";
  std::string protect = i18n::Lookup(language_, TrNoop("no"));
  if (disk.writeProtect != 0) {
    std::snprintf(hex, sizeof(hex), "0x%02x", disk.writeProtect);
    protect = Say(TrNoop("protected ({1})"), {hex});
  }
  std::string size = std::to_string(disk.sizeField);
  const std::string note = NegativeSizeNote(disk, language_);
  if (!note.empty()) {
    size += Say(TrNoop(" (2^31 or more: reads take it as {1}, and {2})"),
                {Number(static_cast<int32_t>(disk.sizeField)), note});
  }
  Write(Say(TrNoop("disk {1}: offset {2}, size {3}, media {4}, protect {5}, name \"{6}\""),
            {Number(disk.index), Hex(disk.offset), size, media, protect,
             ShowName(disk.name, disk.nameLength)}) +
        "\n");
}

void TextWriter::TracksPresent(int disk, int count) {
  if (filesOnly_) return;
  Write(
      Say(count == 1 ? TrNoop("disk {1}: 1 track present") : TrNoop("disk {1}: {2} tracks present"),
          {Number(disk), Number(count)}) +
      "\n");
}

void TextWriter::Track(const TrackFacts& t) {
  if (filesOnly_) return;
  const i18n::Language l = language_;
  if (t.detail) {
    if (t.state == TrackState::kAbsent) {
      Write(Say(TrNoop("track {1}: absent (table entry {2}, disk size {3})"),
                {Number(t.track), StoredField(t.entry, l), StoredField(t.diskSize, l)}) +
            "\n");
      return;
    }
    line_ = Say(TrNoop("track {1} at {2}: "), {Number(t.track), Hex(t.offset)});
    line_ += t.state == TrackState::kEmpty ? std::string(i18n::Lookup(l, kEmptyTrack))
                                           : SectorCount(t.count);
    line_ += "\n";
    line_ += i18n::Lookup(l, kTableHead);
    for (int k = 0; k < t.count; ++k) line_ += SectorRow(k + 1, t.sectors[k], l);
    Write(line_);
    return;
  }
  char number[16];
  std::snprintf(number, sizeof(number), "%3d", t.track);
  line_ = Say(TrNoop("  track {1} at {2}: "), {number, Hex(t.offset)});
  // Headers listed before are named, not listed again.
  const bool allEarlier = t.earlierRuns == 1 && t.listed == 0;
  if (t.state == TrackState::kEmpty) {
    line_ += i18n::Lookup(l, kEmptyTrack);
  } else {
    line_ += SectorCount(t.count);
    // Translators: between a track's count of sectors and their IDs.
    const char* const comma = i18n::Lookup(l, TrNoop(", "));
    if (t.earlierRuns == 0 && t.sameAs < 0) {
      line_ += comma + DescribeIds(t.sectors, t.count, l);
    } else if (t.listed > 0) {
      own_.clear();
      for (int k = 0; k < t.count; ++k) {
        if (!t.facts[k].elsewhere) own_.push_back(t.sectors[k]);
      }
      line_ += comma + DescribeIds(own_.data(), static_cast<int>(own_.size()), l);
    }
  }
  if (t.sameAs >= 0) line_ += Say(TrNoop(", the same as track {1}"), {Number(t.sameAs)});
  for (int i = 0; i < t.earlierRuns; ++i) {
    const EarlierRun& run = t.earlier[i];
    const std::string track = Number(run.track);
    const std::string disk = Number(run.disk);
    const bool otherDisk = run.disk != t.disk;
    if (allEarlier) {
      line_ += otherDisk
                   ? Say(TrNoop(", all already listed from disk {1}, track {2}"), {disk, track})
                   : Say(TrNoop(", all already listed from track {1}"), {track});
    } else if (run.count == 1) {
      const std::string first = Number(run.first);
      line_ += otherDisk
                   ? Say(TrNoop("; sector {1} already listed from disk {2}, track {3}"),
                         {first, disk, track})
                   : Say(TrNoop("; sector {1} already listed from track {2}"), {first, track});
    } else {
      const std::string first = Number(run.first);
      const std::string last = Number(run.first + run.count - 1);
      line_ += otherDisk ? Say(TrNoop("; sectors {1}-{2} already listed from disk {3}, track {4}"),
                               {first, last, disk, track})
                         : Say(TrNoop("; sectors {1}-{2} already listed from track {3}"),
                               {first, last, track});
    }
  }
  line_ += "\n";
  Write(line_);
}

std::string TextWriter::SectorCount(int count) const {
  return Say(count == 1 ? TrNoop("1 sector") : TrNoop("{1} sectors"), {Number(count)});
}

void TextWriter::SectorNotListed(const TrackFacts& t, int position) {
  Write(Say(t.count == 1 ? TrNoop("sector {1}: not on this track, which lists 1 sector")
                         : TrNoop("sector {1}: not on this track, which lists {2} sectors"),
            {Number(position), Number(t.count)}) +
        "\n");
}

void TextWriter::SectorData(const TrackFacts& t, int position, const uint8_t* bytes,
                            int32_t length) {
  const SectorHeader& s = t.sectors[position - 1];
  line_ =
      Say(TrNoop("sector {1} ({2}): {3} of {4} bytes at {5}"),
          {Number(position), SectorId(s), Number(length), Number(s.dataSize), Hex(s.dataOffset)}) +
      "\n";
  line_ += HexDump(s.dataOffset, bytes, length, squeeze_);
  Write(line_);
}

void TextWriter::Warn(const Warning& w) {
  Write(Say(TrNoop("warning: {1}: {2}"), {WarningPlace(w, language_), WarningText(w, language_)}) +
        "\n");
}

void TextWriter::MoreLikeIt(const Warning& place, int64_t more) {
  Write(Say(TrNoop("warning: {1}: {2}"),
            {WarningPlace(place, language_), MoreLikeItText(place, more, language_)}) +
        "\n");
}

void TextWriter::Layout(const LayoutFacts& layout) {
  if (filesOnly_) return;
  Write(Say(TrNoop("disk {1}: layout: {2}"),
            {Number(layout.disk), DescribeLayout(layout, language_)}) +
        "\n");
}

void TextWriter::FileSystem(int disk, const d88fs::Detection& found) {
  if (found.kind == d88fs::FileSystemKind::kNone) {
    Write(Say(TrNoop("disk {1}: no file system recognised ({2})"),
              {Number(disk), d88fs::NotRecognisedText(found, language_)}) +
          "\n");
    return;
  }
  const d88fs::Geometry& g = found.geometry;
  Write(Say(TrNoop("disk {1}: file system {2} ({3}, {4}, {5} sectors of {6} bytes a track)"),
            {Number(disk), d88fs::KindName(found.kind),
             Say(g.cylinders == 1 ? TrNoop("1 cylinder") : TrNoop("{1} cylinders"),
                 {Number(g.cylinders)}),
             Say(g.heads == 1 ? TrNoop("1 head") : TrNoop("{1} heads"), {Number(g.heads)}),
             Number(g.sectorsPerTrack), Number(g.SectorSize())}) +
        "\n");
}

namespace {

// The words that fs/ gives a file's kind and attributes, which the JSON
// report keeps as they are: the text report shows them in its language.
constexpr const char* kFileWords[] = {
    TrNoop("file"),         TrNoop("directory"), TrNoop("binary"),    TrNoop("ASCII"),
    TrNoop("machine-code"), TrNoop("data"),      TrNoop("archive"),   TrNoop("hidden"),
    TrNoop("password"),     TrNoop("protected"), TrNoop("read-only"), TrNoop("system"),
    TrNoop("verify"),
};

// |words| (separated by spaces) each in |language| where it is one of
// kFileWords, as it is otherwise ("BASIC" is the same word in both).
std::string FileWords(i18n::Language language, const std::string& words) {
  std::string shown;
  size_t start = 0;
  while (start <= words.size()) {
    size_t end = words.find(' ', start);
    if (end == std::string::npos) end = words.size();
    const std::string word = words.substr(start, end - start);
    if (!shown.empty()) shown += ' ';
    const char* known = nullptr;
    for (const char* w : kFileWords) {
      if (word == w) known = w;
    }
    shown += known != nullptr ? i18n::Lookup(language, known) : word;
    start = end + 1;
  }
  return shown;
}

}  // namespace

void TextWriter::DiskFile(int disk, const d88fs::FileEntry& e) {
  const std::string path = d88fs::ShowPath(e.path);
  line_ = "  " + path + (e.isDirectory && !e.path.empty() ? "/: " : ": ");
  if (!e.isDirectory) {
    line_ += Say(e.size == 1 ? TrNoop("1 byte, ") : TrNoop("{1} bytes, "), {Number(e.size)});
  }
  // The fields after the size, joined as the report's language joins a list.
  const char* comma = i18n::Lookup(language_, TrNoop(", "));
  line_ += FileWords(language_, e.kind);
  if (!e.attributes.empty()) line_ += comma + FileWords(language_, e.attributes);
  if (!e.date.empty()) line_ += comma + e.date;
  if (!e.complete) line_ += i18n::Lookup(language_, TrNoop(", damaged"));
  line_ += "\n";
  if (!e.complete) {
    line_ += Say(TrNoop("warning: disk {1}, file {2}: {3}"),
                 {Number(disk), path, d88fs::EntryFaultText(e, language_)}) +
             "\n";
  }
  Write(line_);
}

}  // namespace inspector
