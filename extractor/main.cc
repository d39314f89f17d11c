// d88cut: cuts the twenty files of the built-in list out of the first disk
// of a D88 image into the current directory; with --files, the files that
// the disk's own directory names, or those of them given by name.
//
// d88cut --help and --version (or -h and -V) write the usage and the version
// to standard output; d88cut -- NAME takes NAME as the image whatever it
// looks like.
//
// Exit status: 0 when every file was cut whole and every line written, and
// after the help or the version; 1 on a usage error, a file that cannot be
// opened, one that cannot be read by position (a FIFO, socket, pipe or
// device), one that holds no disk, or standard output that is the image,
// and with --files a disk without a file system recognised; 2 when the cuts
// ran but at least one came up short or could not be written, or the
// progress lines could not be written, and with --files when a name given
// names no file.

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "d88/d88_version.h"
#include "extractor/cut_list.h"
#include "extractor/file_cut.h"
#include "i18n/i18n.h"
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

// --help: the usage line, which a usage error writes alone, then this.
constexpr const char* kHelp = i18n::TrNoop(
    // Translators: the lines of options keep their columns; IMAGE is the
    // name of the image file, as in the manual.
    "Cuts twenty fixed files out of the first disk of a D88 floppy-disk image\n"
    "into the current directory, with one progress line for each.\n"
    "\n"
    "  d88cut IMAGE       cut the twenty files out of IMAGE\n"
    "  d88cut -- IMAGE    the same, for an IMAGE whose name begins with \"-\"\n"
    "  d88cut --files [--] IMAGE [NAME...]\n"
    "                     cut the files that the disk's own directory names, or\n"
    "                     those NAMEs select (* and ? allowed), subfolders too\n"
    "  -h, --help         show this help and exit\n"
    "  -V, --version      show the version and exit\n"
    "\n"
    "d88info IMAGE shows what the image holds; man d88cut is the full manual.\n");

const char kVersion[] = "d88cut (d88cut) " D88_VERSION_STRING
                        "\n"
                        "Copyright (C) 2026 the d88cut authors\n"
                        "License MIT: <https://opensource.org/licenses/MIT>\n"
                        "This is free software: you are free to change and redistribute it.\n"
                        "There is NO WARRANTY, to the extent permitted by law.\n";

// Writes |text| to standard output and gives the exit status: 0, or 1 with
// a message when it cannot be written.
int Show(const std::string& text) {
  errno = 0;
  if (os::WriteText(stdout, text.data(), text.size()) && os::Flush(stdout)) return 0;
  os::Message(
      "%s\n",
      i18n::Tr("d88cut: write error: {1}", {os::ErrorText(errno != 0 ? errno : EIO)}).c_str());
  return 1;
}

// The image is read by position, which a FIFO, socket, pipe or device
// cannot be. A directory gets no disk image from its reads, as always.
bool ReadableByPosition(const os::FileStatus& status) {
  return !status.exists || status.regular || status.directory;
}

// Opens |path| as g_image with its first disk selected, as both forms of
// the cut need it; 0, or the exit status of a refusal already told.
int OpenImage(const char* path) {
  // Looked at before the open, so that no device is opened at all, and on
  // the open file, in case the name came to stand for another meanwhile.
  const bool byName = ReadableByPosition(os::Examine(path));
  std::FILE* image = byName ? os::OpenForReading(path) : nullptr;
  if (!byName || !ReadableByPosition(os::ExamineOpen(image))) {
    if (image != nullptr) std::fclose(image);
    // Translators: {1} is the name of the image file as it was given.
    os::Message("%s\n", i18n::Tr("{1}: not a regular file: it cannot be read by position",
                                 {os::EscapeName(path)})
                            .c_str());
    return 1;
  }
  // Progress lines into the image would change it under the cuts: refused
  // before anything is cut or written, as d88info refuses it.
  if (image != nullptr && os::SameFile(image, stdout)) {
    std::fclose(image);
    os::Message(
        "%s\n",
        i18n::Tr("{1}: standard output is the image being read", {os::EscapeName(path)}).c_str());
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
    os::Message("%s\n", i18n::Tr("{1}: no disk image found", {os::EscapeName(path)}).c_str());
    return 1;
  }
  return 0;
}

