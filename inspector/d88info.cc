// d88info: shows what a D88 image file holds: its disks, the tracks of each
// disk with their sector IDs, one track's sector headers, and a warning line
// for each anomaly.
//
// Exit status: 0 when the image could be read (warnings included), 1 on a
// usage error, a file that cannot be read as an image or does not look like
// one, or a report that cannot be written.

#include <getopt.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "d88/d88_image.h"
#include "inspector/checked_output.h"
#include "inspector/report_scan.h"
#include "inspector/text_writer.h"
#ifdef D88_HAVE_JSON
#include "inspector/json_writer.h"
#endif

#ifndef D88_VERSION
#define D88_VERSION "unknown"
#endif

namespace {

const char kUsage[] =
    "usage: d88info [--disk N] [--track T [--dump] [--sector K]] [--json] IMAGE\n";

const char kHelp[] =
    "Shows what a D88 floppy-disk image file holds.\n"
    "\n"
    "  d88info IMAGE              every disk, with one line per present track\n"
    "  -d, --disk N               disk N only (counted from 0)\n"
    "  -t, --track T              each sector header of track T of disk 0,\n"
    "                             or of the disk given with --disk\n"
    "      --dump                 with --track: each sector's data in hex\n"
    "      --sector K             with --track: the data of its K-th sector only\n"
    "      --json                 the whole report as one JSON document\n"
    "  -h, --help                 this text\n"
    "  -V, --version              the version\n"
    "\n"
    "Anomalies are shown as lines that begin with \"warning: \".\n"
    "Exit status: 0 when the image could be read, 1 otherwise.\n";

int UsageError(const char* format, const char* detail) {
  std::fprintf(stderr, "d88info: ");
  std::fprintf(stderr, format, detail);
  std::fprintf(stderr, "\n%s", kUsage);
  return 1;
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

int Fail(const char* path, const char* reason) {
  std::fprintf(stderr, "d88info: %s: %s\n", path, reason);
  return 1;
}

// Output that cannot be written is an error, whatever was being shown.
int WriteError(int error) {
  std::fprintf(stderr, "d88info: write error: %s\n", std::strerror(error));
  return 1;
}

// Writes |text| to standard output and flushes it; 0 or the write error's
// status.
int Show(const std::string& text) {
  CheckedOutput out(stdout);
  out.Write(text);
  out.Flush();
  return out.error() != 0 ? WriteError(out.error()) : 0;
}

enum LongOnly { kDump = 256, kSector, kJson };

const option kOptions[] = {
    {"disk", required_argument, nullptr, 'd'}, {"track", required_argument, nullptr, 't'},
    {"dump", no_argument, nullptr, kDump},     {"sector", required_argument, nullptr, kSector},
    {"json", no_argument, nullptr, kJson},     {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, 'V'},    {nullptr, 0, nullptr, 0},
};

// Scans the image into |writer| and gives the exit status.
template <typename Writer>
int Report(d88::D88Image& image, const char* path, int64_t size, const ReportOptions& options,
           Writer* writer) {
  const ScanResult result = ScanImage(image, path, size, options, writer);
  if (writer->error() != 0) return WriteError(writer->error());
  return result.notD88 ? 1 : 0;
}

// The option that getopt_long could not take, as the user wrote it.
std::string OffendingOption(char** argv) {
  if (optopt > 0 && optopt < 256) return std::string("-") + static_cast<char>(optopt);
  return argv[optind - 1];
}

}  // namespace

int main(int argc, char** argv) {
  ReportOptions options;
  const char* diskText = nullptr;
  bool json = false;
  opterr = 0;  // every message is d88info's own
  for (;;) {
    const int code = getopt_long(argc, argv, ":d:t:hV", kOptions, nullptr);
    if (code == -1) break;
    switch (code) {
      case 'h':
        return Show(std::string(kUsage) + kHelp);
      case 'V':
        return Show(std::string("d88info ") + D88_VERSION + "\n");
      case 'd':
        if (!ParseIndex(optarg, d88::kMaxDisks, &options.disk)) {
          return UsageError("--disk takes a disk number from 0 to 63, not '%s'", optarg);
        }
        diskText = optarg;
        break;
      case 't':
        if (!ParseIndex(optarg, d88::kMaxTracks, &options.track)) {
          return UsageError("--track takes a track index from 0 to 163, not '%s'", optarg);
        }
        break;
      case kDump:
        options.dump = true;
        break;
      case kSector:
        if (!ParseIndex(optarg, kMaxListedSectors + 1, &options.sector) || options.sector == 0) {
          return UsageError("--sector takes a sector position from 1 to 1024, not '%s'", optarg);
        }
        options.dump = true;
        break;
      case kJson:
        json = true;
        break;
      case ':':
        return UsageError("%s needs a number", argv[optind - 1]);
      default:  // '?': not an option of d88info
        return UsageError("unknown option '%s'", OffendingOption(argv).c_str());
    }
  }
  if (optind >= argc) return UsageError("%s", "no image given");
  if (optind + 1 < argc) {
    return UsageError("one image at a time: '%s' is one too many", argv[optind + 1]);
  }
  const char* path = argv[optind];
  if (options.dump && options.track < 0) {
    return UsageError("%s", "--dump and --sector need --track");
  }
#ifndef D88_HAVE_JSON
  if (json) {
    std::fprintf(stderr,
                 "d88info: --json is not available: this d88info was built "
                 "without a JSON library\n");
    return 1;
  }
#endif
  if (options.track >= 0 && options.disk < 0) options.disk = 0;

  struct stat info;
  if (stat(path, &info) != 0) return Fail(path, std::strerror(errno));
  if (!S_ISREG(info.st_mode)) return Fail(path, "not a regular file");
  d88::D88Image image;
  errno = 0;
  if (!image.Open(path)) {
    return Fail(path, errno != 0 ? std::strerror(errno) : "cannot be opened");
  }
  if (image.GetDiskCount() == 0) {
    return Fail(path, "no disk image found: the file is shorter than a disk header");
  }
  if (options.disk >= image.GetDiskCount()) {
    std::fprintf(stderr, "d88info: %s: no disk %s: the file holds %d disk%s\n", path, diskText,
                 image.GetDiskCount(), image.GetDiskCount() == 1 ? "" : "s");
    return 1;
  }
  const int64_t size = static_cast<int64_t>(info.st_size);
#ifdef D88_HAVE_JSON
  if (json) {
    JsonWriter writer(stdout);
    return Report(image, path, size, options, &writer);
  }
#endif
  TextWriter writer(stdout);
  return Report(image, path, size, options, &writer);
}
