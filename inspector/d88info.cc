// d88info: shows what a D88 image file holds: its disks, the tracks of each
// disk with their sector IDs, one track's sector headers, and a warning line
// for each anomaly.
//
// Exit status: 0 when the image could be read (warnings included; with
// --check, 2 when there was any warning), 1 on a usage error, a file that
// cannot be read as an image or does not look like one, a disk, track or
// sector asked for that is not there, standard output that is the image,
// or a report that cannot be written; with --raw, 2 when sectors were
// filled in or the file ends inside the track asked for.

#include <getopt.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "d88/d88_image.h"
#include "d88/d88_version.h"
#include "i18n/i18n.h"
#include "inspector/checked_output.h"
#include "inspector/disk_report.h"
#include "inspector/raw_image.h"
#include "inspector/report_scan.h"
#include "inspector/svg_writer.h"
#include "inspector/text_writer.h"
#include "os/os.h"
#ifdef D88_HAVE_JSON
#include "inspector/json_writer.h"
#endif

namespace {

using inspector::ReportOptions;

const char* const kUsage = i18n::TrNoop(
    "usage: d88info [--disk N] [--track T [--dump] [--sector K] [--no-squeeze]]\n"
    "               [--json] [--check] [--] IMAGE\n"
    "       d88info [--disk N] --files [--json] [--check] [--] IMAGE\n"
    "       d88info [--disk N] [--track T [--sector K]] --raw [--] IMAGE > FILE\n"
    "       d88info [--disk N] [--check] --svg [--] IMAGE > FILE.svg\n"
    "       d88info --help | --version\n");

const char* const kHelp = i18n::TrNoop(
    "Shows what a D88 floppy-disk image file holds.\n"
    "\n"
    "  d88info IMAGE              every disk, with one line per present track\n"
    "  -d, --disk N               disk N only (counted from 0)\n"
    "  -t, --track T              each sector header of track T of disk 0,\n"
    "                             or of the disk given with --disk\n"
    "      --dump                 with --track: each sector's data in hex\n"
    "      --sector K             with --track: the data of its K-th sector only\n"
    "  -v, --no-squeeze           dumps show every line; otherwise a line that\n"
    "                             repeats the one before is shown as \"*\"\n"
    "      --json                 the whole report as one JSON document\n"
    "      --files                each disk's file system and the files it holds\n"
    "      --check                status 2 when the report gives any warning\n"
    "      --raw                  bytes, not a report: the data of sector K, of\n"
    "                             track T, or the disk as a raw sector image\n"
    "      --svg                  every disk, or the one of --disk, as one SVG\n"
    "                             picture: a row per track, a cell per sector\n"
    "  -h, --help                 this text\n"
    "  -V, --version              the version\n"
    "\n"
    "Anomalies are shown as lines that begin with \"warning: \".\n"
    "Exit status: 0 when the image could be read, 1 otherwise; 2 with --check\n"
    "when there was a warning, and with --raw when bytes were missing.\n");

const char kVersion[] = "d88info (d88cut) " D88_VERSION_STRING
                        "\n"
                        "Copyright (C) 2026 the d88cut authors\n"
                        "License MIT: <https://opensource.org/licenses/MIT>\n"
                        "This is free software: you are free to change and redistribute it.\n"
                        "There is NO WARRANTY, to the extent permitted by law.\n";

enum LongOnly { kDump = 256, kSector, kJson, kCheck, kRaw, kSvg, kFiles };

const option kOptions[] = {
    {"disk", required_argument, nullptr, 'd'},
    {"track", required_argument, nullptr, 't'},
    {"dump", no_argument, nullptr, kDump},
    {"sector", required_argument, nullptr, kSector},
    {"json", no_argument, nullptr, kJson},
    {"check", no_argument, nullptr, kCheck},
    {"raw", no_argument, nullptr, kRaw},
    {"svg", no_argument, nullptr, kSvg},  // a picture, not a report
    {"files", no_argument, nullptr, kFiles},
    {"no-squeeze", no_argument, nullptr, 'v'},
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, 'V'},
    {nullptr, 0, nullptr, 0},
};

const char kShortOptions[] = ":d:t:vhV";

