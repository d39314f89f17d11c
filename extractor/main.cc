// d88cut: cuts the twenty files of the built-in list out of the first disk
// of a D88 image into the current directory.
//
// Exit status: 0 when every file was cut whole and every line written; 1 on
// a usage error, a file that cannot be opened or one that holds no disk; 2
// when the cuts ran but at least one came up short or could not be written,
// or the progress lines could not be written.

#include <langinfo.h>
#include <unistd.h>

#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstring>

#include "extractor/cut_list.h"
#include "extractor/output_file.h"

namespace {

// "The file cannot be opened." in Shift_JIS, as the tool has always written
// it, and the same sentence in UTF-8 for a terminal that shows UTF-8.
const char kOpenFailureShiftJis[] =
    "\x83\x74\x83\x40\x83\x43\x83\x8B\x82\xF0\x83\x49\x81\x5B\x83\x76\x83\x93"
    "\x82\xC5\x82\xAB\x82\xDC\x82\xB9\x82\xF1.\n";
const char kOpenFailureUtf8[] =
    "\xE3\x83\x95\xE3\x82\xA1\xE3\x82\xA4\xE3\x83\xAB\xE3\x82\x92\xE3\x82\xAA"
    "\xE3\x83\xBC\xE3\x83\x97\xE3\x83\xB3\xE3\x81\xA7\xE3\x81\x8D\xE3\x81\xBE"
    "\xE3\x81\x9B\xE3\x82\x93.\n";

bool TerminalShowsUtf8(int fd) {
  if (!isatty(fd)) return false;
  if (std::setlocale(LC_CTYPE, "") == nullptr) return false;
  return std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
}

}  // namespace

int main(int argc, char** argv) {
  // Past a file-size limit a write fails with EFBIG, reported like any
  // other write error, instead of ending the run.
  std::signal(SIGXFSZ, SIG_IGN);
  RemoveTemporaryOnInterrupt();
  if (argc != 2) {
    std::fprintf(stderr, "Usage: %s [d88file]\n",
                 argc > 0 && argv[0] != nullptr ? argv[0] : "d88cut");
    return 1;
  }
  const char* path = argv[1];
  if (!g_image.Open(path)) {
    std::fputs(TerminalShowsUtf8(fileno(stderr)) ? kOpenFailureUtf8 : kOpenFailureShiftJis, stderr);
    return 1;
  }
  NoteImageFile(path);
  if (!g_image.SelectDisk(0)) {
    std::fprintf(stderr, "%s: no disk image found\n", path);
    return 1;
  }
  const bool complete = RunCutSequence();
  const int progressError = FinishProgress();
  if (progressError != 0) {
    std::fprintf(stderr, "d88cut: cannot write the progress lines: %s\n",
                 std::strerror(progressError));
    return 2;
  }
  return complete ? 0 : 2;
}
