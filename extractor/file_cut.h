// d88cut --files: cuts the files that the disk's own directory names, by
// their allocation chains, into the current directory, through the same
// safe write as the built-in list.

#ifndef EXTRACTOR_FILE_CUT_H_
#define EXTRACTOR_FILE_CUT_H_

#include <string>
#include <vector>

namespace filecut {

// How a cut by the directory ended, as d88cut's exit status says it.
enum class FilesResult {
  kComplete,      // every file asked for was cut whole: status 0
  kNoFileSystem,  // no file system was recognised, told: status 1
  kSomeNotWhole,  // some file short, damaged, unwritable or not found: 2
};

// The name |raw| (a name of the disk, in its own bytes) as it is written
// here: JIS X 0201 and Shift_JIS as UTF-8; '/', '\', ':', '*', '?', '"',
// '<', '>', '|', control bytes and bytes that are no text as %XX; trailing
// dots and spaces as %2E and %20 (so "." and ".." too); an empty name as
// "_"; a name that Windows reserves for a device (CON, PRN, AUX, NUL,
// COM1-9, LPT1-9, with any extension) with a "_" in front. |*changed| says
// whether it differs from the name as shown.
std::string SafeName(const std::string& raw, bool* changed);

// True when |name| matches |pattern|: '*' any run of characters but '/',
// '?' any one character but '/', others themselves; ASCII letters of
// either case alike with |foldCase|.
bool MatchName(const char* pattern, const char* name, bool foldCase);

// Cuts from the selected disk of g_image every file, or those that
// |patterns| name (by path or by last name; a folder named takes what it
// holds), with its progress line, reporting on standard error each file
// short or not written, each name written under a safe spelling and each
// pattern that names nothing.
FilesResult CutFiles(const char* imagePath, const std::vector<std::string>& patterns);

}  // namespace filecut

#endif  // EXTRACTOR_FILE_CUT_H_