// What the command line asks for.
struct CommandLine {
  enum class Action { kReport, kHelp, kVersion };
  Action action = Action::kReport;
  ReportOptions report;
  const char* diskText = nullptr;  // --disk as given
  bool json = false;
  bool check = false;    // status 2 when there is a warning
  bool raw = false;      // bytes, not a report
  bool svg = false;      // a picture, not a report
  bool dumpAll = false;  // --dump itself, not only --sector
  bool squeeze = true;   // dumps show repeated lines as "*"
  const char* path = nullptr;
};

// A word of the command line as a message shows it, quoted.
std::string Quoted(const char* word) { return "'" + os::EscapeName(word) + "'"; }

// A wrong command line: the message, then where to find help.
int UsageError(const std::string& message) {
  os::Message("d88info: %s\n%s\n", message.c_str(),
              i18n::Tr("Try 'd88info --help' for more information."));
  return 1;
}

// What getopt_long found wrong with the long option |word| ("--name" or
// "--name=value"), in the words of the GNU tools.
std::string LongOptionFault(const char* word) {
  const std::string text = word;
  const size_t equals = text.find('=');
  const std::string name = text.substr(2, equals == std::string::npos ? equals : equals - 2);
  const bool hasValue = equals != std::string::npos;
  std::vector<const option*> matches;
  for (const option* o = kOptions; o->name != nullptr; ++o) {
    if (name == o->name) {
      matches.assign(1, o);
      break;
    }
    if (std::strncmp(o->name, name.c_str(), name.size()) == 0) matches.push_back(o);
  }
  const std::string shown = Quoted(("--" + name).c_str());
  if (matches.empty()) return i18n::Tr("unrecognized option {1}", {Quoted(word)});
  if (matches.size() > 1) {
    std::string possibilities;
    for (const option* o : matches) possibilities += std::string(" '--") + o->name + "'";
    return i18n::Tr("option {1} is ambiguous; possibilities:{2}", {shown, possibilities});
  }
  const std::string full = std::string("'--") + matches[0]->name + "'";
  if (hasValue && matches[0]->has_arg == no_argument) {
    return i18n::Tr("option {1} doesn't allow an argument", {full});
  }
  return i18n::Tr("option {1} requires an argument", {full});
}

bool IsShortOption(int code) {
  return code > 0 && code < 256 && code != ':' && std::strchr(kShortOptions, code) != nullptr;
}

// The usage error for what getopt_long returned as |code|, '?' or ':'.
int OptionError(int code, char** argv) {
  const char* word = argv[optind - 1];
  const bool shortOption = optopt > 0 && optopt < 256 && !IsShortOption(optopt);
  if (code == '?' && shortOption) {
    const char letter[] = {static_cast<char>(optopt), '\0'};
    return UsageError(i18n::Tr("invalid option -- {1}", {Quoted(letter)}));
  }
  if (std::strncmp(word, "--", 2) == 0) return UsageError(LongOptionFault(word));
  const char letter[] = {static_cast<char>(optopt), '\0'};
  return UsageError(
      i18n::Tr("option requires an argument -- {1}", {"'" + std::string(letter) + "'"}));
}

// Parses a whole non-negative decimal number below |limit|.
bool ParseIndex(const char* text, int limit, int* value) {
  if (*text < '0' || *text > '9') return false;
  char* end = nullptr;
  errno = 0;
  const long parsed = std::strtol(text, &end, 10);
  if (errno != 0 || *end != '\0' || parsed >= limit) return false;
  *value = static_cast<int>(parsed);
  return true;
}