// d88cut --files: the cut by the disk's own directory.
int CutByDirectory(const char* path, const std::vector<std::string>& names) {
  const int refused = OpenImage(path);
  if (refused != 0) return refused;
  const filecut::FilesResult result = filecut::CutFiles(path, names);
  const int progressError = FinishProgress();
  if (progressError != 0) {
    os::Message("%s\n", i18n::Tr("d88cut: cannot write the progress lines: {1}",
                                 {os::ErrorText(progressError)})
                            .c_str());
    return 2;
  }
  if (result == filecut::FilesResult::kNoFileSystem) return 1;
  return result == filecut::FilesResult::kComplete ? 0 : 2;
}

}  // namespace

int main(int argc, char** argv) {
  // A closed standard output is a write error, never the image opened in
  // its place.
  os::OpenStandardDescriptors();
  os::UseBinaryStandardStreams();
  // A closed pipe and a file-size limit are write errors, reported like any
  // other, so that every file is still cut.
  os::IgnoreWriteSignals();
  os::RemoveTemporaryOnInterrupt();
  const std::vector<std::string> args = os::Arguments(argc, argv);
  // The name it was started under, escaped as every name in a message.
  const std::string name = os::EscapeName(args.empty() ? "d88cut" : args[0].c_str());
  // Translators: {1} is the name the program was started under;
  // "[d88file]" stands for the image file to name.
  const std::string usage = i18n::Tr("Usage: {1} [d88file]", {name}) + "\n";
  // d88cut --files [--] IMAGE [NAME...]: the image, then the names. An
  // image named --files is cut with d88cut -- --files.
  if (args.size() >= 2 && args[1] == "--files") {
    const size_t at = args.size() > 2 && args[2] == "--" ? 3 : 2;
    if (at >= args.size()) {
      os::Message("%s", usage.c_str());
      return 1;
    }
    return CutByDirectory(
        args[at].c_str(),
        std::vector<std::string>(args.begin() + static_cast<std::ptrdiff_t>(at) + 1, args.end()));
  }
  // One argument, or "--" and one argument. Only --help, -h, --version
  // and -V are options: any other argument, "-" and "-x.d88" too, is the
  // image.
  const bool endOfOptions = args.size() == 3 && args[1] == "--";
  if (args.size() != 2 && !endOfOptions) {
    os::Message("%s", usage.c_str());
    return 1;
  }
  if (!endOfOptions && (args[1] == "--help" || args[1] == "-h"))
    return Show(usage + i18n::Tr(kHelp));
  if (!endOfOptions && (args[1] == "--version" || args[1] == "-V")) return Show(kVersion);
  if (!endOfOptions && args[1] == "--") {
    os::Message("%s", usage.c_str());
    return 1;
  }
  const char* path = args[endOfOptions ? 2 : 1].c_str();
  const int refused = OpenImage(path);
  if (refused != 0) return refused;
  int cutsRead = 0;
  const bool complete = RunCutSequence(&cutsRead);
  const int progressError = FinishProgress();
  // A file that is no D88 image, or a disk of another layout, reads
  // nothing at any of the twenty addresses: d88info tells what it holds.
  if (cutsRead == 0) {
    const std::string shown = os::EscapeName(path);
    const std::string command = (path[0] == '-' ? "-- " : "") + shown;
    // Translators: {1} is the name of the image file, {2} the same name as
    // d88info takes it, with "-- " before a name that begins with "-".
    os::Message("%s\n", i18n::Tr("{1}: none of the twenty files could be read; d88info {2} shows "
                                 "what the image holds",
                                 {shown, command})
                            .c_str());
  }
  if (progressError != 0) {
    os::Message("%s\n", i18n::Tr("d88cut: cannot write the progress lines: {1}",
                                 {os::ErrorText(progressError)})
                            .c_str());
    return 2;
  }
  return complete ? 0 : 2;
}
