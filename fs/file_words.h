// The words both programs use for what fs/ finds: names in the disk's own
// character set shown as UTF-8, and why a file is not whole. fs/ itself
// stays silent; these words are the programs'.

#ifndef FS_FILE_WORDS_H_
#define FS_FILE_WORDS_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "d88/d88_image.h"
#include "fs/file_system.h"
#include "i18n/i18n.h"

namespace d88fs {

// Appends |length| bytes of a disk's own text to |out| as UTF-8: printable
// ASCII as it is, JIS X 0201 katakana and Shift_JIS converted, and every
// other byte and those of |escaped| through |escape|. Returns whether any
// byte went through |escape|.
bool ConvertDiskText(const uint8_t* bytes, size_t length, const char* escaped,
                     void (*escape)(std::string* out, uint8_t byte), std::string* out);

// Bytes of a disk's own text as the report shows them: ConvertDiskText
// with every other byte, '"' and '\' as \xNN.
std::string ShowDiskText(const uint8_t* bytes, size_t length);

// An entry's path as the programs show it: each name by ShowDiskText,
// joined with '/'; "/" for the root itself.
std::string ShowPath(const std::vector<std::string>& path);

// A sector's address, "C1 H0 R3 N2".
std::string SectorText(const SectorAddress& sector);

// The words below are in |language|: the run's on a terminal or in a text
// report, English in a JSON document.
//
// Why the sector at |stop| does not give |wanted| bytes, in the words of
// a short cut: "track 5 has no sector C2 H1 R3 N1", ...; empty for kNone.
std::string SectorFaultText(const SectorAddress& stop, const d88::SectorDiagnosis& why,
                            int32_t wanted, i18n::Language language);

// Why |entry| is not whole, with the sector it concerns: "sector C1 H0 R3
// N2 (track 2) cannot be read: track 2 has no sector C1 H0 R3 N2", "its
// chain loops back after the cluster at C0 H1 R1 N2 (track 1)", ...
std::string EntryFaultText(const FileEntry& entry, i18n::Language language);

// The reason none of the formats was recognised, in one line: "FAT12: no
// boot sector parameters or PC-98 FAT media byte; N88-BASIC: ...".
std::string NotRecognisedText(const Detection& detection, i18n::Language language);

}  // namespace d88fs

#endif  // FS_FILE_WORDS_H_