// Reads the options and the image's name into |line|. Returns -1 when the
// command line is whole, otherwise the exit status of its usage error.
int ParseCommandLine(int argc, char** argv, CommandLine* line) {
  ReportOptions& report = line->report;
  opterr = 0;  // every message is d88info's own
  for (;;) {
    const int code = getopt_long(argc, argv, kShortOptions, kOptions, nullptr);
    if (code == -1) break;
    switch (code) {
      case 'h':
        line->action = CommandLine::Action::kHelp;
        return -1;
      case 'V':
        line->action = CommandLine::Action::kVersion;
        return -1;
      case 'd':
        if (!ParseIndex(optarg, d88::kMaxDisks, &report.disk)) {
          return UsageError(
              i18n::Tr("--disk takes a disk number from 0 to 63, not {1}", {Quoted(optarg)}));
        }
        line->diskText = optarg;
        break;
      case 't':
        if (!ParseIndex(optarg, d88::kMaxTracks, &report.track)) {
          return UsageError(
              i18n::Tr("--track takes a track index from 0 to 163, not {1}", {Quoted(optarg)}));
        }
        break;
      case kDump:
        report.dump = true;
        line->dumpAll = true;
        break;
      case 'v':
        line->squeeze = false;
        break;
      case kCheck:
        line->check = true;
        break;
      case kRaw:
        line->raw = true;
        break;
      case kSector:
        if (!ParseIndex(optarg, inspector::kMaxListedSectors + 1, &report.sector) ||
            report.sector == 0) {
          return UsageError(i18n::Tr("--sector takes a sector position from 1 to 1024, not {1}",
                                     {Quoted(optarg)}));
        }
        report.dump = true;
        break;
      case kJson:
        line->json = true;
        break;
      case kSvg:
        line->svg = true;
        break;
      case kFiles:
        report.files = true;
        break;
      default:  // '?' or ':'
        return OptionError(code, argv);
    }
  }
  if (optind >= argc) return UsageError(i18n::Tr("no image given"));
  if (optind + 1 < argc) {
    return UsageError(
        i18n::Tr("one image at a time: {1} is one too many", {Quoted(argv[optind + 1])}));
  }
  line->path = argv[optind];
  // Options that do not go together, the first of them told. The picture
  // is of whole disks, in a form of its own; --raw writes bytes.
  const struct {
    bool given;
    const char* message;
  } conflicts[] = {
      {line->svg && line->json, i18n::TrNoop("--svg draws a picture: not with --json")},
      {line->svg && line->raw, i18n::TrNoop("--svg draws a picture: not with --raw")},
      {line->svg && line->dumpAll, i18n::TrNoop("--svg draws a picture: not with --dump")},
      {line->svg && !line->squeeze,
       i18n::TrNoop("--svg draws a picture: not with -v (--no-squeeze)")},
      {line->svg && report.track >= 0, i18n::TrNoop("--svg draws whole disks: not with --track")},
      {report.files && line->svg, i18n::TrNoop("--files lists the files: not with --svg")},
      {report.files && line->raw, i18n::TrNoop("--files lists the files: not with --raw")},
      {report.files && report.track >= 0,
       i18n::TrNoop("--files lists the files: not with --track")},
      {report.dump && report.track < 0, i18n::TrNoop("--dump and --sector need --track")},
      {line->raw && line->json, i18n::TrNoop("--raw writes bytes, not a report: not with --json")},
      {line->raw && line->dumpAll,
       i18n::TrNoop("--raw writes bytes, not a report: not with --dump")},
      {line->raw && line->check,
       i18n::TrNoop("--raw writes bytes, not a report: not with --check")},
      {line->raw && !line->squeeze,
       i18n::TrNoop("--raw writes bytes, not a report: not with -v (--no-squeeze)")},
      {!line->squeeze && !report.dump,
       i18n::TrNoop("-v (--no-squeeze) widens dumps: it needs --dump or --sector")},
  };
  for (const auto& conflict : conflicts) {
    if (conflict.given) return UsageError(i18n::Tr(conflict.message));
  }
  if (report.track >= 0 && report.disk < 0) report.disk = 0;
  return -1;
}

int Fail(const char* path, const char* reason) {
  os::Message("d88info: %s: %s\n", os::EscapeName(path).c_str(), reason);
  return 1;
}

// Output that cannot be written is an error, whatever was being shown.
int WriteError(int error) {
  os::Message("d88info: %s\n", i18n::Tr("write error: {1}", {os::ErrorText(error)}).c_str());
  return 1;
}

// Why a file that exists but is not regular is no image to read: a
// directory, or a FIFO, socket, pipe or device, which cannot be read by
// position as the image is.
const char* NotRegular(const os::FileStatus& status) {
  return status.directory ? i18n::Tr("not a regular file")
                          : i18n::Tr("not a regular file: it cannot be read by position");
}

