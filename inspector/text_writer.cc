#include "inspector/text_writer.h"

#include "fs/file_words.h"
#include "inspector/disk_report.h"

namespace inspector {

using d88::SectorHeader;

namespace {

std::string Number(int64_t value) { return std::to_string(value); }

// One row of a track's sector table.
std::string SectorRow(int position, const SectorHeader& s) {
  char row[128];
  std::snprintf(row, sizeof(row),
                "  %6d %4d %4d %4d %4d  %5d     0x%02x     0x%02x    0x%02x  %5d  ", position,
                s.cylinder, s.head, s.record, s.sizeCode, s.sectorCount, s.density, s.deleted,
                s.status, s.dataSize);
  return row + Hex(s.dataOffset) + "  " + StatusWords(s.status) + "\n";
}

const char kTableHead[] =
    "  sector    C    H    R    N  count  density  deleted  status   size  data at     status "
    "means\n";

const char kEmptyTrack[] = "empty (sector count 0 in its first header)";

}  // namespace

void TextWriter::File(const FileFacts& file) {
  Write(ShowPath(file.path) + ": " + Number(file.size) + " bytes, " + Number(file.diskCount) +
        (file.diskCount == 1 ? " disk\n" : " disks\n"));
}

void TextWriter::NotD88(const FileFacts& file, const NotD88Facts& why) {
  Write(ShowPath(file.path) + " does not look like a D88 image: " + NotD88Text(why) + "\n");
}

void TextWriter::Disk(const DiskFacts& disk) {
  char media[32];
  std::snprintf(media, sizeof(media), "%s (0x%02x)", MediaLabel(disk.mediaType), disk.mediaType);
  char protect[32] = "no";
  if (disk.writeProtect != 0) {
    std::snprintf(protect, sizeof(protect), "protected (0x%02x)", disk.writeProtect);
  }
  std::string size = std::to_string(disk.sizeField);
  const std::string note = NegativeSizeNote(disk);
  if (!note.empty()) {
    size += " (2^31 or more: reads take it as " + Number(static_cast<int32_t>(disk.sizeField)) +
            ", and " + note + ")";
  }
  Write("disk " + Number(disk.index) + ": offset " + Hex(disk.offset) + ", size " + size +
        ", media " + media + ", protect " + protect + ", name \"" +
        ShowName(disk.name, disk.nameLength) + "\"\n");
}

void TextWriter::TracksPresent(int disk, int count) {
  if (filesOnly_) return;
  Write("disk " + Number(disk) + ": " + Number(count) +
        (count == 1 ? " track present\n" : " tracks present\n"));
}

void TextWriter::Track(const TrackFacts& t) {
  if (filesOnly_) return;
  if (t.detail) {
    if (t.state == TrackState::kAbsent) {
      Write("track " + Number(t.track) + ": absent (table entry " + StoredField(t.entry) +
            ", disk size " + StoredField(t.diskSize) + ")\n");
      return;
    }
    line_ = "track " + Number(t.track) + " at " + Hex(t.offset) + ": ";
    line_ += t.state == TrackState::kEmpty
                 ? std::string(kEmptyTrack)
                 : Number(t.count) + (t.count == 1 ? " sector" : " sectors");
    line_ += "\n";
    line_ += kTableHead;
    for (int k = 0; k < t.count; ++k) line_ += SectorRow(k + 1, t.sectors[k]);
    Write(line_);
    return;
  }
  char head[64];
  std::snprintf(head, sizeof(head), "  track %3d at ", t.track);
  line_ = head + Hex(t.offset) + ": ";
  // Headers listed before are named, not listed again.
  const bool allEarlier = t.earlierRuns == 1 && t.listed == 0;
  if (t.state == TrackState::kEmpty) {
    line_ += kEmptyTrack;
  } else {
    line_ += Number(t.count) + (t.count == 1 ? " sector" : " sectors");
    if (t.earlierRuns == 0 && t.sameAs < 0) {
      line_ += ", " + DescribeIds(t.sectors, t.count);
    } else if (t.listed > 0) {
      own_.clear();
      for (int k = 0; k < t.count; ++k) {
        if (!t.facts[k].elsewhere) own_.push_back(t.sectors[k]);
      }
      line_ += ", " + DescribeIds(own_.data(), static_cast<int>(own_.size()));
    }
  }
  if (t.sameAs >= 0) line_ += ", the same as track " + Number(t.sameAs);
  for (int i = 0; i < t.earlierRuns; ++i) {
    const EarlierRun& run = t.earlier[i];
    if (allEarlier) {
      line_ += ", all";
    } else {
      line_ += run.count == 1
                   ? "; sector " + Number(run.first)
                   : "; sectors " + Number(run.first) + "-" + Number(run.first + run.count - 1);
    }
    line_ += " already listed from ";
    if (run.disk != t.disk) line_ += "disk " + Number(run.disk) + ", ";
    line_ += "track " + Number(run.track);
  }
  line_ += "\n";
  Write(line_);
}

void TextWriter::SectorNotListed(const TrackFacts& t, int position) {
  Write("sector " + Number(position) + ": not on this track, which lists " + Number(t.count) +
        (t.count == 1 ? " sector\n" : " sectors\n"));
}

void TextWriter::SectorData(const TrackFacts& t, int position, const uint8_t* bytes,
                            int32_t length) {
  const SectorHeader& s = t.sectors[position - 1];
  line_ = "sector " + Number(position) + " (" + SectorId(s) + "): " + Number(length) + " of " +
          Number(s.dataSize) + " bytes at " + Hex(s.dataOffset) + "\n";
  line_ += HexDump(s.dataOffset, bytes, length, squeeze_);
  Write(line_);
}

void TextWriter::Warn(const Warning& w) {
  Write("warning: " + WarningPlace(w) + ": " + WarningText(w) + "\n");
}

void TextWriter::MoreLikeIt(const Warning& place, int64_t more) {
  Write("warning: " + WarningPlace(place) + ": " + MoreLikeItText(place, more) + "\n");
}

void TextWriter::Layout(const LayoutFacts& layout) {
  if (filesOnly_) return;
  Write("disk " + Number(layout.disk) + ": layout: " + DescribeLayout(layout) + "\n");
}

void TextWriter::FileSystem(int disk, const d88fs::Detection& found) {
  if (found.kind == d88fs::FileSystemKind::kNone) {
    Write("disk " + Number(disk) + ": no file system recognised (" +
          d88fs::NotRecognisedText(found) + ")\n");
    return;
  }
  const d88fs::Geometry& g = found.geometry;
  Write("disk " + Number(disk) + ": file system " + d88fs::KindName(found.kind) + " (" +
        Number(g.cylinders) + (g.cylinders == 1 ? " cylinder, " : " cylinders, ") +
        Number(g.heads) + (g.heads == 1 ? " head, " : " heads, ") + Number(g.sectorsPerTrack) +
        " sectors of " + Number(g.SectorSize()) + " bytes a track)\n");
}

void TextWriter::DiskFile(int disk, const d88fs::FileEntry& e) {
  const std::string path = d88fs::ShowPath(e.path);
  line_ = "  " + path + (e.isDirectory && !e.path.empty() ? "/: " : ": ");
  if (!e.isDirectory) line_ += Number(e.size) + (e.size == 1 ? " byte, " : " bytes, ");
  line_ += e.kind;
  if (!e.attributes.empty()) line_ += ", " + e.attributes;
  if (!e.date.empty()) line_ += ", " + e.date;
  if (!e.complete) line_ += ", damaged";
  line_ += "\n";
  if (!e.complete) {
    line_ +=
        "warning: disk " + Number(disk) + ", file " + path + ": " + d88fs::EntryFaultText(e) + "\n";
  }
  Write(line_);
}

}  // namespace inspector
