// The words of d88info's report, shared by its output forms: paths, disk
// names, media labels, sector IDs and the text of every warning.

#ifndef INSPECTOR_DISK_REPORT_H_
#define INSPECTOR_DISK_REPORT_H_

#include <cstddef>
#include <cstdint>
#include <string>

#include "d88/d88_image.h"
#include "i18n/i18n.h"
#include "inspector/report_scan.h"

namespace inspector {

// Disk name bytes as UTF-8: Shift_JIS converted, printable ASCII as it is,
// every other byte as \xNN.
std::string ShowName(const uint8_t* bytes, size_t length);

// A path as UTF-8: well-formed UTF-8 as it is, control bytes and bytes that
// are not UTF-8 (a Shift_JIS file name, say) as \xNN; the same as every
// message of both programs shows a name (os::EscapeName).
std::string ShowPath(const char* path);

// "2D", "2DD", "2HD", "1D", "1DD" or "unknown", for a media-type byte.
const char* MediaLabel(int mediaType);

// What a sector's status byte means: "normal", "data CRC error", ...; a
// byte of no known meaning as "0xNN".
std::string StatusWords(int status, i18n::Language language = i18n::Language::kEnglish);

// The stable name of a kind of anomaly, "data_past_file".
const char* KindName(Anomaly kind);

// A file offset in hexadecimal, "0x000002b0"; negative ones keep their sign.
std::string Hex(int64_t value);

// A size field or track entry as stored, and, for 2^31 or more, how reads
// take it: "4294967196 (2^31 or more: reads take it as -100)".
std::string StoredField(uint32_t value, i18n::Language language = i18n::Language::kEnglish);

// What follows for the disks after |disk| from its size field when reads
// take it as negative; "" otherwise.
std::string NegativeSizeNote(const DiskFacts& disk,
                             i18n::Language language = i18n::Language::kEnglish);

// The IDs of the |n| sector headers at |s|, compactly: "C1 H0 R1-16 N1" for
// a plain run, "C1 H0 R1,3,2 N1" for one cylinder, head and size in another
// order, and each C/H/R/N otherwise.
std::string DescribeIds(const d88::SectorHeader* s, int n,
                        i18n::Language language = i18n::Language::kEnglish);

// A sector's address, "C0 H0 R1 N1".
std::string SectorId(const d88::SectorHeader& sector);

// |length| bytes at |bytes|, which lie at file offset |offset|, as
// hexdump -C shows them: lines of 16, the offset of the line's first byte,
// the bytes in hex in two groups of eight and as ASCII between bars, "."
// for what is not printable; with |squeeze|, a line that repeats the one
// before as "*" once; then the end offset alone.
std::string HexDump(int64_t offset, const uint8_t* bytes, int32_t length, bool squeeze);

// The layout summary of a disk, "40 cylinders x 2 heads, 16 x 256-byte
// sectors, double density", or "..., mixed density (26 single, 4004 double
// sectors)".
std::string DescribeLayout(const LayoutFacts& layout,
                           i18n::Language language = i18n::Language::kEnglish);

// The words below are English, as JSON documents carry them, unless
// |language| asks for another.
//
// Where a warning is, "disk 0, track 5, sector 2 (C2 H1 R2 N1)", and what
// it says, "status 0xb0 (data CRC error)".
std::string WarningPlace(const Warning& warning,
                         i18n::Language language = i18n::Language::kEnglish);
std::string WarningText(const Warning& warning, i18n::Language language = i18n::Language::kEnglish);

// The line that stands for the warnings of a kind past the first few.
std::string MoreLikeItText(const Warning& place, int64_t more,
                           i18n::Language language = i18n::Language::kEnglish);

// Why a file is taken for no D88 image.
std::string NotD88Text(const NotD88Facts& why, i18n::Language language = i18n::Language::kEnglish);

// What is said of a track asked for that the table does not have, "no
// track 163", and of a sector asked for by its position in a track that
// lists fewer, "track 5 has no sector at position 19 (it lists 18)".
std::string NoTrackText(int track, i18n::Language language = i18n::Language::kEnglish);
std::string NoSectorText(int track, int position, int listed,
                         i18n::Language language = i18n::Language::kEnglish);

}  // namespace inspector

#endif  // INSPECTOR_DISK_REPORT_H_