// Writes |text| to standard output and flushes it; 0 or the write error's
// status.
int Show(const char* text) {
  inspector::CheckedOutput out(stdout);
  out.Write(text);
  out.Flush();
  return out.error() != 0 ? WriteError(out.error()) : 0;
}

// Scans the image into |writer| and gives the exit status.
template <typename Writer>
int Report(d88::D88Image& image, const CommandLine& line, int64_t size, Writer* writer) {
  const inspector::ScanResult result =
      inspector::ScanImage(image, line.path, size, line.report, writer);
  if (writer->error() != 0) return WriteError(writer->error());
  if (result.notD88) return 1;
  // A track or sector asked for that is not there is an error, as a disk
  // is, after the report that shows what is there.
  const int track = line.report.track;
  if (result.trackAbsent)
    return Fail(line.path, inspector::NoTrackText(track, i18n::CurrentLanguage()).c_str());
  if (result.sectorMissing) {
    return Fail(line.path, inspector::NoSectorText(track, line.report.sector, result.listed,
                                                   i18n::CurrentLanguage())
                               .c_str());
  }
  return line.check && result.warnings > 0 ? 2 : 0;
}

// Why the first disk header of |image| cannot be a D88 header; false when
// it can be one.
bool LooksNotD88(d88::D88Image& image, inspector::NotD88Facts* why) {
  uint8_t header[d88::kDiskHeaderSize];
  return image.ReadDiskHeader(0, header) && inspector::CheckNotD88(header, why);
}

// Writes the bytes --raw asks for and gives the exit status.
int Raw(d88::D88Image& image, const CommandLine& line, int64_t size) {
  inspector::NotD88Facts why;
  if (LooksNotD88(image, &why)) {
    return Fail(line.path, i18n::Tr("does not look like a D88 image: {1}",
                                    {inspector::NotD88Text(why, i18n::CurrentLanguage())})
                               .c_str());
  }
  const int disk = line.report.disk < 0 ? 0 : line.report.disk;
  if (!image.SelectDisk(disk)) return Fail(line.path, i18n::Tr("its disk header cannot be read"));
  const std::unique_ptr<inspector::RawWriter> raw(new inspector::RawWriter(image, stdout, stderr));
  std::string refusal;
  int status = 0;
  if (line.report.track < 0) {
    status = raw->Disk(line.path, size, disk, &refusal);
  } else if (line.report.sector > 0) {
    status = raw->Sector(line.report.track, line.report.sector, &refusal);
  } else {
    status = raw->Track(disk, line.report.track, &refusal);
  }
  if (raw->error() != 0) return WriteError(raw->error());
  if (!refusal.empty()) return Fail(line.path, refusal.c_str());
  return status;
}

