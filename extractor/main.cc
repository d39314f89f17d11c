// d88cut: cuts the twenty files of the built-in list out of the first disk
// of a D88 image into the current directory.
//
// Exit status: 0 when every file was cut whole and every line written; 1 on
// a usage error, a file that cannot be opened, one that cannot be read by
// position (a FIFO, socket, pipe or device), one that holds no disk, or
// standard output that is the image; 2
// when the cuts ran but at least one came up short or could not be written,
// or the progress lines could not be written.

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "extractor/cut_list.h"
#include "os/os.h"

namespace {

// "The file cannot be opened." in Shift_JIS, as the tool has always written
// it, and the same sentence in UTF-8 for a terminal or console that shows
// Unicode.
const char kOpenFailureShiftJis[] =
    "\x83\x74\x83\x40\x83\x43\x83\x8B\x82\xF0\x83\x49\x81\x5B\x83\x76\x83\x93"
    "\x82\xC5\x82\xAB\x82\xDC\x82\xB9\x82\xF1.\n";
const char kOpenFailureUtf8[] =
    "\xE3\x83\x95\xE3\x82\xA1\xE3\x82\xA4\xE3\x83\xAB\xE3\x82\x92\xE3\x82\xAA"
    "\xE3\x83\xBC\xE3\x83\x97\xE3\x83\xB3\xE3\x81\xA7\xE3\x81\x8D\xE3\x81\xBE"
    "\xE3\x81\x9B\xE3\x82\x93.\n";

// The image is read by position, which a FIFO, socket, pipe or device
// cannot be. A directory gets no disk image from its reads, as always.
bool ReadableByPosition(const os::FileStatus& status) {
  return !status.exists || status.regular || status.directory;
}

}  // namespace

int main(int argc, char** argv) {
  os::UseBinaryStandardStreams();
  // A closed pipe and a file-size limit are write errors, reported like any
  // other, so that every file is still cut.
  os::IgnoreWriteSignals();
  os::RemoveTemporaryOnInterrupt();
  const std::vector<std::string> args = os::Arguments(argc, argv);
  if (args.size() != 2) {
    // The name it was started under, escaped as every name in a message.
    os::Message("Usage: %s [d88file]\n",
                os::EscapeName(args.empty() ? "d88cut" : args[0].c_str()).c_str());
    return 1;
  }
  const char* path = args[1].c_str();
  // Looked at before the open, so that no device is opened at all, and on
  // the open file, in case the name came to stand for another meanwhile.
  const bool byName = ReadableByPosition(os::Examine(path));
  std::FILE* image = byName ? os::OpenForReading(path) : nullptr;
  if (!byName || !ReadableByPosition(os::ExamineOpen(image))) {
    if (image != nullptr) std::fclose(image);
    os::Message("%s: not a regular file: it cannot be read by position\n",
                os::EscapeName(path).c_str());
    return 1;
  }
  // Progress lines into the image would change it under the cuts: refused
  // before anything is cut or written, as d88info refuses it.
  if (image != nullptr && os::SameFile(image, stdout)) {
    std::fclose(image);
    os::Message("%s: standard output is the image being read\n", os::EscapeName(path).c_str());
    return 1;
  }
  if (!g_image.Open(image, os::ReadAt)) {
    if (os::ShowsUnicode(stderr)) {
      os::WriteText(stderr, kOpenFailureUtf8, std::strlen(kOpenFailureUtf8));
    } else {
      std::fputs(kOpenFailureShiftJis, stderr);
    }
    return 1;
  }
  os::NoteImageFile(image);
  if (!g_image.SelectDisk(0)) {
    os::Message("%s: no disk image found\n", os::EscapeName(path).c_str());
    return 1;
  }
  const bool complete = RunCutSequence();
  const int progressError = FinishProgress();
  if (progressError != 0) {
    os::Message("d88cut: cannot write the progress lines: %s\n",
                os::ErrorText(progressError).c_str());
    return 2;
  }
  return complete ? 0 : 2;
}