int Run(const CommandLine& line) {
  switch (line.action) {
    case CommandLine::Action::kHelp:
      return Show((std::string(i18n::Tr(kUsage)) + i18n::Tr(kHelp)).c_str());
    case CommandLine::Action::kVersion:
      return Show(kVersion);
    case CommandLine::Action::kReport:
      break;
  }
#ifndef D88_HAVE_JSON
  if (line.json) {
    os::Message("d88info: %s\n",
                i18n::Tr("--json is not available: this d88info was built without a JSON library"));
    return 1;
  }
#endif
  // Bytes a terminal would garble, or be garbled by, are not written to one.
  const char* const notForTerminal = line.raw   ? i18n::TrNoop("--raw writes binary data")
                                     : line.svg ? i18n::TrNoop("--svg writes an SVG document")
                                                : nullptr;
  if (notForTerminal != nullptr && os::IsTerminal(stdout)) {
    os::Message("d88info: %s\n",
                i18n::Tr("{1}: redirect it to a file", {i18n::Tr(notForTerminal)}).c_str());
    return 1;
  }
  const char* path = line.path;
  const os::FileStatus status = os::Examine(path);
  if (!status.exists) return Fail(path, os::ErrorText(status.error).c_str());
  if (!status.regular) return Fail(path, NotRegular(status));
  // The open does not wait, and the open file is looked at again, in case
  // the name came to stand for a FIFO or device meanwhile.
  errno = 0;
  std::FILE* file = os::OpenForReading(path);
  const int openError = errno;
  const os::FileStatus opened = os::ExamineOpen(file);
  if (file != nullptr && !opened.regular) {
    std::fclose(file);
    return Fail(path, NotRegular(opened));
  }
  // Output into the image would change it under the reads, or destroy it:
  // refused before any form writes, as cat refuses its input as output.
  if (file != nullptr && os::SameFile(file, stdout)) {
    std::fclose(file);
    return Fail(path, i18n::Tr("standard output is the image being read"));
  }
  d88::D88Image image;
  if (!image.Open(file, os::ReadAt)) {
    return Fail(path,
                openError != 0 ? os::ErrorText(openError).c_str() : i18n::Tr("cannot be opened"));
  }
  if (image.GetDiskCount() == 0) {
    return Fail(path, i18n::Tr("no disk image found: the file is shorter than a disk header"));
  }
  // A file that is no D88 image gets that verdict, in every form, whatever
  // disk is asked for.
  inspector::NotD88Facts why;
  const bool notD88 = LooksNotD88(image, &why);
  if (!notD88 && line.report.disk >= image.GetDiskCount()) {
    const std::vector<std::string> args = {os::EscapeName(path), line.diskText,
                                           std::to_string(image.GetDiskCount())};
    os::Message(
        "d88info: %s\n",
        (image.GetDiskCount() == 1 ? i18n::Tr("{1}: no disk {2}: the file holds 1 disk", args)
                                   : i18n::Tr("{1}: no disk {2}: the file holds {3} disks", args))
            .c_str());
    return 1;
  }
  const int64_t size = opened.size;
  if (line.raw) return Raw(image, line, size);
  if (line.svg) {
    CommandLine picture = line;
    picture.report.absentTracks = true;  // drawn as such
    picture.report.tablesFirst = true;   // the geometry, first
    inspector::SvgWriter writer(stdout, picture.report);
    return Report(image, picture, size, &writer);
  }
#ifdef D88_HAVE_JSON
  if (line.json) {
    inspector::JsonWriter writer(stdout);
    return Report(image, line, size, &writer);
  }
#endif
  inspector::TextWriter writer(stdout, line.squeeze, line.report.files);
  // The one line of the verdict alone: the report's first line, with the
  // disks the index counted, would say otherwise.
  if (notD88) {
    writer.NotD88({path, size, image.GetDiskCount()}, why);
    writer.End();
    return writer.error() != 0 ? WriteError(writer.error()) : 1;
  }
  return Report(image, line, size, &writer);
}

}  // namespace

int main(int argc, char** argv) {
  // A closed standard output is a write error, never the image opened in
  // its place.
  os::OpenStandardDescriptors();
  os::UseBinaryStandardStreams();
  // A file-size limit is a write error; a closed pipe still ends the
  // program quietly.
  os::IgnoreFileSizeSignal();
  // The arguments as UTF-8, in an array getopt_long can take.
  std::vector<std::string> args = os::Arguments(argc, argv);
  std::vector<char*> words;
  words.reserve(args.size() + 1);
  for (std::string& arg : args) words.push_back(&arg[0]);
  words.push_back(nullptr);
  CommandLine line;
  const int status = ParseCommandLine(static_cast<int>(args.size()), words.data(), &line);
  if (status >= 0) return status;
  // The JSON library reports its faults by exceptions; none may end the
  // program unexplained.
  try {
    return Run(line);
  } catch (const std::bad_alloc&) {
    // Nothing more is written: a document cut short stays incomplete.
    os::Message("d88info: %s\n", i18n::Tr("{1}: out of memory: the report is unfinished",
                                          {os::EscapeName(line.path != nullptr ? line.path : "-")})
                                     .c_str());
    return 1;
  } catch (const std::exception& fault) {
    os::Message("d88info: %s\n", i18n::Tr("{1}: the report failed: {2}",
                                          {os::EscapeName(line.path != nullptr ? line.path : "-"),
                                           os::EscapeName(fault.what())})
                                     .c_str());
    return 1;
  }
}
